// The comparisons' vector walk on AVX2, 32 bytes a step. This file alone is
// compiled for AVX2; the routines take it only on CPUs that have it.
#include "ctype_paths.hpp"

#ifdef ANYFORM_X86_PATHS

#include <immintrin.h>

#include "ctype_sse2.hpp"
#include "ctype_vector.hpp"

namespace anyform {
namespace {

struct Avx2 {
    using Vec = __m256i;
    using Half = Sse2;  // the first steps take 16-byte blocks
    static constexpr std::size_t kWidth = 32;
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
        Vec v = _mm256_load_si256(reinterpret_cast<const Vec*>(block));
        return v;
    }
    // A block kept in a register for the aligned walk's steps, which use
    // it twice. The barrier stops GCC 12 from folding the load into each
    // instruction that uses it, which would read the block twice a step.
    static Vec held(Vec v) {
        asm("" : "+x"(v));
        return v;
    }
    static Vec zero() { return _mm256_setzero_si256(); }
    static Vec splat(unsigned char c) { return _mm256_set1_epi8(static_cast<char>(c)); }
    static Vec eq(Vec x, Vec y) { return _mm256_cmpeq_epi8(x, y); }
    static Vec min(Vec x, Vec y) { return _mm256_min_epu8(x, y); }
    static Vec add(Vec x, Vec y) { return _mm256_add_epi8(x, y); }
    static Vec less(Vec x, Vec y) { return _mm256_cmpgt_epi8(y, x); }  // signed
    static Vec bit_and(Vec x, Vec y) { return _mm256_and_si256(x, y); }
    static Vec bit_andnot(Vec x, Vec y) { return _mm256_andnot_si256(x, y); }  // ~x & y
    static Vec bit_or(Vec x, Vec y) { return _mm256_or_si256(x, y); }
    static Vec bit_xor(Vec x, Vec y) { return _mm256_xor_si256(x, y); }
    // The lanes of v, from the top bit of every byte. The barrier keeps a
    // compiler from testing the vector itself where the mask is tested: that
    // would branch on lanes past the end of the walk as well. Without it
    // clang 14 tests with vptest, and memcheck finds conditional jumps on
    // bytes past an allocation in the heap-string sweep.
    static Lanes mask(Vec v) {
        auto lanes = static_cast<Lanes>(_mm256_movemask_epi8(v));
        asm("" : "+r"(lanes));
        return lanes;
    }
    // The lanes whose byte has its top bit set, for any bytes: what mask
    // gives.
    static Lanes top(Vec v) { return mask(v); }

    // Bytes s to s + 31 of lo:hi, for a shift s that stays for a whole walk.
    // AVX2 moves bytes by a variable count only within 128-bit halves, so the
    // two blocks whose halves hold the window are picked first; each half of
    // the window is then shuffled together from the same half of both.
    struct Shift {
        Vec own, next;  // shuffles taking bytes from the first block and the second
    };
    static bool upper(unsigned s) { return s >= 16; }  // the window starts in lo's upper half
    // The shuffles come from one row of indices, read at an offset that
    // slides with the shift, and broadcast to both halves: loads, which cost
    // less than building them on each call. An index with its top bit set
    // takes a zero: the first block's bytes past its half, and the second's
    // before its own.
    static Shift shift_by(unsigned s) {
        // clang-format off
        alignas(16) static constexpr unsigned char kSlide[64] = {
            /* 0x00 */ 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
            /* 0x10 */ 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
            /* 0x20 */ 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
            /* 0x30 */ 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
        };
        // clang-format on
        const auto row = [](const unsigned char* at) {
            return _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
        };
        return {row(kSlide + 16 + s % 16), row(kSlide + s % 16)};
    }
    template <bool Upper>
    static Vec window(Vec lo, Vec hi, const Shift& by) {
        const Vec across = _mm256_permute2x128_si256(lo, hi, 0x21);  // lo's upper half, hi's lower
        const Vec first = Upper ? across : lo;
        const Vec second = Upper ? hi : across;
        return _mm256_or_si256(_mm256_shuffle_epi8(first, by.own),
                               _mm256_shuffle_epi8(second, by.next));
    }
};

}  // namespace

ANYFORM_WALKS_ON(walk_avx2, Avx2)

}  // namespace anyform

#endif
