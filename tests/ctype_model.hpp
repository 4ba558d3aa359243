// The character module's rules, stated apart from its tables and code: the
// letter set, the classes by range, and a model of the four comparisons.
// The table tests, the comparison tests and the fuzzers all check against it.
#ifndef ANYFORM_TESTS_CTYPE_MODEL_HPP
#define ANYFORM_TESTS_CTYPE_MODEL_HPP

#include <anyform/ctype.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace model {

// The accented letters: capital and small partners lie 0x20 apart; ß has no
// capital.
constexpr unsigned char kCapitals[] = {0xC4, 0xD6, 0xDC, 0xC9, 0xC8, 0xCD,
                                       0xCC, 0xD3, 0xD2, 0xDA, 0xD9};  // Ä Ö Ü É È Í Ì Ó Ò Ú Ù
constexpr unsigned char kSharpS = 0xDF;                                // ß

constexpr bool is_accented_capital(int c) {
    return std::find(std::begin(kCapitals), std::end(kCapitals), c) != std::end(kCapitals);
}
constexpr bool is_accented_small(int c) { return c == kSharpS || is_accented_capital(c - 0x20); }

constexpr bool in(int c, int first, int last) { return first <= c && c <= last; }

// The class bits of byte c (0 to 255).
constexpr unsigned char classes(int c) {
    unsigned char bits = 0;
    if (in(c, 0x00, 0x1F) || c == 0x7F) bits |= CT_CNTRL;
    if (in(c, 0x09, 0x0D) || c == 0x20) bits |= CT_SPACE;
    if (c == 0x20) bits |= CT_BLANK;
    if (in(c, '0', '9')) bits |= CT_DIGIT;
    if (in(c, '0', '9') || in(c, 'A', 'F') || in(c, 'a', 'f')) bits |= CT_XDIGIT;
    if (in(c, 'A', 'Z') || is_accented_capital(c)) bits |= CT_UPPER;
    if (in(c, 'a', 'z') || is_accented_small(c)) bits |= CT_LOWER;
    const bool alnum = in(c, '0', '9') || in(c, 'A', 'Z') || in(c, 'a', 'z');
    if (in(c, 0x21, 0x7E) && !alnum) bits |= CT_PUNCT;
    return bits;
}

constexpr int to_upper(int c) {
    return in(c, 'a', 'z') || (is_accented_small(c) && c != kSharpS) ? c - 0x20 : c;
}
constexpr int to_lower(int c) { return in(c, 'A', 'Z') || is_accented_capital(c) ? c + 0x20 : c; }

// The fold of the case-insensitive comparisons, as a table for speed.
inline constexpr auto kFold = [] {
    std::array<unsigned char, 256> fold{};
    for (int c = 0; c < 256; ++c) fold[c] = static_cast<unsigned char>(to_lower(c));
    return fold;
}();

// A string's byte i as an unsigned value; the string's end reads as its NUL.
inline int at(std::string_view s, std::size_t i) {
    return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

// mystrcmp and mystrcasecmp on strings without NULs; `limit` bounds the
// walk for mystrncasecmp, and none is set when it is below 0.
inline int compare(std::string_view a, std::string_view b, bool fold, long limit = -1) {
    for (std::size_t i = 0; limit < 0 || i < static_cast<std::size_t>(limit); ++i) {
        const int x = fold ? kFold[at(a, i)] : at(a, i);
        const int y = fold ? kFold[at(b, i)] : at(b, i);
        if (x != y) return x - y;
        if (x == 0) return 0;
    }
    return 0;
}

inline int cmp(std::string_view a, std::string_view b) { return compare(a, b, false); }
inline int casecmp(std::string_view a, std::string_view b) { return compare(a, b, true); }
inline int ncasecmp(std::string_view a, std::string_view b, int count) {
    return count == 0 ? 0 : compare(a, b, true, count);
}

// mystrncmp on two areas, NULs included. No value when the walk would have
// to read past either area: that count is the caller's error.
inline std::optional<int> ncmp(std::string_view a, std::string_view b, int count) {
    for (long i = 0; i < count; ++i) {
        const auto n = static_cast<std::size_t>(i);
        if (n >= a.size() || n >= b.size()) return std::nullopt;
        if (a[n] != b[n]) return at(a, n) - at(b, n);
    }
    return 0;
}

// A byte string as a failing test shows it: its bytes in hex, or only its
// length when it is long.
inline std::string hex(std::string_view s) {
    if (s.size() > 100) return std::to_string(s.size()) + " bytes";
    std::string out;
    char buf[4];
    for (const char c : s) {
        static_cast<void>(std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(c)));
        out += buf;
    }
    return out.empty() ? "(empty)" : out;
}

}  // namespace model

#endif
