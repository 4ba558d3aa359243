// Makes a number of calls to one comparison on one pair of strings, for the
// scripts that count the instructions they take: bench/aarch64.sh under an
// emulator, which runs it with 20 calls and with none and takes the
// difference, and bench/count.sh under callgrind, which reads the cost of
// the calls from the edge between main and the routine. Either way what the
// process does besides the calls is left out.
//
//   count_calls ROUTINE SIZE LEFT-OFFSET RIGHT-OFFSET CALLS [ascii|accented]
//   count_calls loop ROUNDS
//
// ROUTINE is mystrcmp, mystrncmp, mystrcasecmp or mystrncasecmp, as a
// program calls them; glibc's strcmp, strncmp, strcasecmp or strncasecmp;
// or PATH:ROUTINE, one path's own routine from the list of paths
// (src/ctype_paths.hpp), as avx2:mystrcasecmp or bytes:mystrncmp, which the
// valgrind gate does not touch. The strings are SIZE bytes, each OFFSET
// bytes past a page boundary (0 to 4095), equal up to their last byte; the
// bounded routines get SIZE as their count. The text is ASCII, a run of a
// (the default), or accented: the left side the small letters ä ö ü é è í ì
// ó ò ú ù in turn. For the case-insensitive routines the right side is in
// capitals, else the same letters, and its last byte is the next letter's.
//
// Each call goes through a pointer that the compiler cannot see through, in
// a loop that lies in main, so glibc's routine is reached without its PLT
// and nothing is inlined. The status is 0 when the last call ordered the
// pair as its last bytes say, 1 when not (glibc's caseless routines on
// accented text, which they do not fold), 2 for a bad command line.
//
// "loop" runs a loop whose instructions are known, 4 a round and one more to
// leave it (AArch64 only): the script checks with it that the emulator logs
// one line an executed instruction.
#include <anyform/ctype.hpp>

#include <strings.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "ctype_paths.hpp"
#include "pair_text.hpp"

namespace {

using Cmp = int (*)(const char*, const char*);
using Ncmp = int (*)(const char*, const char*, int);
using SizedNcmp = int (*)(const char*, const char*, std::size_t);

// A routine, by one of its pointers: unbounded, bounded by an int as ours
// are, or by a size_t as glibc's.
struct Routine {
    Cmp cmp = nullptr;
    Ncmp ncmp = nullptr;
    SizedNcmp sized_ncmp = nullptr;
    bool caseless = false;
};

struct Named {
    const char* name;
    Routine routine;
};
const Named kRoutines[] = {
    {"mystrcmp", {mystrcmp, nullptr, nullptr, false}},
    {"mystrncmp", {nullptr, mystrncmp, nullptr, false}},
    {"mystrcasecmp", {mystrcasecmp, nullptr, nullptr, true}},
    {"mystrncasecmp", {nullptr, mystrncasecmp, nullptr, true}},
    {"strcmp", {std::strcmp, nullptr, nullptr, false}},
    {"strncmp", {nullptr, nullptr, std::strncmp, false}},
    {"strcasecmp", {strcasecmp, nullptr, nullptr, true}},
    {"strncasecmp", {nullptr, nullptr, strncasecmp, true}},
};

// Whether a path's name, as "Avx2", is `name` in small letters.
bool names(const anyform::PathEntry& path, std::string_view name) {
    std::size_t i = 0;
    for (; path.name[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(path.name[i]);
        if (i == name.size() || std::tolower(c) != name[i]) return false;
    }
    return i == name.size();
}

// The routine ROUTINE or PATH:ROUTINE names, or a message why there is none.
const char* find(std::string_view spec, Routine& found) {
    const std::size_t colon = spec.find(':');
    if (colon == std::string_view::npos) {
        for (const Named& r : kRoutines) {
            if (spec == r.name) {
                found = r.routine;
                return nullptr;
            }
        }
        return "count_calls: no such routine\n";
    }
    const std::string_view path_name = spec.substr(0, colon);
    const std::string_view routine = spec.substr(colon + 1);
    for (const anyform::PathEntry& path : anyform::kPaths) {
        if (!names(path, path_name)) continue;
        if (!anyform::has_path(path.path)) return "count_calls: this CPU cannot take that path\n";
        const anyform::PathRoutines& r = path.routines;
        const Named own[] = {
            {"mystrcmp", {r.cmp, nullptr, nullptr, false}},
            {"mystrncmp", {nullptr, r.ncmp, nullptr, false}},
            {"mystrcasecmp", {r.casecmp, nullptr, nullptr, true}},
            {"mystrncasecmp", {nullptr, r.ncasecmp, nullptr, true}},
        };
        for (const Named& n : own) {
            if (routine == n.name) {
                found = n.routine;
                return nullptr;
            }
        }
        return "count_calls: a path has mystrcmp, mystrncmp, mystrcasecmp and mystrncasecmp\n";
    }
    return "count_calls: this build has no such path\n";
}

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

// The calls, each through a pointer read anew, in the caller's own code so
// that callgrind's edge from main to the routine counts them all and only
// them. A run of none gives `none`.
template <class F, class... Count>
[[gnu::always_inline]] inline int call(int none, F routine, long calls, const char* lhs,
                                       const char* rhs, Count... count) {
    F volatile through = routine;
    int last = none;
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
        "usage: count_calls ROUTINE SIZE LEFT-OFFSET RIGHT-OFFSET CALLS [ascii|accented]\n"
        "       count_calls loop ROUNDS\n"
        "ROUTINE: mystrcmp ... mystrncasecmp, strcmp ... strncasecmp, or PATH:mystrcmp ...\n");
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
    if (argc != 6 && argc != 7) return usage();
    Routine routine;
    if (const char* why = find(argv[1], routine)) {
        static_cast<void>(fail(why));
        return usage();
    }
    const long size = number(argv[2], kPage);
    const long left_offset = number(argv[3], kPage - 1);
    const long right_offset = number(argv[4], kPage - 1);
    const long calls = number(argv[5], 1000000);
    const std::string_view text = argc == 7 ? argv[6] : "ascii";
    if (size < 1 || left_offset < 0 || right_offset < 0 || calls < 0 ||
        (text != "ascii" && text != "accented")) {
        return usage();
    }
    char* lhs = left + left_offset;
    char* rhs = right + right_offset;
    const int sign = pair_text::fill(lhs, rhs, static_cast<std::size_t>(size), routine.caseless,
                                     text == "accented");
    int last = 0;
    if (routine.cmp != nullptr) {
        last = call(sign, routine.cmp, calls, lhs, rhs);
    } else if (routine.ncmp != nullptr) {
        last = call(sign, routine.ncmp, calls, lhs, rhs, static_cast<int>(size));
    } else {
        last = call(sign, routine.sized_ncmp, calls, lhs, rhs, static_cast<std::size_t>(size));
    }
    return (last < 0) == (sign < 0) && last != 0 ? 0 : 1;
}
