// The comparisons on Advanced SIMD, 16 bytes a step: every AArch64 CPU has
// it, so the routines take it with no check of the CPU. Its loads keep the
// granule rule (ctype_granule_walk.hpp), which makes the walk MTE
// compatible.
#include <arm_neon.h>

#include "ctype_granule_walk.hpp"
#include "ctype_paths.hpp"
#include "ctype_rules.hpp"

namespace anyform::neon {
namespace {

struct Neon {
    using Vec = uint8x16_t;
    static constexpr std::size_t kWidth = 16;
    // AArch64 has no byte movemask: a shift right by 4 that narrows each
    // pair of lanes to a byte keeps four bits of each lane.
    using Lanes = std::uint64_t;
    static constexpr unsigned kLaneBits = 4;

    static Vec load_block_of(const unsigned char* p) {
        const std::uintptr_t block = reinterpret_cast<std::uintptr_t>(p) & ~(kWidth - 1);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the block is found by rounding the address
        return vld1q_u8(reinterpret_cast<const unsigned char*>(block));
    }
    static Vec zero() { return vdupq_n_u8(0); }
    static Vec splat(unsigned char c) { return vdupq_n_u8(c); }
    static Vec eq(Vec x, Vec y) { return vceqq_u8(x, y); }
    static Vec min(Vec x, Vec y) { return vminq_u8(x, y); }
    static Vec bit_and(Vec x, Vec y) { return vandq_u8(x, y); }
    static Vec bit_andnot(Vec x, Vec y) { return vbicq_u8(y, x); }  // ~x & y
    static Vec bit_or(Vec x, Vec y) { return vorrq_u8(x, y); }
    static Vec bit_xor(Vec x, Vec y) { return veorq_u8(x, y); }
    // Looked up, for the bytes 0x40 to 0x7F, in a table of 64 that four
    // registers hold; a lookup past the table gives 0.
    [[gnu::always_inline]] static Vec case_bit(Vec x) {
        // clang-format off
        static constexpr unsigned char kCaseBit[64] = {
            /* 0x40 */ 0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
            /* 0x50 */ 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00,
            /* 0x60 */ 0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
            /* 0x70 */ 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00,
        };
        // clang-format on
        return vqtbl4q_u8(vld1q_u8_x4(kCaseBit), vsubq_u8(x, vdupq_n_u8(0x40)));
    }
    // The barrier keeps a compiler from testing the vector itself where the
    // mask is tested: that would branch on lanes past the end of the walk.
    static Lanes mask(Vec v) {
        const uint8x8_t nibbles = vshrn_n_u16(vreinterpretq_u16_u8(v), 4);
        auto lanes = static_cast<Lanes>(vget_lane_u64(vreinterpret_u64_u8(nibbles), 0));
        asm("" : "+r"(lanes));
        return lanes;
    }

    // Bytes s to s + 15 of lo:hi: a table lookup takes any byte of both
    // blocks, so every shift is alike and needs no choice.
    struct Shift {
        Vec index;  // s, s + 1, ..., s + 15
    };
    static Shift shift_by(unsigned s) {
        // clang-format off
        static constexpr unsigned char kIndex[32] = {
            /* 0x00 */ 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
            /* 0x10 */ 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
        };
        // clang-format on
        return {vld1q_u8(kIndex + s)};
    }
    static Vec window(Vec lo, Vec hi, const Shift& by) {
        return vqtbl2q_u8(uint8x16x2_t{{lo, hi}}, by.index);
    }
};

template <Mode M>
int walk(const unsigned char* a, const unsigned char* b, std::size_t count) {
    return granule_walk<Neon, M>(a, b, count);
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

}  // namespace anyform::neon
