// Makes a number of calls to one comparison on one pair of strings, for
// bench/aarch64.sh to count the instructions they take under an emulator.
// The script runs it with 20 calls and with none and takes the difference:
// everything else the process does, from the loader to the exit, is the
// same in both runs.
//
//   count_calls ROUTINE SIZE LEFT-OFFSET RIGHT-OFFSET CALLS
//   count_calls loop ROUNDS
//
// ROUTINE is mystrcmp, mystrncmp, mystrcasecmp or mystrncasecmp, or glibc's
// strcmp or strncmp. The strings are SIZE bytes that are equal up to the
// last one, for the case-insensitive routines with the right one in
// capitals, each OFFSET bytes past a page boundary; the bounded routines get
// SIZE as their count. Each call goes through a pointer that the compiler
// cannot see through, so glibc's routine is reached without its PLT and
// nothing is inlined. The status is 0 when the last call ordered the pair as
// it should (the left one first), 1 when not, 2 for a bad command line.
//
// "loop" runs a loop whose instructions are known, 4 a round and one more to
// leave it (AArch64 only): the script checks with it that the emulator logs
// one line an executed instruction.
#include <anyform/ctype.hpp>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

using Cmp = int (*)(const char*, const char*);
using Ncmp = int (*)(const char*, const char*, int);
using SizedNcmp = int (*)(const char*, const char*, std::size_t);

// Each routine, by one of its pointers: unbounded, bounded by an int as
// ours are, or by a size_t as glibc's.
struct Routine {
    const char* name;
    Cmp cmp;
    Ncmp ncmp;
    SizedNcmp sized_ncmp;
    bool caseless;
};
const Routine kRoutines[] = {
    {"mystrcmp", mystrcmp, nullptr, nullptr, false},
    {"mystrncmp", nullptr, mystrncmp, nullptr, false},
    {"mystrcasecmp", mystrcasecmp, nullptr, nullptr, true},
    {"mystrncasecmp", nullptr, mystrncasecmp, nullptr, true},
    {"strcmp", std::strcmp, nullptr, nullptr, false},
    {"strncmp", nullptr, nullptr, std::strncmp, false},
};

constexpr long kPage = 4096;
constexpr long kLargest = 2 * kPage;  // a string and its offset, with room to spare
alignas(kPage) char left[kLargest + kPage];
alignas(kPage) char right[kLargest + kPage];

// The whole decimal number text, from 0 to limit, or -1. Every digit costs
// the same, whatever its value, so that two runs whose numbers have as many
// digits execute the same instructions but for what the numbers ask.
long number(const char* text, long limit) {
    long n = 0;
    const char* c = text;
    for (; *c >= '0' && *c <= '9' && c - text < 9; ++c) n = n * 10 + (*c - '0');
    return c != text && *c == '\0' && n <= limit ? n : -1;
}

// The pair, as the benchmark of the x86-64 builds places it: a run of a,
// the last byte b; the right side in capitals when caseless.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): offsets named as the command line has them
void fill(long size, long left_offset, long right_offset, bool caseless) {
    char* lhs = left + left_offset;
    char* rhs = right + right_offset;
    std::memset(lhs, 'a', static_cast<std::size_t>(size));
    std::memset(rhs, caseless ? 'A' : 'a', static_cast<std::size_t>(size));
    lhs[size] = rhs[size] = '\0';
    if (size > 0) rhs[size - 1] = caseless ? 'B' : 'b';
}

// The calls, each through a pointer read anew; a run of none leaves the
// result the pair should give.
template <class F, class... Count>
int call(F routine, long calls, const char* lhs, const char* rhs, Count... count) {
    F volatile through = routine;
    int last = -1;
    for (long i = 0; i < calls; ++i) last = through(lhs, rhs, count...);
    return last;
}

#if defined(__aarch64__)
// 4 instructions a round (a call, its return, a subtraction and a branch
// back) and one more to leave, past the one that a loop of no rounds runs.
void known_loop(unsigned long rounds) {
    asm volatile(
        "cbz %0, 2f\n"
        "1: bl 3f\n"
        "subs %0, %0, #1\n"
        "b.ne 1b\n"
        "b 2f\n"
        "3: ret\n"
        "2:\n"
        : "+r"(rounds)
        :
        : "x30", "cc", "memory");
}
#endif

// Tells on standard error and gives the status for a bad command line. A
// message that cannot be written is lost; the status still tells.
int fail(const char* text) {
    static_cast<void>(std::fputs(text, stderr));
    return 2;
}

int usage() {
    return fail(
        "usage: count_calls ROUTINE SIZE LEFT-OFFSET RIGHT-OFFSET CALLS\n"
        "       count_calls loop ROUNDS\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "loop") {
#if defined(__aarch64__)
        const long rounds = number(argv[2], 1000000);
        if (rounds < 0) return usage();
        known_loop(static_cast<unsigned long>(rounds));
        return 0;
#else
        return fail("count_calls: the known loop is written for AArch64\n");
#endif
    }
    if (argc != 6) return usage();
    const Routine* routine = nullptr;
    for (const Routine& r : kRoutines) {
        if (std::string_view(argv[1]) == r.name) routine = &r;
    }
    const long size = number(argv[2], kPage);
    const long left_offset = number(argv[3], 63);
    const long right_offset = number(argv[4], 63);
    const long calls = number(argv[5], 1000000);
    if (routine == nullptr || size < 1 || left_offset < 0 || right_offset < 0 || calls < 0) {
        return usage();
    }
    fill(size, left_offset, right_offset, routine->caseless);
    const char* lhs = left + left_offset;
    const char* rhs = right + right_offset;
    int last = 0;
    if (routine->cmp != nullptr) {
        last = call(routine->cmp, calls, lhs, rhs);
    } else if (routine->ncmp != nullptr) {
        last = call(routine->ncmp, calls, lhs, rhs, static_cast<int>(size));
    } else {
        last = call(routine->sized_ncmp, calls, lhs, rhs, static_cast<std::size_t>(size));
    }
    return last < 0 ? 0 : 1;
}
