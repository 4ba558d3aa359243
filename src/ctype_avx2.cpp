// The comparisons on AVX2, 32 bytes a step. This file alone is compiled for
// AVX2, and the routines take it only on CPUs that have it. Its
// loads keep the page rule (ctype_page_walk.hpp).
#include <immintrin.h>

#include "ctype_page_walk.hpp"
#include "ctype_paths.hpp"
#include "ctype_rules.hpp"

namespace anyform::avx2 {
namespace {

struct Avx2 {
    using Vec = __m256i;
    static constexpr std::size_t kWidth = 32;
    using Lanes = std::uint32_t;  // a bit a lane, from the byte movemask
    static constexpr unsigned kLaneBits = 1;

    static Vec load_block(const unsigned char* p) {
        return _mm256_load_si256(reinterpret_cast<const Vec*>(p));
    }
    static Vec load_any(const unsigned char* p) {
        return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p));
    }
    // The barrier stops GCC 12 from folding the load into each instruction
    // that uses it, which would read the block twice a step.
    static Vec held(Vec v) {
        asm("" : "+x"(v));
        return v;
    }
    static Vec zero() { return _mm256_setzero_si256(); }
    static Vec splat(unsigned char c) { return _mm256_set1_epi8(static_cast<char>(c)); }
    static Vec eq(Vec x, Vec y) { return _mm256_cmpeq_epi8(x, y); }
    static Vec min(Vec x, Vec y) { return _mm256_min_epu8(x, y); }
    static Vec bit_and(Vec x, Vec y) { return _mm256_and_si256(x, y); }
    static Vec bit_andnot(Vec x, Vec y) { return _mm256_andnot_si256(x, y); }  // ~x & y
    static Vec bit_or(Vec x, Vec y) { return _mm256_or_si256(x, y); }
    static Vec bit_xor(Vec x, Vec y) { return _mm256_xor_si256(x, y); }
    // a to z, in either case, are moved to the bottom of the signed range,
    // -128 to -103, and compared.
    static Vec case_bit(Vec x) {
        const Vec moved = _mm256_add_epi8(bit_or(x, splat(0x20)), splat(0x80 - 'a'));
        return bit_and(_mm256_cmpgt_epi8(splat(0x80 - 'a' + 'z' + 1), moved), splat(0x20));
    }
    // Without the barrier clang 14 tests the vector with vptest where the
    // mask is tested, which branches on the lanes past a string's end too.
    static Lanes mask(Vec v) {
        auto lanes = static_cast<Lanes>(_mm256_movemask_epi8(v));
        asm("" : "+r"(lanes));
        return lanes;
    }
};

template <Mode M>
int walk(const unsigned char* a, const unsigned char* b, std::size_t count) {
    return page_walk<Avx2, M>(a, b, count);
}

}  // namespace

int mystrcmp(const char* lhs, const char* rhs) { return strcmp_by<walk<kStrcmp>>(lhs, rhs); }
int mystrncmp(const char* lhs, const char* rhs, int count) {
    return strncmp_by<walk<kStrncmp>>(lhs, rhs, count);
}
int mystrcasecmp(const char* lhs, const char* rhs) {
    return strcasecmp_by<walk<kStrcasecmp>>(lhs, rhs);
}
int mystrncasecmp(const char* lhs, const char* rhs, int count) {
    return strncasecmp_by<walk<kStrncasecmp>, mystrcasecmp>(lhs, rhs, count);
}

}  // namespace anyform::avx2
