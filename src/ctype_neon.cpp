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

// The case bit of 64 bytes from `first` on, from the fold table: 0x20 for a
// letter with a partner, else 0. A lookup past a table's 64 bytes gives 0.
struct alignas(16) CaseBits {
    unsigned char bytes[64];
};
constexpr CaseBits case_bits_from(unsigned first) {
    CaseBits t{};
    for (unsigned i = 0; i < 64; ++i) t.bytes[i] = has_partner(first + i) ? 0x20 : 0;
    return t;
}
// ASCII's letters lie in 0x40 to 0x7F, the accented ones in 0xC0 to 0xFF.
constexpr CaseBits kAsciiBits = case_bits_from(0x40);
constexpr CaseBits kAccentedBits = case_bits_from(0xC0);
constexpr bool letters_within(unsigned first, unsigned end) {
    for (unsigned x = first; x < end; ++x) {
        if (has_partner(x)) return false;
    }
    return true;
}
static_assert(letters_within(0x00, 0x40) && letters_within(0x80, 0xC0),
              "every letter lies in 0x40 to 0x7F or 0xC0 to 0xFF, which the two tables hold");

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
    // The ASCII letters' case bit, looked up for the bytes 0x40 to 0x7F in a
    // table of 64 that four registers hold.
    [[gnu::always_inline]] static Vec case_bit(Vec x) {
        return vqtbl4q_u8(vld1q_u8_x4(kAsciiBits.bytes), vsubq_u8(x, vdupq_n_u8(0x40)));
    }
    // Every letter's, the bytes from 0xC0 on looked up again in a second
    // table: two instructions more than the ASCII letters'.
    [[gnu::always_inline]] static Vec every_case_bit(Vec x) {
        return vqtbx4q_u8(case_bit(x), vld1q_u8_x4(kAccentedBits.bytes),
                          vaddq_u8(x, vdupq_n_u8(0x40)));
    }
    [[gnu::always_inline]] static Vec go_on_every(Vec x, Vec y) {
        const Vec bit = every_case_bit(x);
        const Vec folded = bit_or(x, bit);
        return test(folded, eq(folded, bit_or(y, bit)));
    }
    // The barrier keeps clang 14 from making the test an equality with 0 and
    // a clear, two instructions for one.
    static Vec test(Vec x, Vec y) {
        asm("" : "+w"(y));
        return vtstq_u8(x, y);
    }
    // Whether a byte of x lies beyond ASCII, from the greatest byte.
    static bool beyond_ascii(Vec x) {
        unsigned greatest = 0;
        Vec scratch;
        asm("umaxv %b1, %2.16b\n\tfmov %w0, %s1" : "=r"(greatest), "=&w"(scratch) : "w"(x));
        return (greatest & 0x80) != 0;
    }
    // The least byte, moved out whole: with the intrinsic GCC tests its low
    // byte again.
    static bool all_set(Vec mask) {
        unsigned least = 0;
        Vec scratch;
        asm("uminv %b1, %2.16b\n\tfmov %w0, %s1" : "=r"(least), "=&w"(scratch) : "w"(mask));
        return least != 0;
    }
    // The narrowing in asm, which keeps a compiler from testing the vector
    // itself where the mask is tested, which would branch on lanes past the
    // end of the walk, and from narrowing before it knows the walk stops.
    static Lanes mask(Vec v) {
        Lanes lanes = 0;
        asm("shrn %1.8b, %1.8h, #4\n\tfmov %0, %d1" : "=r"(lanes), "+w"(v));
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

// The walks, for the rules.
struct Walks : AnyStart {
    template <Mode M>
    static int walk(const unsigned char* a, const unsigned char* b, std::size_t count) {
        return granule_walk<Neon, M>(a, b, count);
    }
};

}  // namespace

int mystrcmp(const char* lhs, const char* rhs) { return strcmp_by<Walks>(lhs, rhs); }
int mystrncmp(const char* lhs, const char* rhs, int count) {
    return strncmp_by<Walks>(lhs, rhs, count);
}
int mystrcasecmp(const char* lhs, const char* rhs) { return strcasecmp_by<Walks>(lhs, rhs); }
int mystrncasecmp(const char* lhs, const char* rhs, int count) {
    return strncasecmp_by<Walks, mystrcasecmp>(lhs, rhs, count);
}

}  // namespace anyform::neon
