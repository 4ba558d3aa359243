// Runs the built anyform binary and checks its output, errors and status.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Where the child's standard output goes.
enum class Stdout { kCaptured, kDevFull, kClosed, kClosedPipe };

struct Result {
    std::string out;
    std::string err;
    int status = -1;  // the exit status, or -1 when a signal ended the process
    int signal = 0;   // the signal that ended it, if one did
};

// Runs anyform with exactly `argv` (argv[0] included, so it may be empty).
Result run(const std::vector<std::string>& argv, Stdout where = Stdout::kCaptured,
           bool ignore_sigpipe = false) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
    if (where == Stdout::kClosedPipe) close(out[0]);  // nobody will read

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
        switch (where) {
            case Stdout::kCaptured:
            case Stdout::kClosedPipe: dup2(out[1], STDOUT_FILENO); break;
            case Stdout::kDevFull: {
                const int full = open("/dev/full", O_WRONLY);
                dup2(full, STDOUT_FILENO);
                close(full);
                break;
            }
            case Stdout::kClosed: close(STDOUT_FILENO); break;
        }
        dup2(err[1], STDERR_FILENO);
        for (int fd : {out[0], out[1], err[0], err[1]}) {
            if (fd > STDERR_FILENO) close(fd);
        }
        execve(ANYFORM_BINARY, args.data(), environ);
        _exit(127);
    }
    close(out[1]);
    close(err[1]);

    // Read both pipes as they fill, so that neither child write blocks.
    Result r;
    std::vector<pollfd> fds = {{err[0], POLLIN, 0}};
    if (where != Stdout::kClosedPipe) fds.push_back({out[0], POLLIN, 0});
    while (!fds.empty()) {
        poll(fds.data(), fds.size(), -1);
        for (auto it = fds.begin(); it != fds.end();) {
            char buf[65536];
            const ssize_t n = it->revents ? read(it->fd, buf, sizeof buf) : -1;
            if (n > 0) (it->fd == out[0] ? r.out : r.err).append(buf, static_cast<size_t>(n));
            if (n == 0 || (n < 0 && it->revents)) {
                close(it->fd);
                it = fds.erase(it);
            } else {
                ++it;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

Result convert(const std::string& arg) { return run({"anyform", arg}); }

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

std::string all_bytes_from_1() {
    std::string s;
    for (int b = 1; b <= 255; ++b) s += static_cast<char>(b);
    return s;
}

// The longest argument Linux passes: 131071 bytes and the NUL.
std::string longest_argument() {
    std::mt19937 gen(20261221);
    std::uniform_int_distribution<int> byte(1, 255);
    std::string s(131071, '\0');
    for (char& c : s) c = static_cast<char>(byte(gen));
    return s;
}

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
        {__LINE__, longest_argument(), line_for(longest_argument())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        const Result r = convert(c.arg);
        EXPECT_EQ(r.out, c.expected);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

TEST(Converter, IgnoresArgumentsAfterTheFirst) {
    EXPECT_EQ(run({"anyform", "abc", "def"}).out, convert("abc").out);
    EXPECT_EQ(run({"anyform", "", "x", "-y"}).out, convert("").out);
    EXPECT_EQ(run({"anyform", "-", "--"}).status, 0);
}

TEST(Converter, WithoutArgumentPrintsUsage) {
    for (const auto& argv : {std::vector<std::string>{"anyform"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(testing::Message() << "argc " << argv.size());
        const Result r = run(argv);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "usage: anyform STRING\n");
        EXPECT_EQ(r.status, 2);
    }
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
        {__LINE__, Stdout::kDevFull, longest_argument(), ENOSPC},  // many blocks, one report
        {__LINE__, Stdout::kClosed, "abc", EBADF},
        {__LINE__, Stdout::kClosedPipe, "abc", EPIPE},
        {__LINE__, Stdout::kClosedPipe, longest_argument(), EPIPE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        const Result r = run({"anyform", c.arg}, c.where, /*ignore_sigpipe=*/true);
        EXPECT_EQ(r.err, write_error(c.err));
        EXPECT_EQ(r.status, 1);
    }
}

TEST(Converter, ClosedPipeEndsSilentlyBySigpipe) {
    const Result r = run({"anyform", "abc"}, Stdout::kClosedPipe);
    EXPECT_EQ(r.signal, SIGPIPE);
    EXPECT_EQ(r.err, "");
}

}  // namespace
