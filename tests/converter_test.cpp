// Runs the built anyform binary and checks its output, errors and status,
// also under faults of its surroundings: a small stack, a non-blocking or
// slow pipe, a reader that goes away, a socket that takes small messages, a
// full device, a closed descriptor, and calls that fail once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "child.hpp"

// The binary, after the emulator's words in a cross build.
child::Command child::program_under_test() { return {{ANYFORM_COMMAND}, ANYFORM_ENV_OPTION}; }

namespace {

using namespace std::string_literals;
using child::Result;
using child::run;
using child::Stdout;

// What this build cannot test, and why; empty where it can.
constexpr const char* kNoPreload = ANYFORM_NO_PRELOAD;
constexpr const char* kNoSmallStack = ANYFORM_NO_SMALL_STACK;
constexpr const char* kNoValgrind = ANYFORM_NO_VALGRIND;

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

// The program keeps no large block on the stack: it runs under a limit of
// 16 KiB (ulimit -s 16), which also bounds its arguments to 4 KiB.
TEST(Converter, RunsOnASmallStack) {
    if (*kNoSmallStack != 0) GTEST_SKIP() << kNoSmallStack;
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
        ASSERT_NO_FATAL_FAILURE(run({.argv = c.argv, .stack = rlim_t{16} * 1024}, r));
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
        // The first block, 65,528 bytes, is too large a message; the rest,
        // 25,004 bytes, would fit, but writing stops at the first failure.
        {__LINE__, Stdout::kSmallPackets, widest(18100), EMSGSIZE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        Result r;
        ASSERT_NO_FATAL_FAILURE(
            run({.argv = {"anyform", c.arg}, .where = c.where, .ignore_sigpipe = true}, r));
        EXPECT_TRUE(line_for(c.arg).starts_with(r.out)) << r.out.size() << " bytes arrived";
        EXPECT_EQ(r.err, write_error(c.err));
        EXPECT_EQ(r.status, 1);
    }
}

// Calls that fail once, made to by a library preloaded into the program,
// which says on standard error when it did: each case also checks that the
// failure was met. An interrupted write or poll is no failure, and the whole
// line arrives. A write that fails once is one: the first, of the first
// full block, so nothing arrives, and no later write may go on as if it
// had not failed. A poll that fails with a real error is one too, met once
// the pipe is full: what arrived is a start of the line, and no more is
// written. So is a close of standard output that fails after taking the
// line. The poll library also tells the timeout it was given, -1: the
// program waits until the pipe takes more, and does not spin on it.
TEST(Converter, HandlesCallsThatFailOnce) {
    if (*kNoPreload != 0) GTEST_SKIP() << kNoPreload;
    const std::string arg = random_bytes(131070);  // eleven blocks of output
    const std::string line = line_for(arg);
    enum class Arrives { kLine, kNothing, kStart };  // kStart: a start of the line, not all
    const struct {
        int line;
        const char* library;
        Stdout where;
        std::string told;  // what the library says when it fails the call
        Arrives arrives;
        std::string err;  // what anyform reports after that
        int status;
    } cases[] = {
        {__LINE__, ANYFORM_FAIL_ONCE_WRITE_EINTR, Stdout::kCaptured, "fail_once: write: EINTR\n",
         Arrives::kLine, "", 0},
        {__LINE__, ANYFORM_FAIL_ONCE_WRITE_EIO, Stdout::kCaptured, "fail_once: write: EIO\n",
         Arrives::kNothing, write_error(EIO), 1},
        // The pipe fills long before the slow reader has taken the line.
        {__LINE__, ANYFORM_FAIL_ONCE_POLL_EINTR, Stdout::kNonBlocking,
         "fail_once: poll: EINTR, timeout -1\n", Arrives::kLine, "", 0},
        {__LINE__, ANYFORM_FAIL_ONCE_POLL_ENOMEM, Stdout::kNonBlocking,
         "fail_once: poll: ENOMEM, timeout -1\n", Arrives::kStart, write_error(ENOMEM), 1},
        {__LINE__, ANYFORM_FAIL_ONCE_CLOSE, Stdout::kCaptured, "fail_once: close: EIO\n",
         Arrives::kLine, write_error(EIO), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        Result r;
        ASSERT_NO_FATAL_FAILURE(
            run({.argv = {"anyform", arg}, .where = c.where, .preload = c.library}, r));
        switch (c.arrives) {
            case Arrives::kLine: EXPECT_TRUE(matches(r.out, line)); break;
            case Arrives::kNothing: EXPECT_TRUE(matches(r.out, "")); break;
            case Arrives::kStart:
                EXPECT_TRUE(r.out.size() < line.size() && line.starts_with(r.out))
                    << (r.out == line ? "the whole line arrived" : matches(r.out, line).message());
                break;
        }
        EXPECT_EQ(r.err, c.told + c.err);
        EXPECT_EQ(r.status, c.status);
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

// valgrind's summary goes to standard error after the program's own; a
// memory error it finds gives status 99 in place of the program's.
TEST(ConverterUnderValgrind, AllocatesNothing) {
    if (*kNoValgrind != 0) GTEST_SKIP() << kNoValgrind;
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
            run({.argv = {"anyform", c.arg},
                 .where = c.where,
                 .command = {{ANYFORM_VALGRIND, "--error-exitcode=99", ANYFORM_BINARY}, ""}},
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

}  // namespace
