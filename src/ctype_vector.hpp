// The comparisons' walk over whole vectors, written once for every width. A
// traits class T gives the vector type Vec, its width in bytes, its lanes'
// bits and a handful of operations; ctype_sse2.hpp, ctype_avx2.cpp and
// ctype_neon.cpp hold the three there are, 16 bytes with SSE2, 32 with AVX2
// and 16 with Advanced SIMD. T::Half is a traits class for 16-byte blocks,
// in which the walk takes its first steps: T itself where its blocks are 16
// bytes.
//
// What makes the loads safe. Every load of a string goes through T::load(p),
// which loads the naturally aligned block of T::kWidth bytes that holds *p.
// Each caller passes a p the caller of the routine guarantees readable:
// without a bound, one of the same string's bytes up to and including its
// NUL; with one, a byte within the count, at or before the pair that ends
// the walk. The block then lies in a page that byte lies in, so the load
// cannot fault where the byte loop would not. Its other bytes, before the
// string or past its end, are loaded and ignored: no lane outside the walk
// reaches a result or a branch. Each load below names its byte.
//
// Everything here has internal linkage: each file that includes it is
// compiled for its own instruction set, and no copy of a function compiled
// for AVX2 may stand in for one that a CPU without it runs.
#ifndef ANYFORM_CTYPE_VECTOR_HPP
#define ANYFORM_CTYPE_VECTOR_HPP

#include <cstddef>
#include <cstdint>

#include "ctype_paths.hpp"

namespace anyform {
// NOLINTNEXTLINE(cert-dcl59-cpp): internal linkage, so each instruction set keeps its own copy
namespace {

// A set of a vector's lanes, as the traits' mask gives it: T::kLaneBits bits
// a lane, lane i's from bit i * T::kLaneBits, all of them set or all clear.
// x86's byte movemask gives one bit a lane; AArch64 has none, and the
// narrowing shift that stands in for it gives four.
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

// The lowest lane of a set that is not empty.
template <class T>
constexpr unsigned lowest(Lanes<T> lanes) {
    if constexpr (sizeof(Lanes<T>) > sizeof(unsigned)) {
        return static_cast<unsigned>(__builtin_ctzll(lanes)) / T::kLaneBits;
    } else {
        return static_cast<unsigned>(__builtin_ctz(lanes)) / T::kLaneBits;
    }
}

// The lanes where the walk stops, given where x and y count as the same:
// where they differ, and when a NUL stops it, where x is NUL (where x and y
// are the same, y is NUL there too).
template <class T, Mode M>
[[gnu::always_inline]] inline Lanes<T> stop_lanes(typename T::Vec x, typename T::Vec same) {
    if constexpr (M.stop_at_nul) return T::mask(T::eq(T::min(x, same), T::zero()));
    return ~T::mask(same);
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

// The same, out of line, where the traits ask for it: it is rare, and the
// steps that inline the rest then stay small.
template <class T, Mode M>
[[gnu::noinline, gnu::cold]] Lanes<T> latin1_stops_cold(typename T::Vec x, typename T::Vec y,
                                                        typename T::Vec same, Lanes<T> keep) {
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

// The stops among keep, the lanes where the walk ends, of the blocks x and
// y. When folding, where x is an ASCII letter both sides take bit 5, its
// small form, before they are compared; a pair of accented letters is 0x20
// apart, as it is in the fold table.
template <class T, Mode M>
[[gnu::always_inline]] inline Lanes<T> stops(typename T::Vec x, typename T::Vec y, Lanes<T> keep) {
    using Vec = typename T::Vec;
    if constexpr (!M.fold) {
        return stop_lanes<T, M>(x, T::eq(x, y)) & keep;
    } else {
        const Vec bit5 = case_bit<T>(x);
        const Vec same = T::eq(T::bit_or(x, bit5), T::bit_or(y, bit5));
        const Lanes<T> found = stop_lanes<T, M>(x, same) & keep;
        // Accented pairs are rare: they are looked for only when the first
        // stop may be one, its bytes 0x20 apart and above 0x7F. The lanes
        // past it may lie past a string's end, and nothing may depend on them.
        if (found == 0) return 0;
        const Vec candidate = T::bit_and(T::eq(T::bit_xor(x, y), T::splat(0x20)), x);
        if ((T::top(candidate) & lane<T>(lowest<T>(found))) == 0) return found;
        if constexpr (T::kRareOutOfLine) return latin1_stops_cold<T, M>(x, y, same, keep);
        return latin1_stops<T, M>(x, y, same, keep);
    }
}

// With a bound, the step that holds the last pair the count reaches,
// counted in bytes from the first blocks, and that pair's lane there.
template <class T>
std::size_t last_step(std::size_t count, unsigned lead_in) {
    return (count - 1 + lead_in) / T::kWidth * T::kWidth;
}
template <class T>
Lanes<T> last_lanes(std::size_t count, unsigned lead_in) {
    return lanes_through<T>(static_cast<unsigned>((count - 1 + lead_in) % T::kWidth));
}

// v, kept in a register where the traits can say so: on x86, GCC 12 would
// fold a block's load into each instruction that uses it, and a step that
// uses the block twice would read it twice.
template <class T>
[[gnu::always_inline]] inline typename T::Vec held(typename T::Vec v) {
    if constexpr (requires { T::held(v); }) {
        return T::held(v);
    } else {
        return v;
    }
}

// The start of the aligned block that holds *p. The walks step from such
// starts a whole block at a time, and the compiler, which sees the rounding
// here, then needs no rounding of its own at each load.
template <class T>
[[gnu::always_inline]] inline const unsigned char* block_of(const unsigned char* p) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the block is found by rounding the address
    return reinterpret_cast<const unsigned char*>(reinterpret_cast<std::uintptr_t>(p) &
                                                  ~(T::kWidth - 1));
}

// The difference of the pair x, y, both bytes folded when the mode folds.
template <Mode M>
[[gnu::always_inline]] inline int pair_difference(unsigned char x, unsigned char y,
                                                  const unsigned char* fold) {
    return M.fold ? fold[x] - fold[y] : x - y;
}

// The routine's result when the walk ends at pair i; a bounded walk ends at
// i == count when count pairs matched.
template <Mode M>
[[gnu::always_inline]] inline int result_at(const unsigned char* a, const unsigned char* b,
                                            std::size_t count, const unsigned char* fold,
                                            std::size_t i) {
    if (M.bounded && i == count) return 0;
    return pair_difference<M>(a[i], b[i], fold);
}

// The walk of two strings that lie as deep into their blocks, from the step
// `from` bytes past the start of their first blocks, a whole number of
// blocks: they step together, and the difference of the pair where they
// stop is read from the blocks, so that neither string's start need be kept.
// Every pair before that step matched and held no NUL, and with a bound the
// count reaches past it.
template <class T, Mode M>
[[gnu::noinline]] int walk_together(const unsigned char* a, const unsigned char* b,
                                    std::size_t count, const unsigned char* fold,
                                    std::size_t from) {
    const auto lead_in = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(a) % T::kWidth);
    const unsigned char* const a_block = block_of<T>(a);
    const unsigned char* const b_block = block_of<T>(b);
    // The last step is the first here or a later one, as the count reaches
    // past the steps before: so `left` below does not wrap, and the loop
    // meets it at 0.
    const std::size_t last = M.bounded ? last_step<T>(count, lead_in) : 0;
    const Lanes<T> tail = M.bounded ? last_lanes<T>(count, lead_in) : 0;
    if (from % T::kWidth != 0) __builtin_unreachable();  // which the compiler cannot see
    std::size_t step = from;
    std::size_t left = M.bounded ? last - step : 0;  // from this turn's first step to the last
    // a_block + step and b_block + step are the first bytes of the step's
    // blocks, pair step - lead_in of both strings: every pair before it
    // matched and held no NUL, and with a bound the count reaches it.
    // a's block is used twice in a step, and is held in a register: GCC 12
    // read it twice, three loads a step where two do, and mystrcmp at 4096
    // bytes took 1.40-1.47 of glibc's time on AVX2 that way, 1.23-1.26 so.
    const auto step_stops = [&](Lanes<T> keep) __attribute__((always_inline)) {
        return stops<T, M>(held<T>(T::load(a_block + step)), T::load(b_block + step), keep);
    };
    const auto next_step_stops = [&]() __attribute__((always_inline)) {
        const Lanes<T> found = step_stops(kAll<T>);
        step += T::kWidth;
        return found;
    };
    const auto difference_at = [&](std::size_t i) __attribute__((always_inline)) {
        return pair_difference<M>(a_block[i], b_block[i], fold);
    };
    // Four steps a turn, so that the loop's own branch is taken a quarter as
    // often. With a bound, the turns end while fewer than four steps remain
    // before the last, and those follow one at a time.
    for (;; left -= 4 * T::kWidth) {
        if (M.bounded && left < 4 * T::kWidth) break;
        if (const Lanes<T> found = next_step_stops())
            return difference_at(step - T::kWidth + lowest<T>(found));
        if (const Lanes<T> found = next_step_stops())
            return difference_at(step - T::kWidth + lowest<T>(found));
        if (const Lanes<T> found = next_step_stops())
            return difference_at(step - T::kWidth + lowest<T>(found));
        if (const Lanes<T> found = next_step_stops())
            return difference_at(step - T::kWidth + lowest<T>(found));
    }
    for (; left != 0; left -= T::kWidth) {
        if (const Lanes<T> found = next_step_stops())
            return difference_at(step - T::kWidth + lowest<T>(found));
    }
    step = last;
    const Lanes<T> found = step_stops(tail);
    return found != 0 ? difference_at(last + lowest<T>(found)) : 0;
}

// Two strings that lie at different depths into their blocks. The walk
// steps through the aligned blocks of the lead, the string that lies fewer
// bytes into its block; the other string's bytes are shifted into place from
// its own aligned blocks, the first of which then holds its first byte.
// Which string leads does not change where the walk ends.
template <class T>
struct Shifted {
    const unsigned char* lead;
    const unsigned char* other;
    unsigned lead_in;   // how far into its block each string starts
    unsigned other_in;  // lead_in < other_in
    const unsigned char* lead_block;
    const unsigned char* other_block;

    Shifted(const unsigned char* a, const unsigned char* b) {
        const auto depth = [](const unsigned char* p) {
            return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) % T::kWidth);
        };
        lead = depth(a) > depth(b) ? b : a;
        other = lead == a ? b : a;
        lead_in = depth(lead);
        other_in = depth(other);
        lead_block = block_of<T>(lead);
        other_block = block_of<T>(other);
    }

    // The index of a step's first stop, in pairs from the strings' start.
    std::size_t first_stop(std::size_t step, Lanes<T> found) const {
        return step + lowest<T>(found) - lead_in;
    }
};

// The shifted walk of strings that end at a NUL: the index of the pair that
// ends it. The other string goes on into its next block if this one holds no
// NUL of it; if it does, the walk ends in this step, before the lanes the
// next block would fill.
template <class T, Mode M, bool Upper>
[[gnu::always_inline]] inline std::size_t shifted_to_nul(const Shifted<T>& s) {
    using Vec = typename T::Vec;
    constexpr std::size_t kWidth = T::kWidth;
    const typename T::Shift by = T::shift_by(s.other_in - s.lead_in);
    std::size_t step = 0;
    Vec current = T::load(s.other);  // its first byte
    Lanes<T> nul = T::mask(T::eq(current, T::zero())) & lanes_from<T>(s.other_in);
    // A step compares the lead's block that holds lead_byte. The other's
    // next block starts with its byte step + kWidth - other_in, which follows
    // a block of its bytes without a NUL.
    const auto step_stops = [&](Vec x, Lanes<T> keep) __attribute__((always_inline)) {
        const Vec next = nul != 0 ? T::zero() : T::load(s.other_block + step + kWidth);
        const Lanes<T> found = stops<T, M>(x, T::template window<Upper>(current, next, by), keep);
        current = next;
        nul = T::mask(T::eq(current, T::zero()));
        return found;
    };
    if (const Lanes<T> found = step_stops(T::load(s.lead), lanes_from<T>(s.lead_in))) {
        return s.first_stop(step, found);
    }
    // Four steps a turn, so that the loop's own branch is taken a quarter as
    // often. Each later step opens with the lead's byte step - lead_in, and
    // every pair before it matched and held no NUL.
    for (;;) {
        step += kWidth;
        if (const Lanes<T> found = step_stops(T::load(s.lead_block + step), kAll<T>)) {
            return s.first_stop(step, found);
        }
        step += kWidth;
        if (const Lanes<T> found = step_stops(T::load(s.lead_block + step), kAll<T>)) {
            return s.first_stop(step, found);
        }
        step += kWidth;
        if (const Lanes<T> found = step_stops(T::load(s.lead_block + step), kAll<T>)) {
            return s.first_stop(step, found);
        }
        step += kWidth;
        if (const Lanes<T> found = step_stops(T::load(s.lead_block + step), kAll<T>)) {
            return s.first_stop(step, found);
        }
    }
}

// The shifted walk with a bound: the index of the pair that ends it, or
// count when count pairs match. The other string's next block is loaded
// only once the lanes before the ones it fills have matched and the count
// reaches it. Each of its blocks is turned once, a window of the block and
// itself: its bytes from the shift on then lie below `near`, where they meet
// one step's lanes, and its bytes below the shift from `near` on, where they
// meet the lanes of the step before.
template <class T, Mode M, bool Upper>
// NOLINTNEXTLINE(readability-function-cognitive-complexity): a tuned walk, its loop unrolled
[[gnu::always_inline]] inline std::size_t shifted_to_count(const Shifted<T>& s, std::size_t count) {
    using Vec = typename T::Vec;
    constexpr std::size_t kWidth = T::kWidth;
    const typename T::Shift by = T::shift_by(s.other_in - s.lead_in);
    const Lanes<T> near = lanes_below<T>(static_cast<unsigned>(kWidth) - (s.other_in - s.lead_in));
    const auto turn = [&](Vec block) __attribute__((always_inline)) {
        return T::template window<Upper>(block, block, by);
    };
    std::size_t step = 0;
    Lanes<T> keep = lanes_from<T>(s.lead_in);  // the lanes of this step that are the lead's
    Vec turned = turn(T::load(s.other));       // its first byte
    // A step compares the lead's block that holds lead_byte, a byte the
    // count reaches. The other's next block starts with its byte step +
    // kWidth - other_in, in the step's lanes from `near` on: it is loaded
    // only after the pairs before it matched, and only where the count
    // reaches it.
    const auto step_stops = [&](Vec x, Lanes<T> keep) __attribute__((always_inline)) {
        if (const Lanes<T> found = stops<T, M>(x, turned, keep & near)) return found;
        turned = turn(T::load(s.other_block + step + kWidth));
        return stops<T, M>(x, turned, keep & ~near);
    };
    const std::size_t last = last_step<T>(count, s.lead_in);
    if (last != 0) {
        if (const Lanes<T> found = step_stops(T::load(s.lead), keep))
            return s.first_stop(step, found);
        keep = kAll<T>;
        // Two steps a turn, so that the loop's own branch is taken half as
        // often; the bound is the distance from the turn's first step to the
        // last, as in the aligned walk. last is kWidth or more here, so
        // `left` does not wrap. Each step opens with the lead's byte step -
        // lead_in, before the last step.
        for (std::size_t left = last - kWidth;; left -= 2 * kWidth) {
            // The barrier keeps one offset for both strings' loads: GCC 12
            // would give each its own, and mystrncmp's AVX2 walk at 4096
            // bytes, offsets 3 and 10, takes 2,697 instructions with it and
            // 3,210 without. The mask says again what the barrier hides,
            // that step stays a whole number of blocks, and spares the loads
            // a rounding of their own.
            asm("" : "+r"(step));
            step &= ~(kWidth - 1);
            step += kWidth;
            if (left == 0) break;
            if (const Lanes<T> found = step_stops(T::load(s.lead_block + step), kAll<T>)) {
                return s.first_stop(step, found);
            }
            step += kWidth;
            if (left == kWidth) break;
            if (const Lanes<T> found = step_stops(T::load(s.lead_block + step), kAll<T>)) {
                return s.first_stop(step, found);
            }
        }
    }
    // The last step opens with the lead's byte step - lead_in, or with its
    // first byte when it is also the first.
    keep &= last_lanes<T>(count, s.lead_in);
    const Vec x = T::load(last == 0 ? s.lead : s.lead_block + step);
    if (const Lanes<T> found = stops<T, M>(x, turned, keep & near))
        return s.first_stop(step, found);
    if ((keep & ~near) == 0) return count;
    const Lanes<T> found =
        stops<T, M>(x, turn(T::load(s.other_block + step + kWidth)), keep & ~near);
    return found != 0 ? s.first_stop(step, found) : count;
}

template <class T, Mode M>
[[gnu::noinline]] int walk_shifted(const unsigned char* a, const unsigned char* b,
                                   std::size_t count, const unsigned char* fold) {
    // The traits split the shifts in two, each with a loop of its own, so
    // that the loops make no choice of their own.
    const Shifted<T> s(a, b);
    const bool upper = T::upper(s.other_in - s.lead_in);
    std::size_t i = 0;
    if constexpr (M.bounded) {
        i = upper ? shifted_to_count<T, M, true>(s, count)
                  : shifted_to_count<T, M, false>(s, count);
    } else {
        i = upper ? shifted_to_nul<T, M, true>(s) : shifted_to_nul<T, M, false>(s);
    }
    return result_at<M>(a, b, count, fold, i);
}

// The lanes of a step below `limit`, counted from the step's first: with a
// bound, the lanes the count reaches. limit is at least 1.
template <class U>
[[gnu::always_inline]] inline Lanes<U> lanes_within(std::size_t limit) {
    return limit >= U::kWidth ? kAll<U> : lanes_below<U>(static_cast<unsigned>(limit));
}

// The walk of two strings that both start a block of T.
template <class T, Mode M>
[[gnu::noinline]] int walk_aligned(const unsigned char* a, const unsigned char* b,
                                   std::size_t count, const unsigned char* fold) {
    Lanes<T> found =
        stops<T, M>(T::load(a), T::load(b), M.bounded ? lanes_within<T>(count) : kAll<T>);
    if (found != 0) return pair_difference<M>(a[lowest<T>(found)], b[lowest<T>(found)], fold);
    if (M.bounded && count <= T::kWidth) return 0;
    if (!M.bounded || count > 2 * T::kWidth) {
        return walk_together<T, M>(a, b, count, fold, T::kWidth);
    }
    // The second blocks open with pair T::kWidth, which the count reaches.
    found = stops<T, M>(T::load(a + T::kWidth), T::load(b + T::kWidth),
                        lanes_within<T>(count - T::kWidth));
    if (found == 0) return 0;
    const std::size_t i = T::kWidth + lowest<T>(found);
    return pair_difference<M>(a[i], b[i], fold);
}

// The size of a cache line, at whose start aligned buffers lie.
constexpr std::size_t kLine = 64;

// The walk of two strings as deep into their 16-byte blocks, from the second
// of them on: every pair of the first matched and held no NUL, and with a
// bound `limit`, the count plus the strings' depth into those blocks, reaches
// past it.
template <class T, Mode M>
[[gnu::noinline]] int walk_second(const unsigned char* a, const unsigned char* b, std::size_t count,
                                  const unsigned char* fold, std::size_t limit) {
    using H = typename T::Half;
    constexpr std::size_t kHalf = H::kWidth;
    const unsigned char* const a_second = block_of<H>(a) + kHalf;
    const unsigned char* const b_second = block_of<H>(b) + kHalf;
    const Lanes<H> keep = M.bounded ? lanes_within<H>(limit - kHalf) : kAll<H>;
    const Lanes<H> found = stops<H, M>(H::load(a_second), H::load(b_second), keep);
    if (found != 0) {
        return pair_difference<M>(a_second[lowest<H>(found)], b_second[lowest<H>(found)], fold);
    }
    if (M.bounded && limit <= 2 * kHalf) return 0;
    if constexpr (T::kWidth > kHalf) {
        const auto apart =
            reinterpret_cast<std::uintptr_t>(a) ^ reinterpret_cast<std::uintptr_t>(b);
        if (apart % T::kWidth == 0) {
            // As deep into T's blocks, the two 16-byte blocks were T's first
            // block, or its second half and the first half of the next; the
            // walk goes on in T's blocks from the second, which most strings
            // that go on end in.
            const unsigned char* const a_next = block_of<T>(a) + T::kWidth;
            const unsigned char* const b_next = block_of<T>(b) + T::kWidth;
            // limit, counted from T's first block instead.
            const std::size_t reach = limit + reinterpret_cast<std::uintptr_t>(a) % T::kWidth -
                                      reinterpret_cast<std::uintptr_t>(a) % kHalf;
            const Lanes<T> next_keep = M.bounded ? lanes_within<T>(reach - T::kWidth) : kAll<T>;
            const Lanes<T> next = stops<T, M>(T::load(a_next), T::load(b_next), next_keep);
            if (next != 0) {
                return pair_difference<M>(a_next[lowest<T>(next)], b_next[lowest<T>(next)], fold);
            }
            if (M.bounded && reach <= 2 * T::kWidth) return 0;
            return walk_together<T, M>(a, b, count, fold, 2 * T::kWidth);
        }
    }
    // Otherwise, as heap strings are half of T's block apart as often as
    // not, the walk goes on in 16-byte blocks, which need no shifting.
    return walk_together<H, M>(a, b, count, fold, 2 * kHalf);
}

// The walk of ctype_paths.hpp on the vectors of T. Two strings that lie as
// deep into their 16-byte blocks, as heap strings always do, whatever their
// depth into T's, take their first step in such a block: most comparisons end
// there, and the choice of how to go on waits until then. Strings at other
// depths take the shifted walk in T's blocks.
template <class T, Mode M>
int walk(const unsigned char* a, const unsigned char* b, std::size_t count,
         const unsigned char* fold) {
    static_assert(M.stop_at_nul || M.bounded, "a walk ends at a NUL or after a count");
    using H = typename T::Half;
    const auto apart = reinterpret_cast<std::uintptr_t>(a) ^ reinterpret_cast<std::uintptr_t>(b);
    if (apart % H::kWidth != 0) return walk_shifted<T, M>(a, b, count, fold);
    if constexpr (T::kWidth > H::kWidth) {
        // Strings that both start a cache line, as aligned buffers do, take
        // T's blocks from the first. Heap strings both do one time in
        // sixteen, and that choice seldom misleads the branch they take.
        const auto either =
            reinterpret_cast<std::uintptr_t>(a) | reinterpret_cast<std::uintptr_t>(b);
        if (either % kLine == 0) return walk_aligned<T, M>(a, b, count, fold);
    }
    const auto lead_in = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(a) % H::kWidth);
    // With a bound, the lanes the count reaches, counted from the first
    // block's first lane. The first block's loads name the strings' first
    // bytes, and its lanes from lead_in up are pairs 0 on.
    const std::size_t limit = count + lead_in;
    Lanes<H> keep = lanes_from<H>(lead_in);
    if (M.bounded) keep &= lanes_within<H>(limit);
    const Lanes<H> found = stops<H, M>(H::load(a), H::load(b), keep);
    if (found != 0) {
        const unsigned i = lowest<H>(found) - lead_in;
        return pair_difference<M>(a[i], b[i], fold);
    }
    if (M.bounded && limit <= H::kWidth) return 0;
    return walk_second<T, M>(a, b, count, fold, limit);
}

}  // namespace
}  // namespace anyform

// Defines NAME<M>, which ctype_paths.hpp declares, as the walk on the
// traits T, for each routine's mode. A file of traits ends with it, inside
// namespace anyform. NAME is a function's name, which takes no parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ANYFORM_WALKS_ON(NAME, T)                                                            \
    template <Mode M>                                                                        \
    int NAME(const unsigned char* a, const unsigned char* b, std::size_t count,              \
             const unsigned char* fold) {                                                    \
        return walk<T, M>(a, b, count, fold);                                                \
    }                                                                                        \
    template int NAME<kStrcmp>(const unsigned char*, const unsigned char*, std::size_t,      \
                               const unsigned char*);                                        \
    template int NAME<kStrncmp>(const unsigned char*, const unsigned char*, std::size_t,     \
                                const unsigned char*);                                       \
    template int NAME<kStrcasecmp>(const unsigned char*, const unsigned char*, std::size_t,  \
                                   const unsigned char*);                                    \
    template int NAME<kStrncasecmp>(const unsigned char*, const unsigned char*, std::size_t, \
                                    const unsigned char*);
// NOLINTEND(bugprone-macro-parentheses)

#endif
