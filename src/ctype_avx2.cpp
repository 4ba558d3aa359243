// The comparisons on AVX2, 32 bytes a step. This file alone is compiled for
// AVX2, and the routines take it only on CPUs that have it. Its
// loads keep the page rule (ctype_page_walk.hpp).
#include <immintrin.h>

#include "ctype_page_walk.hpp"
#include "ctype_paths.hpp"
#include "ctype_rules.hpp"

namespace anyform::avx2 {
namespace {

// The letters the fold table folds, as three byte shuffles look them up. A
// byte's row is its high nibble and its column its low one; its code is
// columns[column] & rows[row]. Each pair of rows r and r ^ 2 (bit 5 is the
// row's bit 1: a letter and its partner) that holds letters has a bit of
// its own, rows[r]; columns[n] holds the bits of the pairs with a letter in
// column n. Both rows of a pair hold letters in the same columns, so a
// code's low nibble is not 0 exactly for a letter, and to_bit[code] is its
// case bit. NUL has a mark of its own, 0x40, in columns[0] and rows[0],
// which to_bit never sees: vpshufb reads an index's bits 0 to 3 and 7.
struct Nibbles {
    unsigned char columns[16];
    unsigned char rows[16];
    unsigned char to_bit[16];
    unsigned pairs;
};
constexpr unsigned char kNulMark = 0x40;

constexpr Nibbles nibbles() {
    Nibbles t{};
    for (unsigned r = 0; r < 16; ++r) {
        bool letters = false;
        for (unsigned n = 0; n < 16; ++n) letters = letters || has_partner(16 * r + n);
        if (!letters) continue;
        if ((r & 2) != 0 && t.rows[r ^ 2] != 0) {
            t.rows[r] = t.rows[r ^ 2];
        } else {
            t.rows[r] = static_cast<unsigned char>(1U << t.pairs++);
        }
        for (unsigned n = 0; n < 16; ++n) {
            if (has_partner(16 * r + n)) t.columns[n] |= t.rows[r];
        }
    }
    t.columns[0] |= kNulMark;
    t.rows[0] |= kNulMark;
    for (unsigned k = 1; k < 16; ++k) t.to_bit[k] = 0x20;
    return t;
}
constexpr Nibbles kNibbles = nibbles();

// The lookups as the registers make them, on every byte: the case bit, and
// the bit or the NUL mark that folds y, which no byte of x folds to where x
// is NUL.
constexpr bool nibbles_fold_every_byte() {
    for (unsigned x = 0; x < 256; ++x) {
        const unsigned code = kNibbles.columns[x & 15] & kNibbles.rows[x >> 4];
        const unsigned bit = kNibbles.to_bit[code & 15];
        if (bit != (has_partner(x) ? 0x20U : 0U)) return false;
        if ((bit > code ? bit : code) != (x == 0 ? kNulMark : bit)) return false;
    }
    return true;
}
static_assert(kNibbles.pairs <= 4, "the pairs of rows that hold letters fit a code's low nibble");
static_assert(nibbles_fold_every_byte(), "the nibble tables fold every byte as charmap does");

// A 16-byte table in both halves of a vector, as vpshufb looks up in each.
struct alignas(32) Table {
    unsigned char bytes[32];
};
constexpr Table twice(const unsigned char (&half)[16]) {
    Table t{};
    for (unsigned i = 0; i < 32; ++i) t.bytes[i] = half[i % 16];
    return t;
}
constexpr Table kColumns = twice(kNibbles.columns);
constexpr Table kRows = twice(kNibbles.rows);
constexpr Table kToBit = twice(kNibbles.to_bit);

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
    // Every letter's case bit from the nibble tables: 7 operations where
    // case_bit takes 4, and y folds with the NUL mark too, which makes x's
    // NUL a difference, in one operation where the stop mask takes two.
    static Vec go_on_every(Vec x, Vec y) {
        const Vec low = splat(0x0F);
        const Vec column = bit_and(x, low);
        const Vec row = bit_and(_mm256_srli_epi16(x, 4), low);  // clear of the next byte's bits
        const Vec code = bit_and(_mm256_shuffle_epi8(table(kColumns), column),
                                 _mm256_shuffle_epi8(table(kRows), row));
        const Vec bit = _mm256_shuffle_epi8(table(kToBit), code);
        return eq(bit_or(x, bit), bit_or(y, _mm256_max_epu8(bit, code)));
    }
    static bool beyond_ascii(Vec x) { return _mm256_movemask_epi8(x) != 0; }
    static Vec table(const Table& t) {
        return _mm256_load_si256(reinterpret_cast<const Vec*>(t.bytes));
    }
    // BMI2's bzhi, which this path's CPUs have, and which reads n's low
    // byte. The walk branches on the zero flag it sets: from the intrinsic
    // GCC 12 tests the lanes again.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): lanes before a count, as lanes_up_to
    static bool first_pairs(Lanes lanes, std::size_t n, Lanes& found) {
        bool none = false;
        asm("bzhi %k3, %2, %0" : "=r"(found), "=@ccz"(none) : "r"(lanes), "r"(n));
        return none;
    }
    // Without the barrier clang 14 tests the vector with vptest where the
    // mask is tested, which branches on the lanes past a string's end too.
    static Lanes mask(Vec v) {
        auto lanes = static_cast<Lanes>(_mm256_movemask_epi8(v));
        asm("" : "+r"(lanes));
        return lanes;
    }
};

}  // namespace

int mystrcmp(const char* lhs, const char* rhs) { return strcmp_by<PageWalks<Avx2>>(lhs, rhs); }
int mystrncmp(const char* lhs, const char* rhs, int count) {
    return strncmp_by<PageWalks<Avx2>>(lhs, rhs, count);
}
int mystrcasecmp(const char* lhs, const char* rhs) {
    return strcasecmp_by<PageWalks<Avx2>>(lhs, rhs);
}
int mystrncasecmp(const char* lhs, const char* rhs, int count) {
    return strncasecmp_by<PageWalks<Avx2>, mystrcasecmp>(lhs, rhs, count);
}

}  // namespace anyform::avx2
