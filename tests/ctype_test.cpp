// The character module: every table entry against the rules, the
// comparisons against the documented results and against the model, all on
// strings that end at a guard page.
#include <anyform/ctype.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ctype_model.hpp"
#include "guarded.hpp"
#include "mismatches.hpp"
#include "sanitizers.hpp"

namespace {

using namespace std::string_view_literals;

static_assert(std::is_same_v<decltype(_fw_ctype_), unsigned char[257]>);
static_assert(std::is_same_v<decltype(tToUP), unsigned char[256]>);
static_assert(std::is_same_v<decltype(tToLOW), unsigned char[256]>);
static_assert(std::is_same_v<decltype(_uchars_), unsigned char[12]>);
static_assert(std::is_same_v<decltype(_lchars_), unsigned char[13]>);

testing::Message byte(int c) {
    char buf[8];
    static_cast<void>(std::snprintf(buf, sizeof buf, "0x%02X", c));  // fits: c is 0 to 255
    return testing::Message() << "byte " << buf;
}

TEST(Tables, EveryClassEntryFollowsTheRules) {
    EXPECT_EQ(_fw_ctype_[0], 0) << "EOF";
    for (int c = 0; c < 256; ++c) EXPECT_EQ(_fw_ctype_[c + 1], model::classes(c)) << byte(c);
}

TEST(Tables, ClassExamples) {
    const struct {
        int line;
        int c;  // -1 is EOF
        unsigned char bits;
    } rows[] = {
        {__LINE__, -1, 0},
        {__LINE__, 0xA0, 0},
        {__LINE__, 0xFF, 0},
        {__LINE__, 0x00, CT_CNTRL},
        {__LINE__, 0x0B, CT_CNTRL | CT_SPACE},
        {__LINE__, 0x0C, CT_CNTRL | CT_SPACE},
        {__LINE__, ' ', CT_SPACE | CT_BLANK},
        {__LINE__, 0x7F, CT_CNTRL},
        {__LINE__, 'F', CT_UPPER | CT_XDIGIT},
        {__LINE__, 'g', CT_LOWER},
        {__LINE__, '7', CT_DIGIT | CT_XDIGIT},
        {__LINE__, '~', CT_PUNCT},
        {__LINE__, 0xDF, CT_LOWER},  // ß
        {__LINE__, 0xE0, 0},         // à is outside the letter set
        {__LINE__, 0xC7, 0},         // Ç too
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "row at line " << r.line);
        EXPECT_EQ(_fw_ctype_[r.c + 1], r.bits) << byte(r.c);
    }
    for (const unsigned char capital : model::kCapitals) {
        EXPECT_EQ(_fw_ctype_[capital + 1], CT_UPPER) << byte(capital);
    }
}

TEST(Tables, EveryCaseMapEntryFollowsTheRules) {
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(tToUP[c], model::to_upper(c)) << "tToUP, " << byte(c);
        EXPECT_EQ(tToLOW[c], model::to_lower(c)) << "tToLOW, " << byte(c);
    }
}

TEST(Tables, CaseMapExamples) {
    const struct {
        int line;
        const unsigned char* map;
        int from, to;
    } rows[] = {
        {__LINE__, tToUP, 0xDF, 0xDF},   // ß has no capital
        {__LINE__, tToUP, 0xFF, 0xFF},   // ÿ is outside the set
        {__LINE__, tToUP, 0xE0, 0xE0},   // à too
        {__LINE__, tToUP, 0xF9, 0xD9},   // ù to Ù
        {__LINE__, tToUP, 'q', 'Q'},     // ASCII
        {__LINE__, tToUP, 0x00, 0x00},   // NUL
        {__LINE__, tToLOW, 0xD9, 0xF9},  // Ù to ù
        {__LINE__, tToLOW, 0xCD, 0xED},  // Í to í
        {__LINE__, tToLOW, 'Q', 'q'},    // ASCII
        {__LINE__, tToLOW, 0x00, 0x00},  // NUL
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "row at line " << r.line);
        EXPECT_EQ(r.map[r.from], r.to) << byte(r.from);
    }
}

TEST(Tables, LetterLists) {
    const std::string_view capitals(reinterpret_cast<const char*>(_uchars_), sizeof _uchars_);
    const std::string_view smalls(reinterpret_cast<const char*>(_lchars_), sizeof _lchars_);
    EXPECT_EQ(capitals, "\xC4\xD6\xDC\xC9\xC8\xCD\xCC\xD3\xD2\xDA\xD9\0"sv);  // ÄÖÜÉÈÍÌÓÒÚÙ
    EXPECT_EQ(smalls, "\xE4\xF6\xFC\xE9\xE8\xDF\xED\xEC\xF3\xF2\xFA\xF9\0"sv);  // äöüéèßíìóòúù
}

TEST(Tables, FoldIgnoresWritesToTheGlobalMaps) {
    // The tables are the caller's to change; the comparisons fold on their own.
    constexpr int kA = 'A';
    const unsigned char saved = tToLOW[kA];
    tToLOW[kA] = 'A';
    EXPECT_EQ(mystrcasecmp("A", "a"), 0);
    tToLOW[kA] = saved;
}

// Strings that agree over many bytes.
constexpr std::string_view kPangram = "the quick brown fox jumps over the lazy dog, again!";
constexpr std::string_view kLong =
    "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuv"
    "wxyz";
constexpr std::string_view kLongLastDiffers =
    "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuv"
    "wxz";
constexpr std::string_view kLongUpper =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUV"
    "WXYZ";

// KÄSE UND ÜBER ÉTÉ IN MÜNCHEN, ÖFTER, in capitals and in small letters.
constexpr std::string_view kSentenceUpper =
    "K\xC4SE UND \xDC"
    "BER \xC9T\xC9 IN M\xDC"
    "NCHEN, \xD6"
    "FTER";
constexpr std::string_view kSentenceLower =
    "k\xE4se und \xFC"
    "ber \xE9t\xE9 in m\xFC"
    "nchen, \xF6"
    "fter";

// A comparison's argument: a byte string, or a null pointer.
using Arg = std::optional<std::string_view>;
constexpr Arg kNull = std::nullopt;

const char* place_string(Guarded& g, Arg s) { return s ? g.string(*s) : nullptr; }
const char* place_area(Guarded& g, Arg s) { return s ? g.area(*s) : nullptr; }

struct Row {
    int line;
    Arg lhs, rhs;
    int expected;
};

struct CountedRow {
    int line;
    Arg lhs, rhs;
    int count;
    int expected;
};

// Each string and area is placed so that its last byte touches a guard
// page: a routine that reads one byte too far faults.
void check(int (*routine)(const char*, const char*), const std::vector<Row>& rows) {
    Guarded left;
    Guarded right;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "row at line " << r.line);
        EXPECT_EQ(routine(place_string(left, r.lhs), place_string(right, r.rhs)), r.expected);
    }
}

void check(int (*routine)(const char*, const char*, int), bool areas,
           const std::vector<CountedRow>& rows) {
    Guarded left;
    Guarded right;
    for (const CountedRow& r : rows) {
        SCOPED_TRACE(testing::Message() << "row at line " << r.line);
        const char* lhs = areas ? place_area(left, r.lhs) : place_string(left, r.lhs);
        const char* rhs = areas ? place_area(right, r.rhs) : place_string(right, r.rhs);
        EXPECT_EQ(routine(lhs, rhs, r.count), r.expected);
    }
}

TEST(Comparisons, Mystrcmp) {
    const std::vector<Row> rows = {
        {__LINE__, kNull, kNull, -1},
        {__LINE__, kNull, "a", -1},
        {__LINE__, "a", kNull, 1},
        {__LINE__, "", "", 0},
        {__LINE__, "abc", "abc", 0},
        {__LINE__, "abc", "abd", -1},
        {__LINE__, "ab", "abc", -99},  // NUL against c
        {__LINE__, "abc", "ab", 99},
        {__LINE__, "\xE4", "a", 131},  // above 0x7F sorts after all of ASCII
        {__LINE__, "\xFF", "", 255},
        {__LINE__, "", "\xFF", -255},
        {__LINE__, "A", "a", -32},  // exact: no folding
        // Long agreement: the walk goes on past many bytes, and past the
        // blocks the routines may take at a time.
        {__LINE__, kPangram, kPangram, 0},
        {__LINE__, kPangram, "the quick brown fox jumps over the lazy dog, again?", -30},  // ! ?
        {__LINE__, kPangram, "the quick brown fox jumps over the lazy dog, again", 33},
        {__LINE__, kLong, kLong, 0},
        {__LINE__, kLong, kLongLastDiffers, -1},
    };
    check(mystrcmp, rows);
}

TEST(Comparisons, Mystrncmp) {
    const std::vector<CountedRow> rows = {
        {__LINE__, kNull, kNull, 3, -1},
        {__LINE__, kNull, "a", 0, -1},  // the null checks come before the count
        {__LINE__, "a", kNull, 0, 1},
        {__LINE__, "abc", "abd", 2, 0},
        {__LINE__, "abc", "abd", 3, -1},
        // A count of 0 compares nothing, so it reads nothing either: empty
        // areas start on the guard page.
        {__LINE__, "b", "a", 0, 0},
        {__LINE__, "ab", "ax", 0, 0},
        {__LINE__, "", "", 0, 0},
        // A negative count is outside the contract and compares nothing too.
        {__LINE__, "a", "b", -1, 0},
        {__LINE__, "", "", INT_MIN, 0},
        // A NUL does not end the walk.
        {__LINE__, "ab\0X"sv, "ab\0Y"sv, 3, 0},
        {__LINE__, "ab\0X"sv, "ab\0Y"sv, 4, -1},
        {__LINE__, "\0\0"sv, "\0\0"sv, 2, 0},
        // The walk stops at the first difference, however large the count.
        {__LINE__, "ax", "ay", INT_MAX, -1},
        {__LINE__, "\xFF", "\0"sv, 1, 255},
        {__LINE__, "A", "a", 1, -32},
    };
    check(mystrncmp, /*areas=*/true, rows);
}

TEST(Comparisons, Mystrcasecmp) {
    const std::vector<Row> rows = {
        {__LINE__, kNull, kNull, -1},
        {__LINE__, kNull, "", -1},
        {__LINE__, "", kNull, 1},
        {__LINE__, "", "", 0},
        {__LINE__, "ABC", "abc", 0},
        {__LINE__, "a", "B", -1},
        {__LINE__, "\xC4", "\xE4", 0},  // Ä, ä
        {__LINE__, "\xCD", "\xED", 0},  // Í, í
        {__LINE__, "K\xC4SE", "k\xE4se", 0},
        {__LINE__, "\xDF", "\xCD", -14},  // ß folds to itself, Í to í
        {__LINE__, "_", "A", -2},         // folding goes to the small letters
        {__LINE__, "\xE0", "\xC0", 32},   // à, À: outside the set
        {__LINE__, "\xF9", "", 249},      // reads only the right string's NUL
        {__LINE__, "", "\xFF", -255},
        {__LINE__, "ab", "ABC", -99},
        {__LINE__, kPangram, "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG, AGAIN!", 0},
        {__LINE__, kSentenceUpper, kSentenceLower, 0},
        {__LINE__, kSentenceUpper,
         "k\xE4se und \xFC"
         "ber \xE9t\xE9 in m\xFC"
         "nchen, \xF6"
         "fter!",
         -33},
        {__LINE__, kLong, kLongUpper, 0},
        {__LINE__, kLongUpper, kLongLastDiffers, -1},
    };
    check(mystrcasecmp, rows);
}

TEST(Comparisons, Mystrncasecmp) {
    const std::vector<CountedRow> rows = {
        {__LINE__, kNull, kNull, 0, 0},  // a count of 0 comes before the null checks
        {__LINE__, "a", kNull, 0, 0},
        {__LINE__, kNull, kNull, 1, -1},
        {__LINE__, kNull, "a", 1, -1},
        {__LINE__, "a", kNull, 1, 1},
        {__LINE__, kNull, "a", -1, -1},
        {__LINE__, "ABCD", "abcx", 3, 0},
        {__LINE__, "ABCD", "abcx", 4, -20},
        {__LINE__, "AB", "ab", 10, 0},  // the walk ends at the NUL
        {__LINE__, "AB", "ab", -1, 0},
        {__LINE__, "ab", "AC", -1, -1},  // a negative count sets no bound
        {__LINE__, "ab", "AC", INT_MIN, -1},
        {__LINE__, "ab", "AC", INT_MAX, -1},
        {__LINE__, "\xDF", "\xCD", 1, -14},
        {__LINE__, "\xD9x", "\xF9y", 1, 0},  // Ù, ù
        {__LINE__, "\xD9x", "\xF9y", 2, -1},
    };
    check(mystrncasecmp, /*areas=*/false, rows);
}

TEST(Comparisons, EveryPairOfSingleBytes) {
    // Sweeps the fold table entry by entry; byte 0 stands for the empty string.
    Guarded left;
    Guarded right;
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const char* lhs = left.string(std::string(a != 0 ? 1 : 0, static_cast<char>(a)));
            const char* rhs = right.string(std::string(b != 0 ? 1 : 0, static_cast<char>(b)));
            ASSERT_EQ(mystrcmp(lhs, rhs), a - b) << byte(a) << " against " << byte(b);
            ASSERT_EQ(mystrcasecmp(lhs, rhs), model::kFold[a] - model::kFold[b])
                << byte(a) << " against " << byte(b);
        }
    }
}

// Heap strings and areas of exactly their own size, at each offset into
// their allocation. Under AddressSanitizer this shows that correct strings
// draw no report.
TEST(Comparisons, HeapStringsOfTheirOwnSize) {
    const auto place = [](std::size_t offset, std::string_view bytes) {
        auto block = std::make_unique<char[]>(offset + bytes.size());
        std::memcpy(block.get() + offset, bytes.data(), bytes.size());
        return block;
    };
    for (std::size_t n = 0; n <= 130; ++n) {
        const std::string x =
            std::string(kLongUpper.substr(0, n % 97)) + std::string(n - n % 97, 'q');
        std::string y = x;
        if (n > 0) y.back() = '!';
        const std::string xs = x + '\0';
        const std::string ys = y + '\0';
        const int len = static_cast<int>(n);
        for (std::size_t i = 0; i < 16; ++i) {
            for (std::size_t j = 0; j < 16; ++j) {
                SCOPED_TRACE(testing::Message() << n << " bytes at +" << i << " and +" << j);
                const auto lhs = place(i, xs);
                const auto rhs = place(j, ys);
                const char* l = lhs.get() + i;
                const char* r = rhs.get() + j;
                ASSERT_EQ(mystrcmp(l, r), model::cmp(x, y));
                ASSERT_EQ(mystrcasecmp(l, r), model::casecmp(x, y));
                ASSERT_EQ(mystrncasecmp(l, r, -1), model::casecmp(x, y));
                ASSERT_EQ(mystrncmp(l, r, len + 1), *model::ncmp(xs, ys, len + 1));
                const auto left = place(i, x);
                const auto right = place(j, y);
                ASSERT_EQ(mystrncmp(left.get() + i, right.get() + j, len), *model::ncmp(x, y, len));
                ASSERT_EQ(mystrncasecmp(left.get() + i, right.get() + j, len),
                          model::ncasecmp(x, y, len));
            }
        }
    }
}

// AddressSanitizer still reports a caller's string that has no NUL where it
// should, as it does for the C library's routines.
#if defined(ANYFORM_ADDRESS_SANITIZER) || defined(ANYFORM_HWADDRESS_SANITIZER)
// The routines keep to the byte loop under a sanitizer that checks each byte
// they read, so a caller's area without its NUL is still reported: as a
// heap overflow, or under HWAddressSanitizer as a tag that does not match.
#ifdef ANYFORM_ADDRESS_SANITIZER
constexpr const char* kOverrun = "heap-buffer-overflow";
#else
constexpr const char* kOverrun = "tag-mismatch";
#endif
TEST(SanitizerDeathTest, ReportsAStringWithoutItsNul) {
    // A death test that starts the program again cannot run under an
    // emulator without binfmt_misc, where the kernel cannot start it; one
    // that only forks can.
#ifndef ANYFORM_UNDER_EMULATOR
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
    // HWAddressSanitizer tags each area at random, and where the tag is the
    // one that stands for its short granule's size, 4 here, about one area in
    // 255, the byte past it passes the check: so the routine is given a few
    // new areas in turn, all kept until the end, and one of them is reported.
    const auto overrun = [](int (*routine)(const char*, const char*), const char* rhs) {
        std::unique_ptr<char[]> areas[16];
        for (std::unique_ptr<char[]>& area : areas) {
            area.reset(new char[4]);
            std::memcpy(area.get(), "abcd", 4);
            volatile int result = routine(area.get(), rhs);
            (void)result;
        }
    };
    EXPECT_DEATH(overrun(mystrcmp, "abcdef"), kOverrun);
    EXPECT_DEATH(overrun(mystrcasecmp, "ABCDEF"), kOverrun);
}
#endif

// Every string of up to two bytes over the bytes where the rules change.
std::vector<std::string> edge_strings() {
    std::string alphabet = "AaZz_@[`{\x7F\xDF\xE0\xC0\x80\xFF";
    for (const unsigned char capital : model::kCapitals) {
        alphabet += static_cast<char>(capital);
        alphabet += static_cast<char>(capital + 0x20);
    }
    std::vector<std::string> strings = {""};
    for (const char x : alphabet) {
        strings.push_back(std::string(1, x));
        for (const char y : alphabet) strings.push_back(std::string{x, y});
    }
    return strings;
}

TEST(Comparisons, AgreeWithTheModelOnEdgeBytes) {
    const std::vector<std::string> strings = edge_strings();
    Guarded left;
    Guarded right;
    Mismatches mismatches("", "the model", [](const std::string& text) { ADD_FAILURE() << text; });
    for (const std::string& a : strings) {
        for (const std::string& b : strings) {
            // Placed as strings, their NULs touch the guards; the same bytes
            // are also mystrncmp's areas, NUL included.
            const char* lhs = left.string(a);
            const char* rhs = right.string(b);
            mismatches.expect({"mystrcmp", a, b, lhs, rhs}, mystrcmp(lhs, rhs), model::cmp(a, b));
            mismatches.expect({"mystrcasecmp", a, b, lhs, rhs}, mystrcasecmp(lhs, rhs),
                              model::casecmp(a, b));
            for (int count = -2; count <= 4; ++count) {
                mismatches.expect({"mystrncasecmp", a, b, lhs, rhs, count},
                                  mystrncasecmp(lhs, rhs, count), model::ncasecmp(a, b, count));
                const auto want = model::ncmp({lhs, a.size() + 1}, {rhs, b.size() + 1}, count);
                if (want) {
                    mismatches.expect({"mystrncmp", a, b, lhs, rhs, count},
                                      mystrncmp(lhs, rhs, count), *want);
                }
            }
        }
    }
    EXPECT_EQ(mismatches.count(), 0);
}

}  // namespace
