// The comparisons' walk under the granule rule, for Advanced SIMD: every load
// is of the naturally aligned 16-byte block that holds a byte the caller of
// the routine guarantees readable. Such a block lies in that byte's page, so
// the load cannot fault where the byte loop would not, and it is one of the
// 16-byte granules that memory tagging gives the string's own tag: the rule
// is MTE compatible. The walk goes:
//
//   strings as deep into their blocks, as heap strings always are, take
//   their first block, then the next, then four blocks a branch;
//
//   strings at different depths step through the aligned blocks of the one
//   that lies fewer bytes into its own, the lead, and shift the other's
//   bytes into place from its aligned blocks. With a count, the other's next
//   block is loaded only once the lanes before it have matched.
#ifndef ANYFORM_CTYPE_GRANULE_WALK_HPP
#define ANYFORM_CTYPE_GRANULE_WALK_HPP

#include <cstddef>
#include <cstdint>

#include "ctype_vector.hpp"

namespace anyform {
// NOLINTNEXTLINE(cert-dcl59-cpp): internal linkage, so each instruction set keeps its own copy
namespace {

// What the granule rule's traits give beside the members every traits
// class has.
// clang-format off
template <class T>
concept GranuleRule = Traits<T> && T::kWidth == 16 &&
    requires(const unsigned char* p, unsigned s, typename T::Vec x, typename T::Shift by) {
    { T::load_block_of(p) } -> std::same_as<typename T::Vec>;  // reads the aligned block that holds *p
    { T::shift_by(s) } -> std::same_as<typename T::Shift>;     // the shift by s, 1 <= s < kWidth, made once a walk
    { T::window(x, x, by) } -> std::same_as<typename T::Vec>;  // bytes s to s + kWidth - 1 of the blocks lo:hi
    { T::test(x, x) } -> std::same_as<typename T::Vec>;        // the mask of the bytes where x & y is not 0
    { T::all_set(x) } -> std::same_as<bool>;                   // whether every byte of mask x is set
};
// clang-format on

// How far into its block p lies, and the start of that block. The walks
// step from such starts a whole block at a time, and the compiler, which
// sees the rounding here, then needs no rounding of its own at each load.
template <class T>
[[gnu::always_inline]] inline unsigned depth(const unsigned char* p) {
    return static_cast<unsigned>(address(p) % T::kWidth);
}
template <class T>
[[gnu::always_inline]] inline const unsigned char* block_of(const unsigned char* p) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the block is found by rounding the address
    return reinterpret_cast<const unsigned char*>(address(p) & ~(T::kWidth - 1));
}

// With a bound, the final step, which holds the last pair the count
// reaches, as bytes past the start of the first block, and the lanes there
// up to that pair's: `reach` is the count plus the strings' depth, which
// counts pairs from the start of their first blocks.
template <class T>
std::size_t final_step(std::size_t reach) {
    return (reach - 1) / T::kWidth * T::kWidth;
}
template <class T>
Lanes<T> final_lanes(std::size_t reach) {
    return lanes_through<T>(static_cast<unsigned>((reach - 1) % T::kWidth));
}

// The mask of the lanes where a step goes on. The byte test makes it one
// test where a NUL stops the walk: x, folded, is 0 exactly at a NUL, and a
// lane goes on where it is not and where the folded bytes are equal. x holds
// a's bytes and y b's, or the other way round.
template <GranuleRule T, Mode M>
[[gnu::always_inline]] inline typename T::Vec go_on(typename T::Vec x, typename T::Vec y) {
    if constexpr (M.every_letter) {
        return T::go_on_every(x, y);
    } else if constexpr (!M.stop_at_nul) {
        return T::eq(x, y);
    } else {
        const typename T::Vec bit = M.fold ? T::case_bit(x) : T::zero();
        const typename T::Vec folded = T::bit_or(x, bit);
        return T::test(folded, T::eq(folded, T::bit_or(y, bit)));
    }
}

// The stops of a step among the lanes of keep, and among all its lanes: the
// walks' loops test the whole mask first, and find the lanes only where it
// stops.
template <GranuleRule T, Mode M>
[[gnu::always_inline]] inline Lanes<T> stops(typename T::Vec x, typename T::Vec y, Lanes<T> keep) {
    return kAll<T> & ~T::mask(go_on<T, M>(x, y)) & keep;
}
template <GranuleRule T, Mode M>
[[gnu::always_inline]] inline Lanes<T> stops(typename T::Vec x, typename T::Vec y) {
    const typename T::Vec go = go_on<T, M>(x, y);
    if (T::all_set(go)) [[likely]] return 0;
    return kAll<T> & ~T::mask(go);
}

// The result at the pair x, y where a step stops, both folded where the mode
// folds, or kAccentedPair where the ASCII fold took an accented pair for a
// stop: the fold table folds it to one byte, not NUL. The walk then hands
// over to one that folds every letter.
template <Mode M>
[[gnu::always_inline]] inline int granule_result(unsigned char x, unsigned char y) {
    const int result = pair_difference<M>(x, y);
    if (M.fold && !M.every_letter && result == 0 && x != 0) return kAccentedPair;
    return result;
}

// The walk of two strings as deep into their blocks, from the step `from`
// bytes past the start of their first blocks, a whole number of blocks,
// where the hand-off rule of Walk holds. They step together, and the walk
// reads the pair where they stop from the blocks, so that neither string's
// start need be kept.
template <GranuleRule T, Mode M>
[[gnu::noinline]] int granule_walk_together(const unsigned char* a, const unsigned char* b,
                                            // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): as every walk
                                            std::size_t count, std::size_t from) {
    const unsigned char* const a_block = block_of<T>(a);
    const unsigned char* const b_block = block_of<T>(b);
    const std::size_t reach = count + depth<T>(a);
    // The final step is the first here or a later one, as the count reaches
    // past the steps before: so `to_final` below does not wrap, and the loop
    // meets it at 0.
    const std::size_t final = M.bounded ? final_step<T>(reach) : 0;
    if (from % T::kWidth != 0) __builtin_unreachable();  // which the compiler cannot see
    // The step's blocks start at a_block + at and b_block + at, with the
    // pair the hand-off rule makes readable; `at` moves on after each.
    std::size_t at = from;
    std::size_t to_final = M.bounded ? final - at : 0;  // bytes from this step to the final one
    const auto stops_at = [&]() __attribute__((always_inline)) {
        return stops<T, M>(T::load_block_of(a_block + at), T::load_block_of(b_block + at));
    };
    // The result at the step's first stop; an accented pair hands the walk
    // over, from this step on, to one that folds every letter.
    const auto result_at = [&](Lanes<T> found) __attribute__((always_inline)) {
        const std::size_t k = at + lowest<T>(found);
        const int result = granule_result<M>(a_block[k], b_block[k]);
        if constexpr (M.fold && !M.every_letter) {
            if (result == kAccentedPair) {
                return granule_walk_together<T, with_every_letter(M)>(a, b, count, at);
            }
        }
        return result;
    };
    // Four steps a turn, so that the loop's own branch is taken a quarter as
    // often. With a bound, the turns end while fewer than four steps remain
    // before the final one, and those follow one at a time.
    for (;; to_final -= 4 * T::kWidth) {
        if (M.bounded && to_final < 4 * T::kWidth) break;
        if (const Lanes<T> found = stops_at()) return result_at(found);
        at += T::kWidth;
        if (const Lanes<T> found = stops_at()) return result_at(found);
        at += T::kWidth;
        if (const Lanes<T> found = stops_at()) return result_at(found);
        at += T::kWidth;
        if (const Lanes<T> found = stops_at()) return result_at(found);
        at += T::kWidth;
    }
    for (; to_final != 0; to_final -= T::kWidth) {
        if (const Lanes<T> found = stops_at()) return result_at(found);
        at += T::kWidth;
    }
    const Lanes<T> found = stops<T, M>(T::load_block_of(a_block + at),
                                       T::load_block_of(b_block + at), final_lanes<T>(reach));
    return found != 0 ? result_at(found) : 0;
}

// Two strings at different depths into their blocks. The walk steps through
// the aligned blocks of the lead, the string that lies fewer bytes into its
// block; the other string's bytes are shifted into place from its own
// aligned blocks, the first of which holds its first byte. Which string
// leads does not change where the walk ends.
template <GranuleRule T, Mode M>
struct Shifted {
    const unsigned char* a;
    const unsigned char* b;
    const unsigned char* lead;
    const unsigned char* other;
    unsigned lead_depth;   // how far into its block each string starts:
    unsigned other_depth;  // lead_depth < other_depth
    const unsigned char* lead_block;
    const unsigned char* other_block;

    Shifted(const unsigned char* lhs, const unsigned char* rhs)
        : a(lhs),
          b(rhs),
          lead(depth<T>(lhs) > depth<T>(rhs) ? rhs : lhs),
          other(lead == lhs ? rhs : lhs),
          lead_depth(depth<T>(lead)),
          other_depth(depth<T>(other)),
          lead_block(block_of<T>(lead)),
          other_block(block_of<T>(other)) {}

    // The result at the first stop of the step `at` bytes past the start of
    // the lead's first block, or kAccentedPair (granule_result).
    [[gnu::always_inline]] int result(std::size_t at, Lanes<T> found) const {
        const std::size_t i = at + lowest<T>(found) - lead_depth;
        return granule_result<M>(a[i], b[i]);
    }
};

// The shifted walk of strings that end at a NUL. The other string goes on
// into its next block only while the blocks before hold no NUL of it. A step
// in the loop tests in one that its pairs go on and that the block it loaded
// holds no NUL; where one does, the step after it is the last, as the NUL
// falls in its lanes if not in this step's.
template <GranuleRule T, Mode M>
// NOLINTNEXTLINE(readability-function-cognitive-complexity): a tuned walk, its loop unrolled
[[gnu::always_inline]] inline int shifted_to_nul(const Shifted<T, M>& s) {
    using Vec = typename T::Vec;
    constexpr std::size_t kWidth = T::kWidth;
    const typename T::Shift by = T::shift_by(s.other_depth - s.lead_depth);
    // The step compares the lead's block `at` bytes past its first, which
    // holds a byte the hand-off rule makes readable; `at` moves on after
    // each. The other's next block starts with its byte at + kWidth -
    // other_depth.
    std::size_t at = 0;
    Vec current = T::load_block_of(s.other);  // its first byte
    const auto last_step = [&](Lanes<T> keep) __attribute__((always_inline)) {
        const Lanes<T> found = stops<T, M>(T::load_block_of(s.lead_block + at),
                                           T::window(current, T::zero(), by), keep);
        return s.result(at, found);
    };
    if ((T::mask(T::eq(current, T::zero())) & lanes_from<T>(s.other_depth)) != 0) {
        return last_step(lanes_from<T>(s.lead_depth));
    }
    // The first step, from the lead's first byte, on its own.
    Vec next = T::load_block_of(s.other_block + kWidth);
    if (const Lanes<T> found = stops<T, M>(T::load_block_of(s.lead),
                                           T::window(current, next, by),
                                           lanes_from<T>(s.lead_depth))) {
        return s.result(at, found);
    }
    at += kWidth;
    current = next;
    if (T::mask(T::eq(current, T::zero())) != 0) return last_step(kAll<T>);
    // The other steps, four a turn, so that the loop's own branch is taken
    // a quarter as often.
    const auto step = [&]() __attribute__((always_inline)) {
        next = T::load_block_of(s.other_block + at + kWidth);
        const Vec go = go_on<T, M>(T::load_block_of(s.lead_block + at),
                                   T::window(current, next, by));
        if (T::all_set(T::bit_andnot(T::eq(next, T::zero()), go))) [[likely]] {
            current = next;
            at += kWidth;
            return kGoOn;
        }
        if (const Lanes<T> found = kAll<T> & ~T::mask(go)) return s.result(at, found);
        current = next;
        at += kWidth;
        return last_step(kAll<T>);
    };
    for (;;) {
        if (const int end = step(); end != kGoOn) return end;
        if (const int end = step(); end != kGoOn) return end;
        if (const int end = step(); end != kGoOn) return end;
        if (const int end = step(); end != kGoOn) return end;
    }
}

// The shifted walk with a bound. The other string's next block is loaded
// only once the lanes before the ones it fills have matched and the count
// reaches it. Each of its blocks is rotated once, a window of the block and
// itself: its bytes from the shift on then lie below `near`, where they meet
// one step's lanes, and its bytes below the shift from `near` on, where they
// meet the lanes of the step before.
template <GranuleRule T, Mode M>
// NOLINTNEXTLINE(readability-function-cognitive-complexity): a tuned walk, its loop unrolled
[[gnu::always_inline]] inline int shifted_to_count(const Shifted<T, M>& s, std::size_t count) {
    using Vec = typename T::Vec;
    constexpr std::size_t kWidth = T::kWidth;
    const unsigned shift = s.other_depth - s.lead_depth;
    const typename T::Shift by = T::shift_by(shift);
    const Lanes<T> near = lanes_below<T>(static_cast<unsigned>(kWidth) - shift);
    const auto rotate = [&](Vec block) __attribute__((always_inline)) {
        return T::window(block, block, by);
    };
    // The step compares the lead's block `at` bytes past its first, which
    // holds a byte the count reaches. The other's next block starts with its
    // byte at + kWidth - other_depth, in the step's lanes from `near` on: it
    // is loaded only after the pairs before it matched, and only where the
    // count reaches it. `at` moves on after each.
    std::size_t at = 0;
    Lanes<T> keep = lanes_from<T>(s.lead_depth);      // the lanes of this step that are the lead's
    Vec rotated = rotate(T::load_block_of(s.other));  // its first byte
    const auto stops_then_next = [&](Vec x, Lanes<T> lanes) __attribute__((always_inline)) {
        if (const Lanes<T> found = stops<T, M>(x, rotated, lanes & near)) return found;
        rotated = rotate(T::load_block_of(s.other_block + at + kWidth));
        return stops<T, M>(x, rotated, lanes & ~near);
    };
    const std::size_t final = final_step<T>(count + s.lead_depth);
    if (final != 0) {
        if (const Lanes<T> found = stops_then_next(T::load_block_of(s.lead), keep)) {
            return s.result(at, found);
        }
        keep = kAll<T>;
        // Two steps a turn, so that the loop's own branch is taken half as
        // often; `to_final` is the bytes from the turn's first step to the
        // final one, as in the walk together, and is kWidth or more here.
        for (std::size_t to_final = final - kWidth;; to_final -= 2 * kWidth) {
            at += kWidth;
            if (to_final == 0) break;
            if (const Lanes<T> found =
                    stops_then_next(T::load_block_of(s.lead_block + at), kAll<T>)) {
                return s.result(at, found);
            }
            at += kWidth;
            if (to_final == kWidth) break;
            if (const Lanes<T> found =
                    stops_then_next(T::load_block_of(s.lead_block + at), kAll<T>)) {
                return s.result(at, found);
            }
        }
    }
    // The final step opens with the lead's byte at - lead_depth, or with its
    // first byte when it is also the first.
    keep &= final_lanes<T>(count + s.lead_depth);
    const Vec x = T::load_block_of(final == 0 ? s.lead : s.lead_block + at);
    if (const Lanes<T> found = stops<T, M>(x, rotated, keep & near)) return s.result(at, found);
    if ((keep & ~near) == 0) return 0;
    const Lanes<T> found =
        stops<T, M>(x, rotate(T::load_block_of(s.other_block + at + kWidth)), keep & ~near);
    return found != 0 ? s.result(at, found) : 0;
}

// The shifted walk, which on an accented pair folded apart starts again,
// from the strings' first pairs, folding every letter.
template <GranuleRule T, Mode M>
[[gnu::noinline]] int granule_walk_shifted(const unsigned char* a, const unsigned char* b,
                                           std::size_t count) {
    const Shifted<T, M> s(a, b);
    int result = 0;
    if constexpr (M.bounded) {
        result = shifted_to_count<T, M>(s, count);
    } else {
        result = shifted_to_nul<T, M>(s);
    }
    if constexpr (M.fold && !M.every_letter) {
        if (result == kAccentedPair)
            return granule_walk_shifted<T, with_every_letter(M)>(a, b, count);
    }
    return result;
}

// The walk of ctype_walk.hpp under the granule rule. Two strings as deep
// into their blocks take their first step there: most comparisons end in
// it. Pairs before the strings' first bytes fill the first block's lanes
// below their depth, and are left out.
template <GranuleRule T, Mode M>
int granule_walk(const unsigned char* a, const unsigned char* b, std::size_t count) {
    static_assert(M.stop_at_nul || M.bounded, "a walk ends at a NUL or after a count");
    constexpr std::size_t kWidth = T::kWidth;
    // Where the traits fold every letter, a case-insensitive walk folds them
    // all where a's first block holds a byte beyond ASCII, and else the
    // ASCII letters, which cost a step two instructions less, until it meets
    // an accented pair.
    constexpr Mode kEvery = kEveryLetter<T, M>;
    const typename T::Vec a_first = T::load_block_of(a);  // a's first byte
    if (((address(a) ^ address(b)) % kWidth) != 0) {
        if constexpr (kEvery.every_letter) {
            if (T::beyond_ascii(a_first)) return granule_walk_shifted<T, kEvery>(a, b, count);
        }
        return granule_walk_shifted<T, M>(a, b, count);
    }
    const unsigned char* const a_block = block_of<T>(a);
    const unsigned char* const b_block = block_of<T>(b);
    const std::size_t reach = count + depth<T>(a);
    const auto result_at = [&](std::size_t at, Lanes<T> found) __attribute__((always_inline)) {
        const std::size_t k = at + lowest<T>(found);
        return granule_result<kEvery>(a_block[k], b_block[k]);
    };
    // The blocks of the strings' first bytes, their lanes from the depth on.
    // A count that ends in a step ends the walk there.
    const typename T::Vec b_first = T::load_block_of(b);
    const Lanes<T> from_depth = lanes_from<T>(depth<T>(a));
    if (M.bounded && reach <= kWidth) {
        const Lanes<T> found =
            stops<T, kEvery>(a_first, b_first, from_depth & final_lanes<T>(reach));
        return found != 0 ? result_at(0, found) : 0;
    }
    if (const Lanes<T> found = stops<T, kEvery>(a_first, b_first, from_depth)) {
        return result_at(0, found);
    }
    // Then their second blocks, which hold the pair that the first step
    // hands over.
    const typename T::Vec a_second = T::load_block_of(a_block + kWidth);
    const typename T::Vec b_second = T::load_block_of(b_block + kWidth);
    if (M.bounded && reach <= 2 * kWidth) {
        const Lanes<T> found = stops<T, kEvery>(a_second, b_second, final_lanes<T>(reach));
        return found != 0 ? result_at(kWidth, found) : 0;
    }
    if (const Lanes<T> found = stops<T, kEvery>(a_second, b_second)) {
        return result_at(kWidth, found);
    }
    if constexpr (kEvery.every_letter) {
        if (T::beyond_ascii(a_second))
            return granule_walk_together<T, kEvery>(a, b, count, 2 * kWidth);
    }
    return granule_walk_together<T, M>(a, b, count, 2 * kWidth);
}

}  // namespace
}  // namespace anyform

#endif
