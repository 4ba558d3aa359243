// The comparisons' vector walk on SSE2, 16 bytes a step: every x86-64 CPU
// has it. Its traits keep the page rule (ctype_page_walk.hpp).
#include "ctype_paths.hpp"

#ifdef ANYFORM_X86_PATHS

#include <emmintrin.h>

#include "ctype_page_walk.hpp"

namespace anyform {
namespace {

struct Sse2 {
    using Vec = __m128i;
    static constexpr std::size_t kWidth = 16;
    using Lanes = std::uint32_t;  // a bit a lane, from the byte movemask
    static constexpr unsigned kLaneBits = 1;
    // Whether the rare refinement of accented letters is out of line. A
    // call with vectors makes GCC realign the stack in the walk's first
    // function, on every call (bench/README.md), so it is inline there; the
    // walk on from there calls it out of line.
    static constexpr bool kRareOutOfLine = false;

    // The page rule: the aligned block at p, and the 16 bytes at any p.
    static Vec load_block(const unsigned char* p) {
        return _mm_load_si128(reinterpret_cast<const Vec*>(p));
    }
    static Vec load_any(const unsigned char* p) {
        return _mm_loadu_si128(reinterpret_cast<const Vec*>(p));
    }
    // A vector kept in a register for a step that uses it twice. The
    // barrier stops GCC 12 from folding the load into each instruction that
    // uses it, which would read the block twice a step.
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
    // The lanes of v, from the top bit of every byte. Without the barrier
    // clang 14 tests the vector with ptest where the mask is tested, which
    // branches on the lanes past a string's end as well.
    static Lanes mask(Vec v) {
        auto lanes = static_cast<Lanes>(_mm_movemask_epi8(v));
        asm("" : "+r"(lanes));
        return lanes;
    }
    static Lanes top(Vec v) { return mask(v); }
};

}  // namespace

ANYFORM_PATH_ON(sse2, page_walk, Sse2)

}  // namespace anyform

#endif
