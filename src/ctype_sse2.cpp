// The comparisons on SSE2, 16 bytes a step: every x86-64 CPU has it. Its
// loads keep the page rule (ctype_page_walk.hpp).
#include <emmintrin.h>

#include "ctype_page_walk.hpp"
#include "ctype_paths.hpp"
#include "ctype_rules.hpp"

namespace anyform::sse2 {
namespace {

struct Sse2 {
    using Vec = __m128i;
    static constexpr std::size_t kWidth = 16;
    using Lanes = std::uint32_t;  // a bit a lane, from the byte movemask
    static constexpr unsigned kLaneBits = 1;

    static Vec load_block(const unsigned char* p) {
        return _mm_load_si128(reinterpret_cast<const Vec*>(p));
    }
    static Vec load_any(const unsigned char* p) {
        return _mm_loadu_si128(reinterpret_cast<const Vec*>(p));
    }
    // The barrier stops GCC 12 from folding the load into each instruction
    // that uses it, which would read the block twice a step.
    static Vec held(Vec v) {
        asm("" : "+x"(v));
        return v;
    }
    static Vec zero() { return _mm_setzero_si128(); }
    static Vec splat(unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); }
    static Vec eq(Vec x, Vec y) { return _mm_cmpeq_epi8(x, y); }
    static Vec min(Vec x, Vec y) { return _mm_min_epu8(x, y); }
    static Vec bit_and(Vec x, Vec y) { return _mm_and_si128(x, y); }
    static Vec bit_andnot(Vec x, Vec y) { return _mm_andnot_si128(x, y); }  // ~x & y
    static Vec bit_or(Vec x, Vec y) { return _mm_or_si128(x, y); }
    static Vec bit_xor(Vec x, Vec y) { return _mm_xor_si128(x, y); }
    // SSE2 has no byte shuffle to look the letters up: a to z, in either
    // case, are moved to the bottom of the signed range, -128 to -103, and
    // compared.
    static Vec case_bit(Vec x) {
        const Vec moved = _mm_add_epi8(bit_or(x, splat(0x20)), splat(0x80 - 'a'));
        return bit_and(_mm_cmpgt_epi8(splat(0x80 - 'a' + 'z' + 1), moved), splat(0x20));
    }
    // Without the barrier clang 14 tests the vector with ptest where the
    // mask is tested, which branches on the lanes past a string's end too.
    static Lanes mask(Vec v) {
        auto lanes = static_cast<Lanes>(_mm_movemask_epi8(v));
        asm("" : "+r"(lanes));
        return lanes;
    }
};

}  // namespace

int mystrcmp(const char* lhs, const char* rhs) { return strcmp_by<PageWalks<Sse2>>(lhs, rhs); }
int mystrncmp(const char* lhs, const char* rhs, int count) {
    return strncmp_by<PageWalks<Sse2>>(lhs, rhs, count);
}
int mystrcasecmp(const char* lhs, const char* rhs) {
    return strcasecmp_by<PageWalks<Sse2>>(lhs, rhs);
}
int mystrncasecmp(const char* lhs, const char* rhs, int count) {
    return strncasecmp_by<PageWalks<Sse2>, mystrcasecmp>(lhs, rhs, count);
}

}  // namespace anyform::sse2
