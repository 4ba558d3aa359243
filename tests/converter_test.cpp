// Runs the built anyform binary and checks its output, errors and status,
// also under faults of its surroundings: a small stack, a non-blocking or
// slow pipe, a reader that goes away, a full device, a closed descriptor.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

// A child that has not ended by then is killed and fails the test.
constexpr auto kDeadline = std::chrono::seconds(20);

// Where the child's standard output goes.
enum class Stdout {
    kCaptured,      // a pipe, read as fast as it fills
    kNonBlocking,   // a pipe, non-blocking on the child's side, read 4 KiB every 0.5 ms
    kReaderLeaves,  // a pipe whose reader closes it after `keep` bytes (0: before the start)
    kDevFull,       // /dev/full: every write fails with ENOSPC
    kClosed,        // no descriptor 1 at all
};

// How to run the child.
struct Run {
    std::vector<std::string> argv;  // argv[0] included, so it may be empty
    Stdout where = Stdout::kCaptured;
    std::size_t keep = 0;  // for kReaderLeaves
    bool ignore_sigpipe = false;
    rlim_t stack = 0;  // a stack limit in bytes, set before exec; 0 keeps ours
    const char* program = ANYFORM_BINARY;
};

struct Result {
    std::string out;
    std::string err;
    int status = -1;  // the exit status, or -1 when a signal ended the process
    int signal = 0;   // the signal that ended it, if one did
};

// A descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// A pipe whose ends close on exec: the child keeps only what it moves to 1 and 2.
void make_pipe(Fd& read_end, Fd& write_end) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0) << "pipe: " << std::strerror(errno);
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
}

// A child that is killed and reaped unless it was waited for.
struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// What the child tells when it cannot start anyform: the step and its errno.
enum Step { kSignal, kStack, kDup2Stdout, kCloseStdout, kDup2Stderr, kExec };
constexpr const char* kStepName[] = {"signal",       "setrlimit",   "dup2 stdout",
                                     "close stdout", "dup2 stderr", "execve"};

// In the child: tells the parent which step failed, and ends.
[[noreturn]] void give_up(int told, Step step) {
    const int message[2] = {step, errno};
    // A report that is lost leaves the parent a child that exits 127.
    [[maybe_unused]] const ssize_t written = write(told, message, sizeof message);
    _exit(127);
}

// In the child, after fork: only async-signal-safe calls until execve.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): descriptors, each named by its one caller
[[noreturn]] void start(const Run& how, char* const* argv, char* const* envp, int out, int err,
                        int told) {
    const auto fail = [told](Step step) { give_up(told, step); };
    if (signal(SIGPIPE, how.ignore_sigpipe ? SIG_IGN : SIG_DFL) == SIG_ERR) fail(kSignal);
    if (how.stack != 0) {
        const rlimit limit = {how.stack, how.stack};
        if (setrlimit(RLIMIT_STACK, &limit) != 0) fail(kStack);
    }
    if (how.where == Stdout::kClosed) {
        if (close(STDOUT_FILENO) != 0 && errno != EBADF) fail(kCloseStdout);
    } else if (dup2(out, STDOUT_FILENO) < 0) {
        fail(kDup2Stdout);
    }
    if (dup2(err, STDERR_FILENO) < 0) fail(kDup2Stderr);
    execve(how.program, argv, envp);
    give_up(told, kExec);
}

int ms_until(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
}

// Opens what the child's standard output goes to.
void open_stdout(const Run& how, Fd& out_r, Fd& out_w) {
    switch (how.where) {
        case Stdout::kDevFull:
            out_w.reset(open("/dev/full", O_WRONLY | O_CLOEXEC));
            ASSERT_TRUE(out_w.open()) << "open /dev/full: " << std::strerror(errno);
            break;
        case Stdout::kClosed: break;
        default: ASSERT_NO_FATAL_FAILURE(make_pipe(out_r, out_w));
    }
    if (how.where == Stdout::kNonBlocking) {
        ASSERT_EQ(fcntl(out_w.get(), F_SETFL, O_NONBLOCK), 0) << "fcntl: " << std::strerror(errno);
    }
    if (how.where == Stdout::kReaderLeaves && how.keep == 0) out_r.reset();  // nobody will read
}

// The report pipe closes at the exec; a child that could not get there
// says which step failed.
void expect_started(const Fd& told_r) {
    int told[2] = {kExec, 0};
    ssize_t n;
    while ((n = read(told_r.get(), told, sizeof told)) < 0 && errno == EINTR) {
    }
    ASSERT_EQ(n, 0) << (n < 0 ? "read: "s + std::strerror(errno)
                              : "the child could not start anyform: "s + kStepName[told[0]] + ": " +
                                    std::strerror(told[1]));
}

// Reads what one of the child's pipes holds, its standard output when
// is_out, as fast as `how` lets the reader go.
void take(const Run& how, Fd& fd, bool is_out, Result& r) {
    char buf[65536];
    std::size_t want = sizeof buf;
    if (is_out && how.where == Stdout::kNonBlocking) want = 4096;
    if (is_out && how.where == Stdout::kReaderLeaves) {
        want = std::min(want, how.keep - r.out.size());
    }
    const ssize_t got = read(fd.get(), buf, want);
    if (got < 0 && errno == EINTR) return;
    ASSERT_GE(got, 0) << "read: " << std::strerror(errno);
    (is_out ? r.out : r.err).append(buf, static_cast<std::size_t>(got));
    if (got == 0) fd.reset();
    if (is_out && how.where == Stdout::kReaderLeaves && r.out.size() == how.keep) fd.reset();
    if (is_out && how.where == Stdout::kNonBlocking) {
        const timespec pause = {0, 500'000};
        nanosleep(&pause, nullptr);
    }
}

// Waits for the child to end, until the deadline, and keeps how it ended.
void reap(Child& child, Clock::time_point deadline, Result& r) {
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(child.pid, &status, WNOHANG)) == 0) {
        ASSERT_GT(ms_until(deadline), 0)
            << "anyform did not end within " << kDeadline.count() << " s";
        const timespec pause = {0, 1'000'000};
        nanosleep(&pause, nullptr);
    }
    ASSERT_EQ(waited, child.pid) << "waitpid: " << std::strerror(errno);
    child.pid = -1;
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
}

// Runs the child as `how` says and collects what it writes. A failure to set
// it up, or a child still running at the deadline, fails the test at once:
// call it as ASSERT_NO_FATAL_FAILURE(run(...)).
void run(const Run& how, Result& r) {
    r = Result{};
    Fd out_r;
    Fd out_w;
    Fd err_r;
    Fd err_w;
    Fd told_r;
    Fd told_w;
    ASSERT_NO_FATAL_FAILURE(make_pipe(err_r, err_w));
    ASSERT_NO_FATAL_FAILURE(make_pipe(told_r, told_w));
    ASSERT_NO_FATAL_FAILURE(open_stdout(how, out_r, out_w));

    std::vector<char*> argv;
    for (const std::string& a : how.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // A small stack also bounds the arguments (to a quarter of it), so the
    // environment, which is ours and may be large, stays out.
    char* no_environment[] = {nullptr};
    char* const* envp = how.stack != 0 ? no_environment : environ;

    Child child;
    child.pid = fork();
    ASSERT_GE(child.pid, 0) << "fork: " << std::strerror(errno);
    if (child.pid == 0) start(how, argv.data(), envp, out_w.get(), err_w.get(), told_w.get());
    out_w.reset();
    err_w.reset();
    told_w.reset();
    ASSERT_NO_FATAL_FAILURE(expect_started(told_r));

    // Read both pipes as they fill, so that no child write waits on us,
    // except where the slow reader takes its pauses, until both pipes close
    // or the deadline passes.
    const auto deadline = Clock::now() + kDeadline;
    while (out_r.open() || err_r.open()) {
        pollfd fds[2];
        nfds_t count = 0;
        for (const Fd* fd : {&out_r, &err_r}) {
            if (fd->open()) fds[count++] = {fd->get(), POLLIN, 0};
        }
        const int timeout = ms_until(deadline);
        ASSERT_GT(timeout, 0) << "anyform did not finish within " << kDeadline.count() << " s";
        if (poll(fds, count, timeout) < 0) {
            ASSERT_EQ(errno, EINTR) << "poll: " << std::strerror(errno);
            continue;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            const bool is_out = fds[i].fd == out_r.get();
            ASSERT_NO_FATAL_FAILURE(take(how, is_out ? out_r : err_r, is_out, r));
        }
    }
    ASSERT_NO_FATAL_FAILURE(reap(child, deadline, r));
}

// The line anyform should print for `bytes`, worked out independently:
// each byte's unsigned value, moved down by 256 when above 127.
std::string line_for(const std::string& bytes) {
    std::string line = "(:any :size " + std::to_string(bytes.size()) + " :bytes #( ";
    for (const char c : bytes) {
        const int u = static_cast<unsigned char>(c);
        line += std::to_string(u > 127 ? u - 256 : u) + " ";
    }
    return line + ") )\n";
}

// Compares a long output without printing it whole: where it first differs.
testing::AssertionResult matches(const std::string& actual, const std::string& expected) {
    if (actual == expected) return testing::AssertionSuccess();
    const auto at = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const auto offset = at.first - actual.begin();
    return testing::AssertionFailure()
           << actual.size() << " bytes arrived, " << expected.size()
           << " expected; they differ from " << offset << " on: \"" << actual.substr(offset, 40)
           << "\" in place of \"" << expected.substr(offset, 40) << "\"";
}

std::string all_bytes_from_1() {
    std::string s;
    for (int b = 1; b <= 255; ++b) s += static_cast<char>(b);
    return s;
}

// The longest argument Linux passes is 131071 bytes and the NUL.
constexpr std::size_t kLongest = 131071;

// Random bytes from 1 to 255, from a fixed seed.
std::string random_bytes(std::size_t size) {
    // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp): the same bytes every run, so a failure repeats
    std::mt19937 gen(20261221);
    std::uniform_int_distribution<int> byte(1, 255);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(byte(gen));
    return s;
}

// Bytes whose every text is the widest, "-128 ".
std::string widest(std::size_t size) { return std::string(size, '\x80'); }

std::string write_error(int err) { return "anyform: write error: "s + std::strerror(err) + "\n"; }

TEST(Converter, PrintsEveryByteAsSignedNumber) {
    const struct {
        int line;
        std::string arg;
        std::string expected;
    } cases[] = {
        {__LINE__, "", "(:any :size 0 :bytes #( ) )\n"},
        {__LINE__, "abc", "(:any :size 3 :bytes #( 97 98 99 ) )\n"},
        {__LINE__, " \t", "(:any :size 2 :bytes #( 32 9 ) )\n"},
        {__LINE__, "K\xE4se", "(:any :size 4 :bytes #( 75 -28 115 101 ) )\n"},
        {__LINE__, "\xC3\xA9", "(:any :size 2 :bytes #( -61 -87 ) )\n"},
        {__LINE__, "\x7F\x80\xFF", "(:any :size 3 :bytes #( 127 -128 -1 ) )\n"},
        {__LINE__, "\x01\n\r\x1B", "(:any :size 4 :bytes #( 1 10 13 27 ) )\n"},
        {__LINE__, "0 9:10", "(:any :size 6 :bytes #( 48 32 57 58 49 48 ) )\n"},
        // No options: a leading dash is a byte like any other.
        {__LINE__, "-", "(:any :size 1 :bytes #( 45 ) )\n"},
        {__LINE__, "--help", "(:any :size 6 :bytes #( 45 45 104 101 108 112 ) )\n"},
        {__LINE__, "-n", "(:any :size 2 :bytes #( 45 110 ) )\n"},
        {__LINE__, all_bytes_from_1(), line_for(all_bytes_from_1())},
        {__LINE__, random_bytes(kLongest), line_for(random_bytes(kLongest))},
        // Every block full to the last byte it may take.
        {__LINE__, widest(kLongest), line_for(widest(kLongest))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        Result r;
        ASSERT_NO_FATAL_FAILURE(run({.argv = {"anyform", c.arg}}, r));
        EXPECT_TRUE(matches(r.out, c.expected));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

// Bytes are converted 32 at a time, then one at a time, into blocks that
// take 65,528 bytes of output (8 more stay free for the last 8-byte move):
// 13,100 widest texts after an opening with a 5-digit size, then 13,105 a
// block. Lengths on each side of those edges.
TEST(Converter, LengthsAtTheEdgesOfGroupsAndBlocks) {
    std::vector<std::size_t> lengths = {1, 31, 32, 33, 63, 64, 65, 95, 96, 97};
    for (std::size_t edge : {13100, 13100 + 13105}) {
        for (std::size_t n = edge - 8; n <= edge + 8; ++n) lengths.push_back(n);
    }
    for (const std::size_t n : lengths) {
        for (const std::string& arg : {widest(n), random_bytes(n)}) {
            SCOPED_TRACE(testing::Message()
                         << n << (arg == widest(n) ? " widest" : " random") << " bytes");
            Result r;
            ASSERT_NO_FATAL_FAILURE(run({.argv = {"anyform", arg}}, r));
            EXPECT_TRUE(matches(r.out, line_for(arg)));
            EXPECT_EQ(r.status, 0);
        }
    }
}

TEST(Converter, IgnoresArgumentsAfterTheFirst) {
    Result first;
    Result all;
    ASSERT_NO_FATAL_FAILURE(run({.argv = {"anyform", "abc"}}, first));
    ASSERT_NO_FATAL_FAILURE(run({.argv = {"anyform", "abc", "def"}}, all));
    EXPECT_EQ(all.out, first.out);
    ASSERT_NO_FATAL_FAILURE(run({.argv = {"anyform", "", "x", "-y"}}, all));
    EXPECT_EQ(all.out, line_for(""));
    ASSERT_NO_FATAL_FAILURE(run({.argv = {"anyform", "-", "--"}}, all));
    EXPECT_EQ(all.status, 0);
}

// An empty argument vector is run too, but Linux 5.18 and later pass {""}
// in its place, so there it takes the same path as {"anyform"}: argc 0
// itself is not tested on such kernels.
TEST(Converter, WithoutArgumentPrintsUsage) {
    for (const auto& argv : {std::vector<std::string>{"anyform"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(testing::Message() << "argc " << argv.size());
        Result r;
        ASSERT_NO_FATAL_FAILURE(run({.argv = argv}, r));
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "usage: anyform STRING\n");
        EXPECT_EQ(r.status, 2);
    }
}

// 32 KiB is the smallest stack the kernel starts a program with.
TEST(Converter, RunsOnTheSmallestStack) {
    const struct {
        int line;
        std::vector<std::string> argv;
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {__LINE__, {"anyform", "abc"}, line_for("abc"), "", 0},
        {__LINE__, {"anyform", random_bytes(1500)}, line_for(random_bytes(1500)), "", 0},
        {__LINE__, {"anyform"}, "", "usage: anyform STRING\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        Result r;
        ASSERT_NO_FATAL_FAILURE(run({.argv = c.argv, .stack = rlim_t{32} * 1024}, r));
        EXPECT_EQ(r.signal, 0);
        EXPECT_TRUE(matches(r.out, c.out));
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

// A non-blocking descriptor that is full is not a failure: anyform waits
// until it takes more, and the whole line arrives.
TEST(Converter, WaitsOnANonBlockingPipe) {
    const std::string arg = random_bytes(131070);
    Result r;
    ASSERT_NO_FATAL_FAILURE(run({.argv = {"anyform", arg}, .where = Stdout::kNonBlocking}, r));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(matches(r.out, line_for(arg)));
}

TEST(Converter, ReportsWriteErrors) {
    const struct {
        int line;
        Stdout where;
        std::string arg;
        int err;
    } cases[] = {
        {__LINE__, Stdout::kDevFull, "abc", ENOSPC},
        {__LINE__, Stdout::kDevFull, "", ENOSPC},
        {__LINE__, Stdout::kDevFull, widest(1000), ENOSPC},            // one block of 5 KiB
        {__LINE__, Stdout::kDevFull, random_bytes(kLongest), ENOSPC},  // many blocks, one report
        {__LINE__, Stdout::kClosed, "abc", EBADF},
        {__LINE__, Stdout::kReaderLeaves, "abc", EPIPE},
        {__LINE__, Stdout::kReaderLeaves, random_bytes(kLongest), EPIPE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        Result r;
        ASSERT_NO_FATAL_FAILURE(
            run({.argv = {"anyform", c.arg}, .where = c.where, .ignore_sigpipe = true}, r));
        EXPECT_EQ(r.err, write_error(c.err));
        EXPECT_EQ(r.status, 1);
    }
}

// The reader takes `keep` bytes of a 655 KB line and goes away, SIGPIPE
// ignored: what arrived is the line's start, and one report follows. The
// counts straddle pipe pages, the first block (65,524 bytes here) and the
// pipe's 64 KiB; the line is longer than what the pipe holds after any of
// them, so anyform always has more to write when the reader is gone.
TEST(Converter, StopsAtOnceWhenTheReaderGoesAway) {
    const std::string arg = widest(kLongest);
    const std::string line = line_for(arg);
    for (const std::size_t keep :
         {1, 4095, 4096, 4097, 65523, 65524, 65525, 65535, 65536, 65537, 131072, 400000}) {
        SCOPED_TRACE(testing::Message() << "the reader keeps " << keep << " bytes");
        Result r;
        ASSERT_NO_FATAL_FAILURE(run({.argv = {"anyform", arg},
                                     .where = Stdout::kReaderLeaves,
                                     .keep = keep,
                                     .ignore_sigpipe = true},
                                    r));
        EXPECT_EQ(r.out.size(), keep);
        EXPECT_TRUE(line.starts_with(r.out));
        EXPECT_EQ(r.err, write_error(EPIPE));
        EXPECT_EQ(r.status, 1);
    }
}

TEST(Converter, ClosedPipeEndsSilentlyBySigpipe) {
    Result r;
    ASSERT_NO_FATAL_FAILURE(run({.argv = {"anyform", "abc"}, .where = Stdout::kReaderLeaves}, r));
    EXPECT_EQ(r.signal, SIGPIPE);
    EXPECT_EQ(r.err, "");
}

#ifdef ANYFORM_VALGRIND
// valgrind's summary goes to standard error after the program's own; a
// memory error it finds gives status 99 in place of the program's.
TEST(ConverterUnderValgrind, AllocatesNothing) {
    const struct {
        int line;
        std::string arg;
        Stdout where;
        int status;
    } cases[] = {
        {__LINE__, "abc", Stdout::kCaptured, 0},
        {__LINE__, widest(kLongest), Stdout::kCaptured, 0},
        {__LINE__, widest(1000), Stdout::kDevFull, 1},  // the report too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        Result r;
        ASSERT_NO_FATAL_FAILURE(
            run({.argv = {"valgrind", "--error-exitcode=99", ANYFORM_BINARY, c.arg},
                 .where = c.where,
                 .program = ANYFORM_VALGRIND},
                r));
        if (c.where == Stdout::kCaptured) {
            EXPECT_TRUE(matches(r.out, line_for(c.arg)));
        }
        EXPECT_EQ(r.status, c.status);
        const auto usage = r.err.find("total heap usage:");
        ASSERT_NE(usage, std::string::npos) << r.err;
        EXPECT_EQ(r.err.substr(usage, r.err.find('\n', usage) - usage),
                  "total heap usage: 0 allocs, 0 frees, 0 bytes allocated");
    }
}
#endif

}  // namespace
