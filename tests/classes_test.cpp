// The class tests and case maps: every int from EOF to 255 and every char
// and signed char value against rules stated apart from the tables, then
// against tables a program has changed, which they must read at each call.
#include <anyform/ctype.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "ctype_model.hpp"

namespace {

// The class tests give a bool; the case maps give the argument's own type,
// and an unsigned char takes the int form.
static_assert(std::is_same_v<decltype(ct_isupper(0)), bool>);
static_assert(std::is_same_v<decltype(ct_isupper('a')), bool>);
static_assert(std::is_same_v<decltype(ct_isupper(static_cast<signed char>('a'))), bool>);
static_assert(std::is_same_v<decltype(ct_toupper(0)), int>);
static_assert(std::is_same_v<decltype(ct_toupper('a')), char>);
static_assert(std::is_same_v<decltype(ct_toupper(static_cast<signed char>('a'))), signed char>);
static_assert(std::is_same_v<decltype(ct_toupper(static_cast<unsigned char>('a'))), int>);
static_assert(std::is_same_v<decltype(ct_tolower(0)), int>);
static_assert(std::is_same_v<decltype(ct_tolower('a')), char>);
static_assert(std::is_same_v<decltype(ct_tolower(static_cast<signed char>('a'))), signed char>);
static_assert(std::is_same_v<decltype(ct_tolower(static_cast<unsigned char>('a'))), int>);

testing::Message byte(int c) {
    if (c == EOF) return testing::Message() << "EOF";
    char buf[8];
    static_cast<void>(std::snprintf(buf, sizeof buf, "0x%02X", c));  // fits: c is 0 to 255
    return testing::Message() << "byte " << buf;
}

using model::in;

bool letter(int c) {
    return in(c, 'A', 'Z') || in(c, 'a', 'z') || model::is_accented_capital(c) ||
           model::is_accented_small(c);
}

struct ClassTest {
    const char* name;
    bool (*of_int)(int);
    bool (*of_char)(char);
    bool (*of_signed)(signed char);
    bool (*rule)(int);   // byte 0 to 255, with the library's own tables
    unsigned char bits;  // the class bits it tests, true on any of them
};

constexpr ClassTest kClassTests[] = {
    {"ct_isupper", ct_isupper, ct_isupper, ct_isupper,
     [](int c) { return in(c, 'A', 'Z') || model::is_accented_capital(c); }, CT_UPPER},
    {"ct_islower", ct_islower, ct_islower, ct_islower,
     [](int c) { return in(c, 'a', 'z') || model::is_accented_small(c); }, CT_LOWER},
    {"ct_isdigit", ct_isdigit, ct_isdigit, ct_isdigit, [](int c) { return in(c, '0', '9'); },
     CT_DIGIT},
    {"ct_isspace", ct_isspace, ct_isspace, ct_isspace,
     [](int c) { return in(c, 0x09, 0x0D) || c == ' '; }, CT_SPACE},
    {"ct_ispunct", ct_ispunct, ct_ispunct, ct_ispunct,
     [](int c) { return in(c, 0x21, 0x7E) && !in(c, '0', '9') && !letter(c); }, CT_PUNCT},
    {"ct_iscntrl", ct_iscntrl, ct_iscntrl, ct_iscntrl,
     [](int c) { return in(c, 0x00, 0x1F) || c == 0x7F; }, CT_CNTRL},
    {"ct_isxdigit", ct_isxdigit, ct_isxdigit, ct_isxdigit,
     [](int c) { return in(c, '0', '9') || in(c, 'A', 'F') || in(c, 'a', 'f'); }, CT_XDIGIT},
    {"ct_isblank", ct_isblank, ct_isblank, ct_isblank, [](int c) { return c == ' '; }, CT_BLANK},
    {"ct_isalpha", ct_isalpha, ct_isalpha, ct_isalpha, letter, CT_UPPER | CT_LOWER},
    {"ct_isalnum", ct_isalnum, ct_isalnum, ct_isalnum,
     [](int c) { return letter(c) || in(c, '0', '9'); }, CT_UPPER | CT_LOWER | CT_DIGIT},
    // The accented letters have a class, so they are graphic and printing.
    {"ct_isgraph", ct_isgraph, ct_isgraph, ct_isgraph,
     [](int c) { return in(c, 0x21, 0x7E) || letter(c); },
     CT_UPPER | CT_LOWER | CT_DIGIT | CT_PUNCT | CT_XDIGIT},
    {"ct_isprint", ct_isprint, ct_isprint, ct_isprint,
     [](int c) { return in(c, 0x20, 0x7E) || letter(c); },
     CT_UPPER | CT_LOWER | CT_DIGIT | CT_PUNCT | CT_XDIGIT | CT_BLANK},
};

// static_cast<char>(b) for b from 0 to 255 takes every char value once,
// whether char is signed or not, and so does static_cast<signed char>(b).

TEST(ClassTests, EveryIntAndCharFollowsTheRules) {
    for (const ClassTest& t : kClassTests) {
        SCOPED_TRACE(t.name);
        EXPECT_FALSE(t.of_int(EOF)) << byte(EOF);
        for (int b = 0; b < 256; ++b) {
            const bool want = t.rule(b);
            EXPECT_EQ(t.of_int(b), want) << byte(b);
            EXPECT_EQ(t.of_char(static_cast<char>(b)), want) << byte(b) << " as char";
            EXPECT_EQ(t.of_signed(static_cast<signed char>(b)), want)
                << byte(b) << " as signed char";
        }
    }
}

TEST(ClassTests, GraphicAndPrinting) {
    const struct {
        int line;
        int c;
        bool graph, print;
    } rows[] = {
        {__LINE__, ' ', false, true},    // the blank prints
        {__LINE__, '\t', false, false},  // other white space does not
        {__LINE__, '~', true, true},    {__LINE__, 0x7F, false, false},
        {__LINE__, 0xDF, true, true},    // ß
        {__LINE__, 0xA0, false, false},  // the no-break space has no class
        {__LINE__, 0xE0, false, false},  // à neither
        {__LINE__, 0xFF, false, false},  // ÿ neither
        {__LINE__, EOF, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "row at line " << r.line);
        EXPECT_EQ(ct_isgraph(r.c), r.graph) << byte(r.c);
        EXPECT_EQ(ct_isprint(r.c), r.print) << byte(r.c);
    }
    // Every accented letter the library lists.
    for (const unsigned char* list : {_uchars_, _lchars_}) {
        for (const unsigned char* p = list; *p != 0; ++p) {
            EXPECT_TRUE(ct_isgraph(static_cast<char>(*p))) << byte(*p);
            EXPECT_TRUE(ct_isprint(static_cast<char>(*p))) << byte(*p);
        }
    }
}

TEST(CaseMaps, EveryIntAndCharFollowsTheRules) {
    EXPECT_EQ(ct_toupper(EOF), EOF);
    EXPECT_EQ(ct_tolower(EOF), EOF);
    for (int b = 0; b < 256; ++b) {
        const int up = model::to_upper(b);
        const int low = model::to_lower(b);
        EXPECT_EQ(ct_toupper(b), up) << byte(b);
        EXPECT_EQ(ct_tolower(b), low) << byte(b);
        EXPECT_EQ(ct_toupper(static_cast<char>(b)), static_cast<char>(up)) << byte(b) << " as char";
        EXPECT_EQ(ct_tolower(static_cast<char>(b)), static_cast<char>(low))
            << byte(b) << " as char";
        EXPECT_EQ(ct_toupper(static_cast<signed char>(b)), static_cast<signed char>(up))
            << byte(b) << " as signed char";
        EXPECT_EQ(ct_tolower(static_cast<signed char>(b)), static_cast<signed char>(low))
            << byte(b) << " as signed char";
    }
}

// Tables a program has changed so that every byte's entries tell it apart:
// the class entry of byte b is b itself, EOF's entry (only the blank bit)
// differs from ÿ's, and the case maps are two permutations. A form that
// reads another entry, EOF's for ÿ above all, gives another answer.
class ChangedTables : public testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_classes_, _fw_ctype_, sizeof _fw_ctype_);
        std::memcpy(saved_up_, tToUP, sizeof tToUP);
        std::memcpy(saved_low_, tToLOW, sizeof tToLOW);
        _fw_ctype_[0] = kEofEntry;
        for (int b = 0; b < 256; ++b) {
            _fw_ctype_[b + 1] = static_cast<unsigned char>(b);
            tToUP[b] = static_cast<unsigned char>(up(b));
            tToLOW[b] = static_cast<unsigned char>(low(b));
        }
    }
    void TearDown() override {
        std::memcpy(_fw_ctype_, saved_classes_, sizeof _fw_ctype_);
        std::memcpy(tToUP, saved_up_, sizeof tToUP);
        std::memcpy(tToLOW, saved_low_, sizeof tToLOW);
    }

    static constexpr unsigned char kEofEntry = CT_BLANK;
    static int up(int b) { return 255 - b; }
    static int low(int b) { return (b + 1) % 256; }

private:
    unsigned char saved_classes_[sizeof _fw_ctype_];
    unsigned char saved_up_[sizeof tToUP];
    unsigned char saved_low_[sizeof tToLOW];
};

TEST_F(ChangedTables, ClassTestsReadTheirByteEntry) {
    for (const ClassTest& t : kClassTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.of_int(EOF), (kEofEntry & t.bits) != 0) << byte(EOF);
        for (int b = 0; b < 256; ++b) {
            const bool want = (b & t.bits) != 0;
            EXPECT_EQ(t.of_int(b), want) << byte(b);
            EXPECT_EQ(t.of_char(static_cast<char>(b)), want) << byte(b) << " as char";
            EXPECT_EQ(t.of_signed(static_cast<signed char>(b)), want)
                << byte(b) << " as signed char";
        }
    }
}

TEST_F(ChangedTables, CaseMapsReadTheirByteEntry) {
    EXPECT_EQ(ct_toupper(EOF), EOF);
    EXPECT_EQ(ct_tolower(EOF), EOF);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(ct_toupper(b), up(b)) << byte(b);
        EXPECT_EQ(ct_tolower(b), low(b)) << byte(b);
        EXPECT_EQ(ct_toupper(static_cast<char>(b)), static_cast<char>(up(b)))
            << byte(b) << " as char";
        EXPECT_EQ(ct_tolower(static_cast<char>(b)), static_cast<char>(low(b)))
            << byte(b) << " as char";
        EXPECT_EQ(ct_toupper(static_cast<signed char>(b)), static_cast<signed char>(up(b)))
            << byte(b) << " as signed char";
        EXPECT_EQ(ct_tolower(static_cast<signed char>(b)), static_cast<signed char>(low(b)))
            << byte(b) << " as signed char";
    }
}

}  // namespace
