// The comparisons' walk over whole vectors, written once for every width. A
// traits class T gives the vector type Vec, its width in bytes and a handful
// of operations; ctype_sse2.cpp and ctype_avx2.cpp hold the two there are.
//
// Everything here has internal linkage: each file that includes it is
// compiled for its own instruction set, and no copy of a function compiled
// for AVX2 may stand in for one that a CPU without it runs.
#ifndef ANYFORM_CTYPE_VECTOR_HPP
#define ANYFORM_CTYPE_VECTOR_HPP

#include <cstddef>
#include <cstdint>

namespace anyform {
// NOLINTNEXTLINE(cert-dcl59-cpp): internal linkage, so each instruction set keeps its own copy
namespace {

// A set of a vector's lanes, bit i for lane i.
using Lanes = std::uint32_t;

template <class T>
constexpr Lanes kAll = T::kWidth == 32 ? ~Lanes{0} : (Lanes{1} << T::kWidth) - 1;

// The lanes from n up, through n, and below n, of a vector of T; n < T::kWidth.
template <class T>
constexpr Lanes lanes_from(unsigned n) {
    return kAll<T> & (~Lanes{0} << n);
}
template <class T>
constexpr Lanes lanes_through(unsigned n) {
    return kAll<T> >> (T::kWidth - 1 - n);
}
constexpr Lanes lanes_below(unsigned n) { return (Lanes{1} << n) - 1; }

constexpr unsigned lowest(Lanes lanes) { return static_cast<unsigned>(__builtin_ctz(lanes)); }

// The lanes where a walk ends, given where x and y count as the same: where
// they differ, and with StopAtNul where x is NUL (where x and y are the same,
// y is NUL there too).
template <class T, bool StopAtNul>
[[gnu::always_inline]] inline Lanes ends(typename T::Vec x, typename T::Vec same) {
    if constexpr (StopAtNul) return T::mask(T::eq(T::min(x, same), T::zero()));
    return ~T::mask(same);
}

// The lanes among keep where a case-insensitive walk ends, now that an
// accented pair may stand first among the stops the ASCII letters left.
// Such a pair is 0x20 apart, and its byte with bit 5 clear is one of the
// capitals Ä Ö Ü É È Í Ì Ó Ò Ú Ù: C4 D6 DC C9 C8 CD CC D3 D2 DA D9, of which
// È É, Ì Í and Ò Ó differ only in bit 0.
template <class T, bool StopAtNul>
[[gnu::always_inline]] inline Lanes latin1_stops(typename T::Vec x, typename T::Vec y,
                                                 typename T::Vec same, Lanes keep) {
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
    return ends<T, StopAtNul>(x, T::bit_or(same, T::bit_and(partner, accented))) & keep;
}

// The lanes among keep where the walk ends. With Fold, where x is an ASCII
// letter both sides take bit 5, its small form, before they are compared;
// a pair of accented letters is 0x20 apart, as it is in the fold table.
template <class T, bool Fold, bool StopAtNul>
[[gnu::always_inline]] inline Lanes stops(typename T::Vec x, typename T::Vec y, Lanes keep) {
    using Vec = typename T::Vec;
    if constexpr (!Fold) {
        return ends<T, StopAtNul>(x, T::eq(x, y)) & keep;
    } else {
        // a to z, moved to the bottom of the signed range: -128 to -103.
        const Vec small = T::bit_or(x, T::splat(0x20));
        const Vec letter =
            T::less(T::add(small, T::splat(0x80 - 'a')), T::splat(0x80 - 'a' + 'z' + 1));
        const Vec bit5 = T::bit_and(letter, T::splat(0x20));
        const Vec same = T::eq(T::bit_or(x, bit5), T::bit_or(y, bit5));
        const Lanes found = ends<T, StopAtNul>(x, same) & keep;
        // Accented pairs are rare: they are looked for only when the first
        // stop may be one, its bytes 0x20 apart and above 0x7F. The lanes
        // past it may lie past a string's end, and nothing may depend on them.
        if (found == 0) return 0;
        const Vec candidate = T::bit_and(T::eq(T::bit_xor(x, y), T::splat(0x20)), x);
        if ((T::mask(candidate) & (Lanes{1} << lowest(found))) == 0) return found;
        return latin1_stops<T, StopAtNul>(x, y, same, keep);
    }
}

// With a bound, the step that holds the last pair the count reaches,
// counted in bytes from the first blocks, and that pair's lane there.
template <class T>
std::size_t last_step(std::size_t count, unsigned lead_in) {
    return (count - 1 + lead_in) / T::kWidth * T::kWidth;
}
template <class T>
Lanes last_lanes(std::size_t count, unsigned lead_in) {
    return lanes_through<T>(static_cast<unsigned>((count - 1 + lead_in) % T::kWidth));
}

// The difference of the pair x, y, both bytes folded when Fold.
template <bool Fold>
[[gnu::always_inline]] inline int pair_difference(unsigned char x, unsigned char y,
                                                  const unsigned char* fold) {
    return Fold ? fold[x] - fold[y] : x - y;
}

// The two walks below load every block the same way, and this is what
// makes it safe: every load is of a naturally aligned block that holds at
// least one byte the caller guarantees readable, so it lies in a page the
// caller's data lies in and cannot fault where the byte loop would not.
// Without a bound that byte is one of the same string's, up to and including
// its NUL; with one, it is within the count, at or before the pair that ends
// the walk. Other bytes of a block, before the string or past its end, are
// loaded and ignored: no lane outside the walk reaches a result or a branch.

// The walk of two strings that lie as deep into their blocks: they step
// together, from the step after the first, and the difference of the pair
// where they stop is read from the blocks, so that neither string's start
// need be kept.
template <class T, bool Fold, bool StopAtNul, bool Bounded>
[[gnu::noinline]] int walk_together(const unsigned char* a, const unsigned char* b,
                                    std::size_t count, const unsigned char* fold) {
    const std::size_t lead_in = reinterpret_cast<std::uintptr_t>(a) % T::kWidth;
    const std::uintptr_t a_block = reinterpret_cast<std::uintptr_t>(a) - lead_in;
    const std::uintptr_t b_block = reinterpret_cast<std::uintptr_t>(b) - lead_in;
    const std::size_t last = Bounded ? last_step<T>(count, static_cast<unsigned>(lead_in)) : 0;
    const Lanes tail = Bounded ? last_lanes<T>(count, static_cast<unsigned>(lead_in)) : 0;
    std::size_t step = T::kWidth;
    std::size_t left = Bounded ? last - step : 0;
    const auto stops_at = [&](Lanes walk) {
        return stops<T, Fold, StopAtNul>(T::load(a_block + step), T::load(b_block + step), walk);
    };
    // Four steps a turn, so that the loop's own branch is taken a quarter as
    // often; with a bound, each may be the last, so that one branch, taken
    // once, ends the loop wherever the count does. The bound is kept as the
    // distance from the turn's first step to the last, which each step then
    // compares with a constant.
    const auto next_stops = [&] {
        const Lanes found = stops_at(kAll<T>);
        step += T::kWidth;
        return found;
    };
    const auto at = [&](std::size_t i) {
        // NOLINTBEGIN(performance-no-int-to-ptr): blocks are found by rounding addresses
        return pair_difference<Fold>(*reinterpret_cast<const unsigned char*>(a_block + i),
                                     *reinterpret_cast<const unsigned char*>(b_block + i), fold);
        // NOLINTEND(performance-no-int-to-ptr)
    };
    for (;; left -= 4 * T::kWidth) {
        if (Bounded && left == 0) break;
        if (const Lanes found = next_stops()) return at(step - T::kWidth + lowest(found));
        if (Bounded && left == T::kWidth) break;
        if (const Lanes found = next_stops()) return at(step - T::kWidth + lowest(found));
        if (Bounded && left == 2 * T::kWidth) break;
        if (const Lanes found = next_stops()) return at(step - T::kWidth + lowest(found));
        if (Bounded && left == 3 * T::kWidth) break;
        if (const Lanes found = next_stops()) return at(step - T::kWidth + lowest(found));
    }
    step = last;
    const Lanes found = stops_at(tail);
    return found != 0 ? at(last + lowest(found)) : 0;
}

// The walk of two strings that lie at different depths into their blocks.
// It steps through the aligned blocks of the lead, the string that lies
// fewer bytes into its block; the other string's bytes are shifted into
// place from its own aligned blocks, the first of which then holds its
// first byte. Which string leads does not change where the walk ends.
template <class T, bool Fold, bool StopAtNul, bool Bounded, bool Upper>
// NOLINTNEXTLINE(readability-function-cognitive-complexity): a tuned walk, its loops unrolled
[[gnu::always_inline]] inline std::size_t stop_shifted(const unsigned char* a,
                                                       const unsigned char* b, std::size_t count) {
    using Vec = typename T::Vec;
    constexpr std::size_t kWidth = T::kWidth;
    const auto address = [](const unsigned char* p) { return reinterpret_cast<std::uintptr_t>(p); };
    const unsigned char* lead = a;
    const unsigned char* other = b;
    if (address(a) % kWidth > address(b) % kWidth) {
        lead = b;
        other = a;
    }
    const auto lead_in = static_cast<unsigned>(address(lead) % kWidth);
    const auto other_in = static_cast<unsigned>(address(other) % kWidth);
    const std::uintptr_t lead_block = address(lead) - lead_in;
    const std::uintptr_t other_block = address(other) - other_in;
    const typename T::Shift by = T::shift_by(other_in - lead_in);
    const auto at = [&](std::size_t step, Lanes found) { return step + lowest(found) - lead_in; };
    std::size_t step = 0;
    Lanes walk = lanes_from<T>(lead_in);  // the lanes of this step that are the lead's
    Vec current = T::load(other_block);

    if constexpr (!Bounded) {
        // The other string goes on into its next block if this one holds no
        // NUL of it; if it does, the walk ends in this step, before the lanes
        // the next block would fill.
        Lanes nul = T::mask(T::eq(current, T::zero())) & lanes_from<T>(other_in);
        const auto stops_at = [&](Lanes walk) {
            const Vec next = nul != 0 ? T::zero() : T::load(other_block + step + kWidth);
            const Vec x = T::load(lead_block + step);
            const Lanes found =
                stops<T, Fold, StopAtNul>(x, T::template window<Upper>(current, next, by), walk);
            current = next;
            nul = T::mask(T::eq(current, T::zero()));
            return found;
        };
        if (const Lanes found = stops_at(walk)) return at(step, found);
        // Two steps a turn, so that the loop's own branch is taken half as often.
        for (;;) {
            step += kWidth;
            if (const Lanes found = stops_at(kAll<T>)) return at(step, found);
            step += kWidth;
            if (const Lanes found = stops_at(kAll<T>)) return at(step, found);
        }
    } else {
        // With a bound, the other string's next block is loaded only once the
        // lanes before the ones it fills have matched and the count reaches it.
        // Each of its blocks is turned once, a window of the block and itself:
        // its bytes from the shift on then lie below `near`, where they meet
        // one step's lanes, and its bytes below the shift from `near` on,
        // where they meet the lanes of the step before.
        const Lanes near = lanes_below(static_cast<unsigned>(kWidth) - (other_in - lead_in));
        const auto turn = [&](Vec block) { return T::template window<Upper>(block, block, by); };
        Vec turned = turn(current);
        const auto stops_at = [&](Lanes walk) {
            const Vec x = T::load(lead_block + step);
            if (const Lanes found = stops<T, Fold, StopAtNul>(x, turned, walk & near)) return found;
            turned = turn(T::load(other_block + step + kWidth));
            return stops<T, Fold, StopAtNul>(x, turned, walk & ~near);
        };
        const std::size_t last = last_step<T>(count, lead_in);
        if (last != 0) {
            if (const Lanes found = stops_at(walk)) return at(step, found);
            walk = kAll<T>;
            // Two steps a turn, so that the loop's own branch is taken half
            // as often; the bound is the distance from the turn's first step
            // to the last, as in the walk above.
            for (std::size_t left = last - kWidth;; left -= 2 * kWidth) {
                asm("" : "+r"(step));  // one offset for both strings' loads, not one each
                step += kWidth;
                if (left == 0) break;
                if (const Lanes found = stops_at(kAll<T>)) return at(step, found);
                step += kWidth;
                if (left == kWidth) break;
                if (const Lanes found = stops_at(kAll<T>)) return at(step, found);
            }
        }
        walk &= last_lanes<T>(count, lead_in);
        const Vec x = T::load(lead_block + step);
        if (const Lanes found = stops<T, Fold, StopAtNul>(x, turned, walk & near)) {
            return at(step, found);
        }
        if ((walk & ~near) == 0) return count;
        const Lanes found =
            stops<T, Fold, StopAtNul>(x, turn(T::load(other_block + step + kWidth)), walk & ~near);
        return found != 0 ? at(step, found) : count;
    }
}

// The difference of the pair where the walk ends, both bytes folded when
// Fold, or 0 when count pairs match: the walk of ctype_paths.hpp.
template <bool Fold, bool Bounded>
[[gnu::always_inline]] inline int difference(const unsigned char* a, const unsigned char* b,
                                             std::size_t count, const unsigned char* fold,
                                             std::size_t i) {
    if (Bounded && i == count) return 0;
    return pair_difference<Fold>(a[i], b[i], fold);
}

template <class T, bool Fold, bool StopAtNul, bool Bounded>
[[gnu::noinline]] int walk_shifted(const unsigned char* a, const unsigned char* b,
                                   std::size_t count, const unsigned char* fold) {
    // The traits split the shifts in two, each with a loop of its own, so
    // that the loops make no choice of their own.
    const auto a_in = reinterpret_cast<std::uintptr_t>(a) % T::kWidth;
    const auto b_in = reinterpret_cast<std::uintptr_t>(b) % T::kWidth;
    const std::size_t i = T::upper(static_cast<unsigned>(a_in > b_in ? a_in - b_in : b_in - a_in))
                              ? stop_shifted<T, Fold, StopAtNul, Bounded, true>(a, b, count)
                              : stop_shifted<T, Fold, StopAtNul, Bounded, false>(a, b, count);
    return difference<Fold, Bounded>(a, b, count, fold, i);
}

template <class T, bool Fold, bool StopAtNul, bool Bounded>
int walk(const unsigned char* a, const unsigned char* b, std::size_t count,
         const unsigned char* fold) {
    static_assert(StopAtNul || Bounded, "a walk ends at a NUL or after a count");
    const auto lead_in = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(a) % T::kWidth);
    if ((reinterpret_cast<std::uintptr_t>(a) ^ reinterpret_cast<std::uintptr_t>(b)) % T::kWidth !=
        0) {
        return walk_shifted<T, Fold, StopAtNul, Bounded>(a, b, count, fold);
    }
    // The first step of two strings as deep into their blocks, on its own,
    // and with a bound that ends in the next, that one too: most short
    // strings end there.
    const std::uintptr_t a_block = reinterpret_cast<std::uintptr_t>(a) - lead_in;
    const std::uintptr_t b_block = reinterpret_cast<std::uintptr_t>(b) - lead_in;
    Lanes walk = lanes_from<T>(lead_in);
    const std::size_t reach = count + lead_in;  // with a bound, the lanes it reaches from the first
    if (Bounded && reach <= T::kWidth) walk &= last_lanes<T>(count, lead_in);
    // The lanes of both steps here stop short of the count, so a stop among
    // them is always a pair to compare.
    Lanes found = stops<T, Fold, StopAtNul>(T::load(a_block), T::load(b_block), walk);
    if (found != 0) return difference<Fold, false>(a, b, count, fold, lowest(found) - lead_in);
    if (Bounded && reach <= T::kWidth) return 0;
    if (!Bounded || reach > 2 * T::kWidth) {
        return walk_together<T, Fold, StopAtNul, Bounded>(a, b, count, fold);
    }
    found = stops<T, Fold, StopAtNul>(T::load(a_block + T::kWidth), T::load(b_block + T::kWidth),
                                      last_lanes<T>(count, lead_in));
    if (found == 0) return 0;
    return difference<Fold, false>(a, b, count, fold, T::kWidth + lowest(found) - lead_in);
}

}  // namespace
}  // namespace anyform

#endif
