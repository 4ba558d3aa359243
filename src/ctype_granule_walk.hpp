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

// The walk of two strings as deep into their blocks, from the step `from`
// bytes past the start of their first blocks, a whole number of blocks,
// where the hand-off rule of Walk holds. They step together, and the walk
// reads the pair where they stop from the blocks, so that neither string's
// start need be kept.
template <GranuleRule T, Mode M>
[[gnu::noinline]] int granule_walk_together(const unsigned char* a, const unsigned char* b,
                                            std::size_t count, std::size_t from) {
    const unsigned char* const a_block = block_of<T>(a);
    const unsigned char* const b_block = block_of<T>(b);
    const Walk<T, M, Accented::kOutOfLine> walk{a_block, b_block, 0};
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
    const auto stops_at = [&](Lanes<T> keep) __attribute__((always_inline)) {
        return walk.stops(T::load_block_of(a_block + at), T::load_block_of(b_block + at),
                          static_cast<std::ptrdiff_t>(at), keep);
    };
    const auto difference_at = [&](std::size_t k) __attribute__((always_inline)) {
        return pair_difference<M>(a_block[k], b_block[k]);
    };
    // Four steps a turn, so that the loop's own branch is taken a quarter as
    // often. With a bound, the turns end while fewer than four steps remain
    // before the final one, and those follow one at a time.
    for (;; to_final -= 4 * T::kWidth) {
        if (M.bounded && to_final < 4 * T::kWidth) break;
        if (const Lanes<T> found = stops_at(kAll<T>)) return difference_at(at + lowest<T>(found));
        at += T::kWidth;
        if (const Lanes<T> found = stops_at(kAll<T>)) return difference_at(at + lowest<T>(found));
        at += T::kWidth;
        if (const Lanes<T> found = stops_at(kAll<T>)) return difference_at(at + lowest<T>(found));
        at += T::kWidth;
        if (const Lanes<T> found = stops_at(kAll<T>)) return difference_at(at + lowest<T>(found));
        at += T::kWidth;
    }
    for (; to_final != 0; to_final -= T::kWidth) {
        if (const Lanes<T> found = stops_at(kAll<T>)) return difference_at(at + lowest<T>(found));
        at += T::kWidth;
    }
    const Lanes<T> found = stops_at(final_lanes<T>(reach));
    return found != 0 ? difference_at(final + lowest<T>(found)) : 0;
}

// Two strings at different depths into their blocks. The walk steps through
// the aligned blocks of the lead, the string that lies fewer bytes into its
// block; the other string's bytes are shifted into place from its own
// aligned blocks, the first of which holds its first byte. Which string
// leads does not change where the walk ends.
template <GranuleRule T, Mode M>
struct Shifted {
    const unsigned char* lead;
    const unsigned char* other;
    unsigned lead_depth;   // how far into its block each string starts:
    unsigned other_depth;  // lead_depth < other_depth
    const unsigned char* lead_block;
    const unsigned char* other_block;
    Walk<T, M, Accented::kOutOfLine> walk;  // its pairs counted from a and b, whichever leads

    Shifted(const unsigned char* a, const unsigned char* b, std::size_t count)
        : lead(depth<T>(a) > depth<T>(b) ? b : a),
          other(lead == a ? b : a),
          lead_depth(depth<T>(lead)),
          other_depth(depth<T>(other)),
          lead_block(block_of<T>(lead)),
          other_block(block_of<T>(other)),
          walk{a, b, count} {}

    // The stops among keep of the step `at` bytes past the start of the
    // lead's first block, x holding the lead's bytes and y the other's.
    [[gnu::always_inline]] Lanes<T> stops(std::size_t at, typename T::Vec x, typename T::Vec y,
                                          Lanes<T> keep) const {
        return walk.stops(x, y, static_cast<std::ptrdiff_t>(at - lead_depth), keep);
    }

    // The routine's result at that step's first stop.
    [[gnu::always_inline]] int result(std::size_t at, Lanes<T> found) const {
        const std::size_t i = at + lowest<T>(found) - lead_depth;
        return pair_difference<M>(walk.a[i], walk.b[i]);
    }
};

// The shifted walk of strings that end at a NUL. The other string goes on
// into its next block if this one holds no NUL of it; if it does, the walk
// ends in this step, before the lanes the next block would fill.
template <GranuleRule T, Mode M>
[[gnu::always_inline]] inline int shifted_to_nul(const Shifted<T, M>& s) {
    using Vec = typename T::Vec;
    constexpr std::size_t kWidth = T::kWidth;
    const typename T::Shift by = T::shift_by(s.other_depth - s.lead_depth);
    // The step compares the lead's block `at` bytes past its first, which
    // holds a byte the hand-off rule makes readable; `at` moves on after
    // each. The other's next block starts with its byte at + kWidth -
    // other_depth, which follows a block of its bytes without a NUL.
    std::size_t at = 0;
    Vec current = T::load_block_of(s.other);  // its first byte
    Lanes<T> nul = T::mask(T::eq(current, T::zero())) & lanes_from<T>(s.other_depth);
    const auto stops_loading_next = [&](Vec x, Lanes<T> keep) __attribute__((always_inline)) {
        const Vec next = nul != 0 ? T::zero() : T::load_block_of(s.other_block + at + kWidth);
        const Lanes<T> found = s.stops(at, x, T::window(current, next, by), keep);
        current = next;
        nul = T::mask(T::eq(current, T::zero()));
        return found;
    };
    if (const Lanes<T> found =
            stops_loading_next(T::load_block_of(s.lead), lanes_from<T>(s.lead_depth))) {
        return s.result(at, found);
    }
    at += kWidth;
    // Four steps a turn, so that the loop's own branch is taken a quarter as
    // often.
    for (;;) {
        if (const Lanes<T> found =
                stops_loading_next(T::load_block_of(s.lead_block + at), kAll<T>)) {
            return s.result(at, found);
        }
        at += kWidth;
        if (const Lanes<T> found =
                stops_loading_next(T::load_block_of(s.lead_block + at), kAll<T>)) {
            return s.result(at, found);
        }
        at += kWidth;
        if (const Lanes<T> found =
                stops_loading_next(T::load_block_of(s.lead_block + at), kAll<T>)) {
            return s.result(at, found);
        }
        at += kWidth;
        if (const Lanes<T> found =
                stops_loading_next(T::load_block_of(s.lead_block + at), kAll<T>)) {
            return s.result(at, found);
        }
        at += kWidth;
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
        if (const Lanes<T> found = s.stops(at, x, rotated, lanes & near)) return found;
        rotated = rotate(T::load_block_of(s.other_block + at + kWidth));
        return s.stops(at, x, rotated, lanes & ~near);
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
    if (const Lanes<T> found = s.stops(at, x, rotated, keep & near)) return s.result(at, found);
    if ((keep & ~near) == 0) return 0;
    const Lanes<T> found =
        s.stops(at, x, rotate(T::load_block_of(s.other_block + at + kWidth)), keep & ~near);
    return found != 0 ? s.result(at, found) : 0;
}

template <GranuleRule T, Mode M>
[[gnu::noinline]] int granule_walk_shifted(const unsigned char* a, const unsigned char* b,
                                           std::size_t count) {
    const Shifted<T, M> s(a, b, count);
    if constexpr (M.bounded) {
        return shifted_to_count<T, M>(s, count);
    } else {
        return shifted_to_nul<T, M>(s);
    }
}

// The walk of ctype_walk.hpp under the granule rule. Two strings as deep
// into their blocks take their first step there: most comparisons end in
// it. Pairs before the strings' first bytes fill the first block's lanes
// below their depth, and are left out.
template <GranuleRule T, Mode M>
int granule_walk(const unsigned char* a, const unsigned char* b, std::size_t count) {
    static_assert(M.stop_at_nul || M.bounded, "a walk ends at a NUL or after a count");
    constexpr std::size_t kWidth = T::kWidth;
    if (((address(a) ^ address(b)) % kWidth) != 0) {
        return granule_walk_shifted<T, M>(a, b, count);
    }
    const Walk<T, M, Accented::kOutOfLine> walk{a, b, count};
    const auto first = -static_cast<std::ptrdiff_t>(depth<T>(a));
    // The blocks of the strings' first bytes.
    if (const int end = walk.decide(T::load_block_of(a), T::load_block_of(b), first,
                                    lanes_from<T>(depth<T>(a)));
        end != kGoOn) {
        return end;
    }
    // Then their second blocks, which hold the pair that the first step
    // hands over.
    const auto second = first + static_cast<std::ptrdiff_t>(kWidth);
    if (const int end = walk.decide(T::load_block_of(block_of<T>(a) + kWidth),
                                    T::load_block_of(block_of<T>(b) + kWidth), second, kAll<T>);
        end != kGoOn) {
        return end;
    }
    return granule_walk_together<T, M>(a, b, count, 2 * kWidth);
}

}  // namespace
}  // namespace anyform

#endif
