// Runs a program in a child process, with its standard output where a test
// wants it (a pipe read fast or slowly, a pipe whose reader goes away, a
// socket that takes small messages only, /dev/full, no descriptor at all),
// and collects what it writes to standard output and standard error, how it
// ended, within a deadline.
//
// The program is started by a command: natively the binary alone; valgrind
// and its options, or an emulator and its, go before the binary. A library
// to preload goes into the child's environment, or, for an emulator that
// sets its guest's environment through an option of its own (qemu's -E),
// into that option, so that it reaches the program and not the emulator.
#ifndef ANYFORM_TESTS_CHILD_HPP
#define ANYFORM_TESTS_CHILD_HPP

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace child {

using Clock = std::chrono::steady_clock;

// A child that has not ended by then is killed and fails the test.
constexpr auto kDeadline = std::chrono::seconds(20);

// Where the child's standard output goes.
enum class Stdout {
    kCaptured,      // a pipe, read as fast as it fills
    kNonBlocking,   // a pipe, non-blocking on the child's side, read 4 KiB every 0.5 ms
    kReaderLeaves,  // a pipe whose reader closes it after `keep` bytes (0: before the start)
    kSmallPackets,  // a socket that takes messages of at most 16 KiB (EMSGSIZE past that)
    kDevFull,       // /dev/full: every write fails with ENOSPC
    kClosed,        // no descriptor 1 at all
};

// What starts the program.
struct Command {
    std::vector<std::string> words;  // the binary, or the words before it and then it
    std::string env_option{};        // the option that sets a variable for a guest, if any
};

// The command that starts the program under test, with nothing before it;
// the test that includes this defines it.
Command program_under_test();

// How to run the child.
struct Run {
    std::vector<std::string> argv;  // argv[0] included, so it may be empty
    Stdout where = Stdout::kCaptured;
    std::size_t keep = 0;  // for kReaderLeaves
    bool ignore_sigpipe = false;
    rlim_t stack = 0;       // a stack limit in bytes, set before exec; 0 keeps ours
    std::string preload{};  // a library loaded into the program before its own, if any
    Command command = program_under_test();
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
inline void make_pipe(Fd& read_end, Fd& write_end) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0) << "pipe: " << std::strerror(errno);
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
}

// A pair of sockets that keep message edges and tell the reader when the
// writer's end is closed. Messages larger than the writer's buffer of 16 KiB
// fail whole: the kernel doubles the size asked for, and keeps some of it
// for itself.
inline void make_small_packets(Fd& read_end, Fd& write_end) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0)
        << "socketpair: " << std::strerror(errno);
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
    const int size = 16384;
    ASSERT_EQ(setsockopt(write_end.get(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size), 0)
        << "setsockopt: " << std::strerror(errno);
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

// What the child tells when it cannot start the program: the step and its errno.
enum Step { kSignal, kStack, kDup2Stdout, kCloseStdout, kDup2Stderr, kExec };
constexpr const char* kStepName[] = {"signal",       "setrlimit",   "dup2 stdout",
                                     "close stdout", "dup2 stderr", "execve"};

// In the child: tells the parent which step failed, and ends.
[[noreturn]] inline void give_up(int told, Step step) {
    const int message[2] = {step, errno};
    // A report that is lost leaves the parent a child that exits 127.
    [[maybe_unused]] const ssize_t written = write(told, message, sizeof message);
    _exit(127);
}

// In the child, after fork: only async-signal-safe calls until execve.
// NOLINTBEGIN(bugprone-easily-swappable-parameters): descriptors, each named by its one caller
[[noreturn]] inline void start(const Run& how, char* const* argv, char* const* envp, int out,
                               int err, int told) {
    // NOLINTEND(bugprone-easily-swappable-parameters)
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
    execve(how.command.words[0].c_str(), argv, envp);
    give_up(told, kExec);
}

// The argument vector and environment the child starts the command with.
// With a command of one word the program gets the test's argv, argv[0]
// and all; after words before it, the words take argv[0]'s place.
struct Exec {
    std::vector<std::string> argv;
    std::vector<std::string> env;
};

inline Exec exec_for(const Run& how) {
    Exec e;
    const std::vector<std::string>& words = how.command.words;
    if (words.size() == 1) {
        e.argv = how.argv;
    } else {
        e.argv = words;
        if (!how.argv.empty()) e.argv.insert(e.argv.end(), how.argv.begin() + 1, how.argv.end());
    }
    // A small stack also bounds the arguments (to a quarter of it), so the
    // environment, which is ours and may be large, stays out.
    if (how.stack == 0) {
        for (char* const* var = environ; *var != nullptr; ++var) {
            if (!std::string_view(*var).starts_with("LD_PRELOAD=")) e.env.emplace_back(*var);
        }
    }
    if (!how.preload.empty()) {
        const std::string setting = "LD_PRELOAD=" + how.preload;
        if (how.command.env_option.empty()) {
            e.env.push_back(setting);
        } else {
            e.argv.insert(e.argv.begin() + 1, {how.command.env_option, setting});
        }
    }
    return e;
}

inline int ms_until(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
}

// Opens what the child's standard output goes to.
inline void open_stdout(const Run& how, Fd& out_r, Fd& out_w) {
    switch (how.where) {
        case Stdout::kDevFull:
            out_w.reset(open("/dev/full", O_WRONLY | O_CLOEXEC));
            ASSERT_TRUE(out_w.open()) << "open /dev/full: " << std::strerror(errno);
            break;
        case Stdout::kClosed: break;
        case Stdout::kSmallPackets:
            ASSERT_NO_FATAL_FAILURE(make_small_packets(out_r, out_w));
            break;
        default: ASSERT_NO_FATAL_FAILURE(make_pipe(out_r, out_w));
    }
    if (how.where == Stdout::kNonBlocking) {
        ASSERT_EQ(fcntl(out_w.get(), F_SETFL, O_NONBLOCK), 0) << "fcntl: " << std::strerror(errno);
    }
    if (how.where == Stdout::kReaderLeaves && how.keep == 0) out_r.reset();  // nobody will read
}

// The report pipe closes at the exec; a child that could not get there
// says which step failed.
inline void expect_started(const Fd& told_r) {
    using namespace std::string_literals;
    int told[2] = {kExec, 0};
    ssize_t n;
    while ((n = read(told_r.get(), told, sizeof told)) < 0 && errno == EINTR) {
    }
    ASSERT_EQ(n, 0) << (n < 0 ? "read: "s + std::strerror(errno)
                              : "the child could not start the program: "s + kStepName[told[0]] +
                                    ": " + std::strerror(told[1]));
}

// Reads what one of the child's pipes holds, its standard output when
// is_out, as fast as `how` lets the reader go.
inline void take(const Run& how, Fd& fd, bool is_out, Result& r) {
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
inline void reap(Child& child, Clock::time_point deadline, Result& r) {
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(child.pid, &status, WNOHANG)) == 0) {
        ASSERT_GT(ms_until(deadline), 0)
            << "the program did not end within " << kDeadline.count() << " s";
        const timespec pause = {0, 1'000'000};
        nanosleep(&pause, nullptr);
    }
    ASSERT_EQ(waited, child.pid) << "waitpid: " << std::strerror(errno);
    child.pid = -1;
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
}

// The pointers execve takes, into strings that outlive them.
inline std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> all;
    all.reserve(strings.size() + 1);
    for (const std::string& s : strings) all.push_back(const_cast<char*>(s.c_str()));
    all.push_back(nullptr);
    return all;
}

// Runs the child as `how` says and collects what it writes. A failure to set
// it up, or a child still running at the deadline, fails the test at once:
// call it as ASSERT_NO_FATAL_FAILURE(run(...)).
inline void run(const Run& how, Result& r) {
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

    const Exec exec = exec_for(how);
    std::vector<char*> argv = pointers(exec.argv);
    std::vector<char*> envp = pointers(exec.env);

    Child child;
    child.pid = fork();
    ASSERT_GE(child.pid, 0) << "fork: " << std::strerror(errno);
    if (child.pid == 0) {
        start(how, argv.data(), envp.data(), out_w.get(), err_w.get(), told_w.get());
    }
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
        ASSERT_GT(timeout, 0) << "the program did not finish within " << kDeadline.count() << " s";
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

}  // namespace child

#endif
