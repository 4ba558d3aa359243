// What the comparisons' vector walks share: the members a traits class
// gives them, sets of lanes, and the lanes of a step where a walk stops.
//
// A traits class T wraps one instruction set's vectors of T::kWidth bytes:
// Sse2 (ctype_sse2.cpp) and Avx2 (ctype_avx2.cpp) on x86-64, Neon
// (ctype_neon.cpp) on AArch64. Each keeps one of two rules for what its
// loads may read, and the walk that keeps the same rule takes it:
//
//   the page rule (ctype_page_walk.hpp): every byte a load reads lies in a
//   page that holds a byte the caller of the routine guarantees readable.
//   Such a load cannot fault where the byte loop would not, and may start
//   anywhere, so it is the x86-64 C library's own rule;
//
//   the granule rule (ctype_granule_walk.hpp): every load is of a naturally
//   aligned 16-byte block that holds a byte the caller guarantees readable.
//   Memory tagging checks each access against the tags of the 16-byte
//   granules it touches, and such a block is one granule of the string's own:
//   the rule is MTE compatible.
//
// Bytes a load reads outside the strings, before them or past their NUL or
// their count, are ignored: no lane of them reaches a result or a branch.
// Each load in the walks names the byte that makes it safe.
//
// Everything here has internal linkage: each file that includes it is
// compiled for its own instruction set, and no copy of a function compiled
// for AVX2 may stand in for one that a CPU without it runs.
#ifndef ANYFORM_CTYPE_VECTOR_HPP
#define ANYFORM_CTYPE_VECTOR_HPP

#include <climits>
#include <concepts>
#include <cstddef>
#include <cstdint>

#include "ctype_paths.hpp"
#include "ctype_rules.hpp"

namespace anyform {
// NOLINTNEXTLINE(cert-dcl59-cpp): internal linkage, so each instruction set keeps its own copy
namespace {

// The members of every traits class, one line each. Vec is a vector of
// kWidth bytes; a mask is a vector whose every byte is 0x00 or 0xFF.
// clang-format off
template <class T>
concept Traits = requires(typename T::Vec x, typename T::Vec y, unsigned char c) {
    requires T::kWidth == 16 || T::kWidth == 32;            // bytes in a vector
    requires std::unsigned_integral<typename T::Lanes>;     // a set of lanes, kLaneBits bits each
    requires T::kLaneBits == 1 || T::kLaneBits == 4;        // lane i's bits start at bit i * kLaneBits
    { T::kRareOutOfLine } -> std::convertible_to<bool>;     // whether the accented letters' refinement is out of line
    { T::zero() } -> std::same_as<typename T::Vec>;         // every byte 0
    { T::splat(c) } -> std::same_as<typename T::Vec>;       // every byte c
    { T::eq(x, y) } -> std::same_as<typename T::Vec>;       // the mask of the bytes where x and y are equal
    { T::min(x, y) } -> std::same_as<typename T::Vec>;      // the unsigned minimum of each pair of bytes
    { T::add(x, y) } -> std::same_as<typename T::Vec>;      // each pair of bytes added, modulo 256
    { T::less(x, y) } -> std::same_as<typename T::Vec>;     // the mask of the bytes where x < y, signed
    { T::bit_and(x, y) } -> std::same_as<typename T::Vec>;  // x & y
    { T::bit_andnot(x, y) } -> std::same_as<typename T::Vec>;  // ~x & y
    { T::bit_or(x, y) } -> std::same_as<typename T::Vec>;   // x | y
    { T::bit_xor(x, y) } -> std::same_as<typename T::Vec>;  // x ^ y
    { T::mask(x) } -> std::same_as<typename T::Lanes>;      // the lanes of mask x, behind a barrier that keeps a
                                                            //   compiler from testing x itself, lanes it ignores too
    { T::top(x) } -> std::same_as<typename T::Lanes>;       // the lanes whose byte has its top bit set, any bytes
};
// clang-format on

// A set of a vector's lanes, as the traits' mask gives it: all of a lane's
// bits set or all clear. x86's byte movemask gives one bit a lane; AArch64
// has none, and the narrowing shift that stands in for it gives four.
template <class T>
using Lanes = typename T::Lanes;

// Every lane of a vector of T. When the lanes fill Lanes, shifting a value
// by its own width is undefined, so that is a case of its own.
template <class T>
constexpr Lanes<T> kAll = T::kWidth* T::kLaneBits == 8 * sizeof(Lanes<T>)
                              ? ~Lanes<T>{0}
                              : (Lanes<T>{1} << (T::kWidth * T::kLaneBits)) - 1;

// Lane i, the lanes from n up, through n, and below n, of a vector of T;
// i, n < T::kWidth.
template <class T>
constexpr Lanes<T> lane(unsigned i) {
    return Lanes<T>{1} << (i * T::kLaneBits);
}
template <class T>
constexpr Lanes<T> lanes_from(unsigned n) {
    return kAll<T> & (~Lanes<T>{0} << (n * T::kLaneBits));
}
template <class T>
constexpr Lanes<T> lanes_through(unsigned n) {
    return kAll<T> >> ((T::kWidth - 1 - n) * T::kLaneBits);
}
template <class T>
constexpr Lanes<T> lanes_below(unsigned n) {
    return lane<T>(n) - 1;
}

// The lanes below `pairs`, all of them when it is a vector or more: with a
// bound, the lanes of a step that the count reaches. pairs is at least 1.
template <class T>
[[gnu::always_inline]] inline Lanes<T> lanes_within(std::size_t pairs) {
    return pairs >= T::kWidth ? kAll<T> : lanes_below<T>(static_cast<unsigned>(pairs));
}

// The lanes below `pairs`, 1 to T::kWidth of them: where the lanes take
// fewer than 64 bits, a shift of a 64-bit one, which needs no case of its own
// for all of them.
template <class T>
[[gnu::always_inline]] inline Lanes<T> lanes_up_to(std::size_t pairs) {
    if constexpr (T::kWidth * T::kLaneBits < 64) {
        return static_cast<Lanes<T>>((std::uint64_t{1} << (pairs * T::kLaneBits)) - 1);
    } else {
        return lanes_within<T>(pairs);
    }
}

// The lowest lane of a set that is not empty.
template <class T>
constexpr unsigned lowest(Lanes<T> lanes) {
    if constexpr (sizeof(Lanes<T>) > sizeof(unsigned)) {
        return static_cast<unsigned>(__builtin_ctzll(lanes)) / T::kLaneBits;
    } else {
        return static_cast<unsigned>(__builtin_ctz(lanes)) / T::kLaneBits;
    }
}

// The address of p, for the arithmetic of blocks and pages.
inline std::uintptr_t address(const unsigned char* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

// The mask of the lanes where the walk stops, given the mask `same` of the
// lanes where x and y count as the same: where they differ, and when a NUL
// stops it, where x is NUL (where x and y are the same, y is NUL there too).
template <class T, Mode M>
[[gnu::always_inline]] inline typename T::Vec stop_mask(typename T::Vec x, typename T::Vec same) {
    if constexpr (M.stop_at_nul) return T::eq(T::min(x, same), T::zero());
    return T::eq(same, T::zero());
}

// The same as a set of lanes, every lane's bits clear past the last.
template <class T, Mode M>
[[gnu::always_inline]] inline Lanes<T> stop_lanes(typename T::Vec x, typename T::Vec same) {
    if constexpr (M.stop_at_nul) return T::mask(stop_mask<T, M>(x, same));
    return kAll<T> & ~T::mask(same);
}

// The stops among keep of a case-insensitive walk, now that an accented
// pair may stand first among the stops the ASCII letters left. Such a pair
// is 0x20 apart, and its byte with bit 5 clear is one of the capitals
// Ä Ö Ü É È Í Ì Ó Ò Ú Ù: C4 D6 DC C9 C8 CD CC D3 D2 DA D9, of which È É, Ì Í
// and Ò Ó differ only in bit 0.
template <class T, Mode M>
[[gnu::always_inline]] inline Lanes<T> latin1_stops(typename T::Vec x, typename T::Vec y,
                                                    typename T::Vec same, Lanes<T> keep) {
    using Vec = typename T::Vec;
    const Vec partner = T::eq(T::bit_xor(x, y), T::splat(0x20));
    const Vec capital = T::bit_andnot(T::splat(0x20), x);
    const Vec pair = T::bit_and(capital, T::splat(0xFE));
    Vec accented = T::eq(pair, T::splat(0xC8));
    accented = T::bit_or(accented, T::eq(pair, T::splat(0xCC)));
    accented = T::bit_or(accented, T::eq(pair, T::splat(0xD2)));
    accented = T::bit_or(accented, T::eq(capital, T::splat(0xC4)));
    accented = T::bit_or(accented, T::eq(capital, T::splat(0xD6)));
    accented = T::bit_or(accented, T::eq(capital, T::splat(0xD9)));
    accented = T::bit_or(accented, T::eq(capital, T::splat(0xDA)));
    accented = T::bit_or(accented, T::eq(capital, T::splat(0xDC)));
    return stop_lanes<T, M>(x, T::bit_or(same, T::bit_and(partner, accented))) & keep;
}

// The same, out of line where the traits ask for it: it is rare, and the
// steps that inline the rest then stay small.
template <class T, Mode M>
[[gnu::noinline, gnu::cold]] Lanes<T> latin1_stops_cold(typename T::Vec x, typename T::Vec y,
                                                        typename T::Vec same, Lanes<T> keep) {
    return latin1_stops<T, M>(x, y, same, keep);
}
template <class T, Mode M, bool kOutOfLine = T::kRareOutOfLine>
[[gnu::always_inline]] inline Lanes<T> accented_stops(typename T::Vec x, typename T::Vec y,
                                                      typename T::Vec same, Lanes<T> keep) {
    if constexpr (kOutOfLine) return latin1_stops_cold<T, M>(x, y, same, keep);
    return latin1_stops<T, M>(x, y, same, keep);
}

// 0x20 in the lanes where x is an ASCII letter, 0 in the others: the bit
// that gives a letter its small form. Traits that can look it up in a table
// do so; the others move a to z to the bottom of the signed range, -128 to
// -103, and compare.
template <class T>
[[gnu::always_inline]] inline typename T::Vec case_bit(typename T::Vec x) {
    if constexpr (requires { T::case_bit(x); }) {
        return T::case_bit(x);
    } else {
        const typename T::Vec small = T::bit_or(x, T::splat(0x20));
        const typename T::Vec letter =
            T::less(T::add(small, T::splat(0x80 - 'a')), T::splat(0x80 - 'a' + 'z' + 1));
        return T::bit_and(letter, T::splat(0x20));
    }
}

// The mask of the lanes where x and y count as the same before the accented
// letters are looked at: equal, or when folding, equal once both take bit 5
// where x is an ASCII letter, its small form. A pair of accented letters is
// 0x20 apart, as it is in the fold table, and stays apart here.
template <class T, Mode M>
[[gnu::always_inline]] inline typename T::Vec same_lanes(typename T::Vec x, typename T::Vec y) {
    if constexpr (!M.fold) {
        return T::eq(x, y);
    } else {
        const typename T::Vec bit5 = case_bit<T>(x);
        return T::eq(T::bit_or(x, bit5), T::bit_or(y, bit5));
    }
}

// The stops among keep, the lanes where the walk ends, of the vectors x
// and y.
template <class T, Mode M>
[[gnu::always_inline]] inline Lanes<T> stops(typename T::Vec x, typename T::Vec y, Lanes<T> keep) {
    using Vec = typename T::Vec;
    const Vec same = same_lanes<T, M>(x, y);
    const Lanes<T> found = stop_lanes<T, M>(x, same) & keep;
    if constexpr (M.fold) {
        // Accented pairs are rare: they are looked for only when the first
        // stop may be one, its bytes 0x20 apart and above 0x7F. The lanes
        // past it may lie past a string's end, and nothing may depend on them.
        if (found == 0) return 0;
        const Vec candidate = T::bit_and(T::eq(T::bit_xor(x, y), T::splat(0x20)), x);
        if ((T::top(candidate) & lane<T>(lowest<T>(found))) == 0) return found;
        return accented_stops<T, M>(x, y, same, keep);
    }
    return found;
}

// The difference of the pair x, y, both bytes folded when the mode folds.
template <Mode M>
[[gnu::always_inline]] inline int pair_difference(unsigned char x, unsigned char y,
                                                  const unsigned char* fold_map) {
    return M.fold ? fold_map[x] - fold_map[y] : x - y;
}

// What a step gives when the walk goes on past it. A result is a
// difference of two bytes, -255 to 255, so it is never this.
constexpr int kGoOn = INT_MIN;

// Where the walk stands: the strings, the count, the fold table. Its steps
// hand over with one rule: every pair before a step matched and held no
// NUL, and with a bound, the count reaches past them. So a step's bytes of
// both strings from the pair it starts at are bytes the caller guarantees
// readable, and that is what makes its loads safe. The accented letters'
// refinement is out of line where kRareOutOfLine says so.
template <class T, Mode M, bool kRareOutOfLine = T::kRareOutOfLine>
struct Walk {
    const unsigned char* a;
    const unsigned char* b;
    std::size_t count;  // with a bound: at least 1
    const unsigned char* fold_map;

    // Decides the step whose lane 0 is pair `first` of both strings, x
    // holding a's bytes and y b's, over the lanes of keep, which the caller
    // limits to pairs the walk has not passed: the routine's result if the
    // walk ends in it, the difference at its first stop or 0 when the count
    // ends in it; otherwise kGoOn. With a bound, the lanes the count does
    // not reach are left out here.
    [[gnu::always_inline]] int step(typename T::Vec x, typename T::Vec y, std::ptrdiff_t first,
                                    Lanes<T> keep) const {
        if (M.bounded &&
            static_cast<std::ptrdiff_t>(count) - first <= static_cast<std::ptrdiff_t>(T::kWidth)) {
            return last_step(x, y, first, keep);
        }
        return step_within(x, y, first, keep);
    }

    // The same, for a step that the count, if any, reaches past.
    [[gnu::always_inline]] int step_within(typename T::Vec x, typename T::Vec y,
                                           std::ptrdiff_t first, Lanes<T> keep) const {
        const typename T::Vec same = same_lanes<T, M>(x, y);
        if (const Lanes<T> found = stop_lanes<T, M>(x, same) & keep) {
            const std::size_t i = static_cast<std::size_t>(first) + lowest<T>(found);
            if (!M.fold) return difference(i);
            // The fold table tells an accented pair, which it folds together,
            // from a difference: where it folds the first stop's bytes to one
            // byte, not NUL, the stops are looked for again with such pairs.
            if (const int result = difference(i); result != 0 || a[i] == 0) return result;
            if (const Lanes<T> accented = accented_stops<T, M, kRareOutOfLine>(x, y, same, keep)) {
                return difference(static_cast<std::size_t>(first) + lowest<T>(accented));
            }
        }
        return kGoOn;
    }

    // The same, for the step in which a bound's count ends.
    [[gnu::always_inline]] int last_step(typename T::Vec x, typename T::Vec y, std::ptrdiff_t first,
                                         Lanes<T> keep) const {
        const auto pairs = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(count) - first);
        const int result = step_within(x, y, first, keep & lanes_up_to<T>(pairs));
        return result == kGoOn ? 0 : result;
    }

    // The routine's result where the walk stops at pair i.
    [[gnu::always_inline]] int difference(std::size_t i) const {
        return pair_difference<M>(a[i], b[i], fold_map);
    }
};

}  // namespace
}  // namespace anyform

// Defines the path's walks and routines that ctype_paths.hpp declares: the
// caseless walks walk_PATH<M>, and the exact routines PATH_strcmp and
// PATH_strncmp, whole, as WALK on the traits T. A file of traits ends with
// it, inside namespace anyform. The exact walks read no fold table.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ANYFORM_PATH_ON(PATH, WALK, T)                                                             \
    static_assert(Traits<T>);                                                                      \
    template <Mode M>                                                                              \
    int walk_##PATH(const unsigned char* a, const unsigned char* b, std::size_t count,             \
                    const unsigned char* fold_map) {                                               \
        return WALK<T, M>(a, b, count, fold_map);                                                  \
    }                                                                                              \
    template int walk_##PATH<kStrcasecmp>(const unsigned char*, const unsigned char*, std::size_t, \
                                          const unsigned char*);                                   \
    template int walk_##PATH<kStrncasecmp>(const unsigned char*, const unsigned char*,             \
                                           std::size_t, const unsigned char*);                     \
    namespace {                                                                                    \
    struct Exact {                                                                                 \
        template <Mode M>                                                                          \
        static int walk(const unsigned char* a, const unsigned char* b, std::size_t count) {       \
            return WALK<T, M>(a, b, count, nullptr);                                               \
        }                                                                                          \
    };                                                                                             \
    }                                                                                              \
    int PATH##_strcmp(const char* lhs, const char* rhs) { return strcmp_by<Exact>(lhs, rhs); }     \
    int PATH##_strncmp(const char* lhs, const char* rhs, int count) {                              \
        return strncmp_by<Exact>(lhs, rhs, count);                                                 \
    }
// NOLINTEND(bugprone-macro-parentheses)

#endif
