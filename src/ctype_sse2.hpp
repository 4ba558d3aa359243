// The comparisons' vector traits for 16-byte blocks, on SSE2. ctype_sse2.cpp
// walks with them, and the AVX2 walk takes its first steps with them too,
// compiled there for AVX2: everything here has internal linkage.
#ifndef ANYFORM_CTYPE_SSE2_HPP
#define ANYFORM_CTYPE_SSE2_HPP

#include <emmintrin.h>

#include "ctype_vector.hpp"

namespace anyform {
// NOLINTNEXTLINE(cert-dcl59-cpp): internal linkage, so each instruction set keeps its own copy
namespace {

struct Sse2 {
    using Vec = __m128i;
    using Half = Sse2;  // its own first steps are 16 bytes already
    static constexpr std::size_t kWidth = 16;
    using Lanes = std::uint32_t;  // a bit a lane, from the byte movemask
    static constexpr unsigned kLaneBits = 1;
    // Whether the rare refinement of accented letters is out of line:
    // x86-64 GCC compiles the steps best with it inline.
    static constexpr bool kRareOutOfLine = false;

    // The aligned block that holds *safe, a byte the caller of the routine
    // guarantees readable (ctype_vector.hpp says which).
    static Vec load(const unsigned char* safe) {
        const std::uintptr_t block = reinterpret_cast<std::uintptr_t>(safe) & ~(kWidth - 1);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the block is found by rounding the address
        Vec v = _mm_load_si128(reinterpret_cast<const Vec*>(block));
        return v;
    }
    // A block kept in a register for the aligned walk's steps, which use
    // it twice. The barrier stops GCC 12 from folding the load into each
    // instruction that uses it, which would read the block twice a step.
    static Vec held(Vec v) {
        asm("" : "+x"(v));
        return v;
    }
    static Vec zero() { return _mm_setzero_si128(); }
    static Vec splat(unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); }
    static Vec eq(Vec x, Vec y) { return _mm_cmpeq_epi8(x, y); }
    static Vec min(Vec x, Vec y) { return _mm_min_epu8(x, y); }
    static Vec add(Vec x, Vec y) { return _mm_add_epi8(x, y); }
    static Vec less(Vec x, Vec y) { return _mm_cmpgt_epi8(y, x); }  // signed
    static Vec bit_and(Vec x, Vec y) { return _mm_and_si128(x, y); }
    static Vec bit_andnot(Vec x, Vec y) { return _mm_andnot_si128(x, y); }  // ~x & y
    static Vec bit_or(Vec x, Vec y) { return _mm_or_si128(x, y); }
    static Vec bit_xor(Vec x, Vec y) { return _mm_xor_si128(x, y); }
    // The lanes of v, from the top bit of every byte. The barrier keeps a
    // compiler from testing the vector itself where the mask is tested: that
    // would branch on lanes past the end of the walk as well. Without it
    // clang 14 tests with vptest, and memcheck finds conditional jumps on
    // bytes past an allocation in the heap-string sweep.
    static Lanes mask(Vec v) {
        auto lanes = static_cast<Lanes>(_mm_movemask_epi8(v));
        asm("" : "+r"(lanes));
        return lanes;
    }
    // The lanes whose byte has its top bit set, for any bytes: what mask
    // gives.
    static Lanes top(Vec v) { return mask(v); }

    // Bytes s to s + 15 of lo:hi, for a shift s that stays for a whole walk,
    // from 64-bit shifts: SSE2 shifts bytes only by a constant, and 64-bit
    // lanes by a count held in a register.
    struct Shift {
        Vec right, left;  // in bits, within each 64-bit lane
    };
    static bool upper(unsigned s) { return s >= 8; }  // the window starts in lo's upper half
    static Shift shift_by(unsigned s) {
        const int bits = static_cast<int>(s % 8 * 8);
        return {_mm_cvtsi32_si128(bits), _mm_cvtsi32_si128(64 - bits)};
    }
    template <bool Upper>
    static Vec window(Vec lo, Vec hi, const Shift& by) {
        const Vec middle =
            _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(lo), _mm_castsi128_pd(hi), 1));
        const Vec from = Upper ? middle : lo;
        const Vec then = Upper ? hi : middle;
        return _mm_or_si128(_mm_srl_epi64(from, by.right), _mm_sll_epi64(then, by.left));
    }
};

}  // namespace
}  // namespace anyform

#endif
