// What the comparisons' vector walks share: the members every traits class
// gives them, sets of lanes, and the lanes of a step where a walk stops.
//
// A traits class wraps one instruction set's vectors of kWidth bytes: Sse2
// (ctype_sse2.cpp) and Avx2 (ctype_avx2.cpp), whose loads keep the page rule
// (ctype_page_walk.hpp), and Neon (ctype_neon.cpp), whose loads keep the
// granule rule (ctype_granule_walk.hpp). Bytes a load reads outside the
// strings, before them or past their NUL or their count, are ignored: no
// lane of them reaches a result or a branch.
//
// Everything here has internal linkage: each file that includes it is
// compiled for its own instruction set, and no function compiled for AVX2
// may be an external symbol that a CPU without it could end up calling.
#ifndef ANYFORM_CTYPE_VECTOR_HPP
#define ANYFORM_CTYPE_VECTOR_HPP

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "ctype_walk.hpp"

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
    { T::zero() } -> std::same_as<typename T::Vec>;         // every byte 0
    { T::splat(c) } -> std::same_as<typename T::Vec>;       // every byte c
    { T::eq(x, y) } -> std::same_as<typename T::Vec>;       // the mask of the bytes where x and y are equal
    { T::min(x, y) } -> std::same_as<typename T::Vec>;      // the unsigned minimum of each pair of bytes
    { T::bit_and(x, y) } -> std::same_as<typename T::Vec>;  // x & y
    { T::bit_andnot(x, y) } -> std::same_as<typename T::Vec>;  // ~x & y
    { T::bit_or(x, y) } -> std::same_as<typename T::Vec>;   // x | y
    { T::bit_xor(x, y) } -> std::same_as<typename T::Vec>;  // x ^ y
    { T::case_bit(x) } -> std::same_as<typename T::Vec>;    // 0x20 where x is an ASCII letter, else 0
    { T::mask(x) } -> std::same_as<typename T::Lanes>;      // the lanes of mask x, behind a barrier that keeps a
                                                            //   compiler from testing x itself, lanes it ignores too
};
// And where a traits class has them:
//   T::first_pairs(lanes, n, found)  sets found to the lanes among lanes of the first n
//                             pairs, 1 <= n <= kWidth, and gives whether it is empty
//                             (else: lanes & lanes_up_to<T>(n))
//   T::go_on_every(x, y)      the mask of the lanes where x and y fold to one byte that is not
//                             NUL, every letter charmap folds folded (else: the walks fold the
//                             ASCII letters in registers and find the accented pairs apart)
//   T::beyond_ascii(x)        whether a byte of x lies above 0x7F; with go_on_every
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

// The lanes of the first `pairs` pairs, 1 to T::kWidth of them: where the
// lanes take fewer than 64 bits, a shift of a 64-bit one, which needs no
// case of its own for all of them.
template <class T>
[[gnu::always_inline]] inline Lanes<T> lanes_up_to(std::size_t pairs) {
    if constexpr (T::kWidth * T::kLaneBits < 64) {
        return static_cast<Lanes<T>>((std::uint64_t{1} << (pairs * T::kLaneBits)) - 1);
    } else {
        return pairs == T::kWidth ? kAll<T> : lanes_below<T>(static_cast<unsigned>(pairs));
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

// The same as an index that the offset `first` is added to. Where the
// offset is a constant other than 0, the barrier keeps GCC 12 from adding it
// to the lane before it widens it, an instruction where the address takes
// the offset for nothing; where it is 0 the barrier would cost a move.
template <class T>
[[gnu::always_inline]] inline std::size_t lowest_index(Lanes<T> lanes, std::ptrdiff_t first) {
    std::size_t k = lowest<T>(lanes);
    if (!__builtin_constant_p(first) || first != 0) asm("" : "+r"(k));
    return k;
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

// The mask of the lanes where x and y count as the same before the accented
// letters are looked at: equal, or when folding, equal once both take bit 5
// where x is an ASCII letter, its small form. A pair of accented letters is
// 0x20 apart, as it is in the fold table, and stays apart here.
template <class T, Mode M>
[[gnu::always_inline]] inline typename T::Vec same_lanes(typename T::Vec x, typename T::Vec y) {
    if constexpr (!M.fold) {
        return T::eq(x, y);
    } else {
        const typename T::Vec bit5 = T::case_bit(x);
        return T::eq(T::bit_or(x, bit5), T::bit_or(y, bit5));
    }
}

// Whether T's registers fold every letter, and so mode M where it folds.
template <class T>
constexpr bool kFoldsEveryLetter = requires(typename T::Vec x) {
    T::go_on_every(x, x);
};
template <class T, Mode M>
constexpr Mode kEveryLetter = M.fold&& kFoldsEveryLetter<T> ? with_every_letter(M) : M;

// The lanes where a step stops, from x, a's bytes, and y, b's, or the other
// way round: with every letter folded in registers, or before the accented
// pairs are looked at.
template <class T, Mode M>
[[gnu::always_inline]] inline Lanes<T> step_stops(typename T::Vec x, typename T::Vec y) {
    if constexpr (M.every_letter) {
        return kAll<T> & ~T::mask(T::go_on_every(x, y));
    } else {
        return stop_lanes<T, M>(x, same_lanes<T, M>(x, y));
    }
}

// The stops among keep of a case-insensitive step once its accented pairs
// count as the same too. Such a pair is 0x20 apart, and its byte with bit 5
// clear is one of the capitals Ä Ö Ü É È Í Ì Ó Ò Ú Ù: C4 D6 DC C9 C8 CD CC
// D3 D2 DA D9, of which È É, Ì Í and Ò Ó differ only in bit 0.
template <class T, Mode M>
[[gnu::always_inline]] inline Lanes<T> accented_stops(typename T::Vec x, typename T::Vec y,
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

// How a walk that folds the ASCII letters in registers meets a step whose
// first stop is an accented pair: it looks for the step's real stops in
// line, or out of line, which keeps its steps small, but a call makes GCC
// keep the step's constants on the stack, in a frame that AVX2's vectors
// make it align on every call of the walk; or it hands the step over to a
// walk that folds every letter, as kAccentedPair says.
enum class Accented { kInline, kOutOfLine, kHandOver };

// What a step gives whose first stop is an accented pair, where its walk
// hands such steps over. Like kGoOn, no result is this.
constexpr int kAccentedPair = kGoOn + 1;

template <class T, Mode M>
[[gnu::noinline, gnu::cold]] Lanes<T> accented_stops_cold(typename T::Vec x, typename T::Vec y,
                                                          typename T::Vec same, Lanes<T> keep) {
    return accented_stops<T, M>(x, y, same, keep);
}

// Where the walk stands: the strings and the count. Its steps hand over with
// one rule: every pair before a step matched and held no NUL, and with a
// bound, the count reaches past them. So a step's bytes of both strings from
// the pair it starts at are bytes the caller guarantees readable, and that
// is what makes its loads safe. The walk that makes one says how it looks
// for the accented pairs' stops.
template <class T, Mode M, Accented kAccented>
struct Walk {
    const unsigned char* a;
    const unsigned char* b;
    std::size_t count;  // with a bound: at least 1

    // Decides the step whose lane 0 is pair `first` of both strings, x
    // holding a's bytes and y b's, or the other way round, over the lanes of
    // keep, which the caller limits to pairs the walk has not passed: the
    // routine's result if the walk ends in it, the difference at its first
    // stop or 0 when the count ends in it; otherwise kGoOn. With a bound,
    // the lanes the count does not reach are left out here.
    [[gnu::always_inline]] int decide(typename T::Vec x, typename T::Vec y, std::ptrdiff_t first,
                                      Lanes<T> keep) const {
        if (M.bounded &&
            static_cast<std::ptrdiff_t>(count) <= first + static_cast<std::ptrdiff_t>(T::kWidth)) {
            return decide_final(x, y, first, keep);
        }
        return decide_within(x, y, first, keep);
    }

    // The same, for a step that the count, if any, reaches past.
    [[gnu::always_inline]] int decide_within(typename T::Vec x, typename T::Vec y,
                                             std::ptrdiff_t first, Lanes<T> keep) const {
        if constexpr (M.every_letter) {
            const Lanes<T> found = among(step_stops<T, M>(x, y), keep);
            return found != 0 ? difference(first, found) : kGoOn;
        } else {
            const typename T::Vec same = same_lanes<T, M>(x, y);
            return settle(x, y, same, first, among(stop_lanes<T, M>(x, same), keep), keep);
        }
    }

    // The lanes of keep among `lanes`. Where keep is not every lane they go
    // behind a barrier, to be tested: else clang 14 branches on the flags of
    // the andn that masks them, which memcheck does not follow past the lanes
    // it clears, where it follows a test.
    [[gnu::always_inline]] static Lanes<T> among(Lanes<T> lanes, Lanes<T> keep) {
        Lanes<T> kept = lanes & keep;
        if (!__builtin_constant_p(keep) || keep != kAll<T>) asm("" : "+r"(kept));
        return kept;
    }

    // The same, for the step in which a bound's count ends.
    [[gnu::always_inline]] int decide_final(typename T::Vec x, typename T::Vec y,
                                            std::ptrdiff_t first, Lanes<T> keep) const {
        const auto pairs = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(count) - first);
        // The lanes among `lanes` of the pairs the count reaches, and whether
        // there are none.
        const auto counted = [&](Lanes<T> lanes, Lanes<T>& found) __attribute__((always_inline)) {
            if constexpr (requires { T::first_pairs(lanes, pairs, found); }) {
                return T::first_pairs(lanes, pairs, found);
            } else {
                found = lanes & lanes_up_to<T>(pairs);
                return found == 0;
            }
        };
        // The result where counted found none: found itself, which is 0 then.
        // Giving it, not a constant, spares GCC setting a register for the
        // result before it branches; that it is not kGoOn spares the caller
        // its test.
        const auto none = [](Lanes<T> empty) __attribute__((always_inline)) {
            const auto result = static_cast<int>(empty);
            if (result == kGoOn) __builtin_unreachable();
            return result;
        };
        Lanes<T> found = 0;
        if constexpr (M.every_letter) {
            if (counted(step_stops<T, M>(x, y) & keep, found)) return none(found);
            return difference(first, found);
        } else {
            const typename T::Vec same = same_lanes<T, M>(x, y);
            if (counted(stop_lanes<T, M>(x, same) & keep, found)) return none(found);
            if (found == 0) __builtin_unreachable();  // as counted said, which the compiler cannot see
            Lanes<T> kept = 0;
            counted(keep, kept);
            const int result = settle(x, y, same, first, found, kept);
            return result == kGoOn ? 0 : result;
        }
    }

    // The step's result, or kGoOn, where its stops are found among keep.
    [[gnu::always_inline]] int settle(typename T::Vec x, typename T::Vec y, typename T::Vec same,
                                      // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the stops, then the lanes they are of
                                      std::ptrdiff_t first, Lanes<T> found, Lanes<T> keep) const {
        if (found == 0) return kGoOn;
        if (const int result = result_at(first, lowest_index<T>(found, first)); result != kGoOn) {
            return result;
        }
        if constexpr (kAccented == Accented::kHandOver) {
            return kAccentedPair;
        } else {
            const Lanes<T> accented = accented_lanes(x, y, same, keep);
            return accented != 0 ? difference(first, accented) : kGoOn;
        }
    }

    // The routine's result at the first of the lanes found, in the step
    // whose lane 0 is pair `first`.
    [[gnu::always_inline]] int difference(std::ptrdiff_t first, Lanes<T> found) const {
        const std::size_t k = lowest_index<T>(found, first);
        return pair_difference<M>((a + first)[k], (b + first)[k]);
    }

    // The stops among keep once the accented pairs count as the same too:
    // with every letter folded where the traits can, else by their bytes.
    [[gnu::always_inline]] Lanes<T> accented_lanes(typename T::Vec x, typename T::Vec y,
                                                   typename T::Vec same, Lanes<T> keep) const {
        if constexpr (kFoldsEveryLetter<T>) {
            return step_stops<T, with_every_letter(M)>(x, y) & keep;
        } else if constexpr (kAccented == Accented::kInline) {
            return accented_stops<T, M>(x, y, same, keep);
        } else {
            return accented_stops_cold<T, M>(x, y, same, keep);
        }
    }

    // The lanes of keep where the step stops, x holding a's bytes from pair
    // `first` and y b's, or the other way round, the first of them a stop
    // that the fold table agrees with: where the first stop is an accented
    // pair, the stops once such pairs count as the same.
    [[gnu::always_inline]] Lanes<T> stops(typename T::Vec x, typename T::Vec y,
                                          std::ptrdiff_t first, Lanes<T> keep) const {
        if constexpr (M.every_letter) {
            return step_stops<T, M>(x, y) & keep;
        } else {
            const typename T::Vec same = same_lanes<T, M>(x, y);
            const Lanes<T> found = stop_lanes<T, M>(x, same) & keep;
            if (!M.fold || found == 0) return found;
            if (result_at(first, lowest<T>(found)) != kGoOn) {
                return found;
            }
            return accented_lanes(x, y, same, keep);
        }
    }

    // The routine's result where the walk's first stop is pair first + k, or kGoOn
    // where that stop is an accented pair, which the fold table folds to one
    // byte, not NUL, and the registers did not: this is the one place that
    // tells them.
    [[gnu::always_inline]] int result_at(std::ptrdiff_t first, std::size_t k) const {
        const unsigned char x = (a + first)[k];
        const unsigned char y = (b + first)[k];
        const int result = pair_difference<M>(x, y);
        return !M.fold || M.every_letter || result != 0 || x == 0 ? result : kGoOn;
    }};

}  // namespace
}  // namespace anyform

#endif
