// One way's sweep against the byte loop, over strings and areas of exactly
// their own size that a placement puts in memory of its own: every length
// from 0 to `longest` at every pair of offsets below `offsets`. The heap
// strings' test places them in heap blocks under valgrind
// (ctype_heap_strings.cpp), the memory tagging test in tagged granules
// (mte_test.cpp). A placement gives
//
//   const char* put(int side, std::size_t offset, std::string_view bytes)
//
// the bytes copied `offset` bytes into memory of side 0 (the left) or 1
// (the right), which holds nothing else the walk may read; each put on a
// side ends what that side held before.
#ifndef ANYFORM_TESTS_SWEEP_HPP
#define ANYFORM_TESTS_SWEEP_HPP

#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "mismatches.hpp"
#include "ways.hpp"

namespace sweep {

// Tells a mismatch on standard error; the sweep's status tells it even if
// the report cannot be written.
inline void tell(const std::string& text) {
    static_cast<void>(std::fprintf(stderr, "%s\n", text.c_str()));
}

// n bytes of letters of both cases and accented ones, none NUL, the last
// one `last`.
inline std::string text(std::size_t n, char last) {
    std::string s(n, ' ');
    for (std::size_t k = 0; k < n; ++k) s[k] = "aBcDeFgH\xC4\xE4"[k % 10];
    if (n > 0) s[n - 1] = last;
    return s;
}

// Length n at offsets i and j: strings whose NULs end their memory, and
// areas without a NUL, counted to their end or with the largest count where
// they differ before it.
template <class Place>
// NOLINTBEGIN(bugprone-easily-swappable-parameters): a length, then two offsets
void compare(Mismatches& mismatches, const Way& way, const Way& bytes, Place& place, std::size_t n,
             std::size_t i, std::size_t j) {
    // NOLINTEND(bugprone-easily-swappable-parameters)
    const int len = static_cast<int>(n);
    for (const char last : {'x', 'y', 'X'}) {
        const std::string x = text(n, 'x');
        const std::string y = text(n, last);
        const char* lhs = place.put(0, i, std::string_view(x.c_str(), n + 1));
        const char* rhs = place.put(1, j, std::string_view(y.c_str(), n + 1));
        mismatches.expect({"mystrcmp", x, y, lhs, rhs}, way.cmp(lhs, rhs), bytes.cmp(lhs, rhs));
        mismatches.expect({"mystrcasecmp", x, y, lhs, rhs}, way.casecmp(lhs, rhs),
                          bytes.casecmp(lhs, rhs));
        for (const int count : {len + 1, len, len / 2 + 1, INT_MAX, -1}) {
            mismatches.expect({"mystrncasecmp", x, y, lhs, rhs, count},
                              way.ncasecmp(lhs, rhs, count), bytes.ncasecmp(lhs, rhs, count));
        }
        mismatches.expect({"mystrncmp", x, y, lhs, rhs, len + 1}, way.ncmp(lhs, rhs, len + 1),
                          bytes.ncmp(lhs, rhs, len + 1));
        lhs = place.put(0, i, x);
        rhs = place.put(1, j, y);
        const int count = n > 0 && last != 'x' ? INT_MAX : len;
        mismatches.expect({"mystrncmp", x, y, lhs, rhs, count}, way.ncmp(lhs, rhs, count),
                          bytes.ncmp(lhs, rhs, count));
        const int folded = n > 0 && last == 'y' ? INT_MAX : len;
        mismatches.expect({"mystrncasecmp", x, y, lhs, rhs, folded}, way.ncasecmp(lhs, rhs, folded),
                          bytes.ncasecmp(lhs, rhs, folded));
    }
}

// The mismatches of one way's sweep, told as they come.
template <class Place>
int run(const Way& way, const Way& bytes, Place& place, std::size_t longest, std::size_t offsets) {
    Mismatches mismatches(way.name, "the byte loop", tell);
    for (std::size_t n = 0; n <= longest; ++n) {
        for (std::size_t i = 0; i < offsets; ++i) {
            for (std::size_t j = 0; j < offsets; ++j) {
                compare(mismatches, way, bytes, place, n, i, j);
            }
        }
    }
    std::printf("%s: lengths 0 to %zu at offsets 0 to %zu compared\n", way.name, longest,
                offsets - 1);
    return mismatches.count();
}

}  // namespace sweep

#endif
