// What every walk of the comparisons shares: the modes that name what a walk
// compares and where it ends, the fold table, and the byte loop, which is
// both a path of its own and the vector walks' way over a few pairs.
#ifndef ANYFORM_CTYPE_WALK_HPP
#define ANYFORM_CTYPE_WALK_HPP

#include <climits>
#include <cstddef>
#include <cstdint>

#include "ctype_fold.hpp"

namespace anyform {

// What a walk compares and where it ends. A walk of mode M compares the
// bytes at a and b as unsigned values, both folded through charmap when M
// folds, and returns the difference of the pair that ends it, or 0 when
// `count` pairs match. A bounded walk's count is at least 1; an unbounded
// one does not read it.
struct Mode {
    bool fold;         // letters of both cases compare equal, as charmap has them
    bool stop_at_nul;  // a NUL, on both sides, ends the walk
    bool bounded;      // the walk ends once `count` pairs have matched
    // A vector walk's registers fold every letter charmap folds, where its
    // traits can; else the ASCII letters, and the accented pairs are found
    // apart.
    bool every_letter = false;
};
constexpr Mode with_every_letter(Mode m) {
    m.every_letter = true;
    return m;
}
constexpr Mode with_ascii_letters(Mode m) {
    m.every_letter = false;
    return m;
}
inline constexpr Mode kStrcmp{.fold = false, .stop_at_nul = true, .bounded = false};
inline constexpr Mode kStrncmp{.fold = false, .stop_at_nul = false, .bounded = true};
// mystrcasecmp, and mystrncasecmp with a negative count
inline constexpr Mode kStrcasecmp{.fold = true, .stop_at_nul = true, .bounded = false};
inline constexpr Mode kStrncasecmp{.fold = true, .stop_at_nul = true, .bounded = true};

// The difference of the pair x, y, both bytes folded when the mode folds.
template <Mode M>
[[gnu::always_inline]] inline int pair_difference(unsigned char x, unsigned char y) {
    return M.fold ? charmap[x] - charmap[y] : x - y;
}

// What a step gives when the walk goes on past it. A result is a
// difference of two bytes, -255 to 255, so it is never this.
constexpr int kGoOn = INT_MIN;

// The byte loop over the first `pairs` pairs, one at a time: the routine's
// result where the walk ends among them, else `past`. It reads no byte past
// the pair that ends the walk. It does not look at a bound: a bounded walk
// passes the count, or fewer pairs, as `pairs`.
template <Mode M>
[[gnu::always_inline]] inline int byte_walk(const unsigned char* a, const unsigned char* b,
                                            // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a count, then a result
                                            std::size_t pairs, int past) {
    for (std::size_t i = 0; i < pairs; ++i) {
        const int x = M.fold ? charmap[a[i]] : a[i];
        const int y = M.fold ? charmap[b[i]] : b[i];
        if (x != y || (M.stop_at_nul && x == 0)) return x - y;
    }
    return past;
}

// The address of p, for the arithmetic of blocks and pages.
inline std::uintptr_t address(const unsigned char* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

}  // namespace anyform

#endif
