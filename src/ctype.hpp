// The character module: a class table and case maps for 8-bit bytes in
// ISO 8859-1 positions (ASCII plus 23 accented letters), the lists of those
// letters, four byte-string comparisons that accept null pointers, and
// inline class tests and case maps over the tables.
#ifndef ANYFORM_CTYPE_HPP
#define ANYFORM_CTYPE_HPP

#include <cstdio>

// Marks what the library exports. Its own objects are compiled with hidden
// visibility, so the shared library exports these names and nothing else.
#if defined(__GNUC__)
#define ANYFORM_CTYPE_API __attribute__((visibility("default")))
#else
#define ANYFORM_CTYPE_API
#endif

// Class bits of an entry in _fw_ctype_.
constexpr unsigned char CT_UPPER = 0x01;   // capital letter
constexpr unsigned char CT_LOWER = 0x02;   // small letter
constexpr unsigned char CT_DIGIT = 0x04;   // decimal digit
constexpr unsigned char CT_SPACE = 0x08;   // white space
constexpr unsigned char CT_PUNCT = 0x10;   // punctuation
constexpr unsigned char CT_CNTRL = 0x20;   // control character
constexpr unsigned char CT_XDIGIT = 0x40;  // hexadecimal digit
constexpr unsigned char CT_BLANK = 0x80;   // the blank (space) character

// The class of byte c is _fw_ctype_[c + 1]; entry 0 belongs to EOF (-1).
extern ANYFORM_CTYPE_API unsigned char _fw_ctype_[257];

// Case maps indexed by byte value: a to z and the 11 accented small letters
// that have a capital map up, A to Z and the 11 accented capitals map down,
// every other byte (ß included) maps to itself.
extern ANYFORM_CTYPE_API unsigned char tToUP[256];
extern ANYFORM_CTYPE_API unsigned char tToLOW[256];

// The accented capitals and small letters, each list ended by a NUL:
// Ä Ö Ü É È Í Ì Ó Ò Ú Ù and ä ö ü é è ß í ì ó ò ú ù. ß has no capital, so the
// lists do not pair by position.
extern ANYFORM_CTYPE_API unsigned char _uchars_[12];
extern ANYFORM_CTYPE_API unsigned char _lchars_[13];

// The comparisons read bytes as unsigned values 0 to 255 and return 0 for
// equal, otherwise the first differing pair's difference, left minus right
// (-255 to 255). A null left pointer gives -1, a null right pointer alone 1.

// Compares two strings exactly.
ANYFORM_CTYPE_API int mystrcmp(const char* lhs, const char* rhs);

// Compares two areas exactly, byte by byte, until the first difference or
// until count bytes have matched; a NUL does not end the walk, so count must
// stay within both areas. A count of 0 or below compares nothing and gives 0.
ANYFORM_CTYPE_API int mystrncmp(const char* lhs, const char* rhs, int count);

// Compares two strings with the letters of both cases folded together.
ANYFORM_CTYPE_API int mystrcasecmp(const char* lhs, const char* rhs);

// Like mystrcasecmp, over at most count bytes. A count of 0 gives 0 before
// the pointers are looked at, even null ones; a negative count sets no bound.
ANYFORM_CTYPE_API int mystrncasecmp(const char* lhs, const char* rhs, int count);

// Class tests and case maps, as <ctype.h> has them. Each takes an int that is
// EOF or a byte value 0 to 255, or a char or signed char, which it reads as
// an unsigned byte: (char)0xFF is ÿ, never EOF. An unsigned char goes to the
// int form. They read the tables at each call, so a program's change to a
// table shows.
static_assert(EOF == -1, "entry 0 of _fw_ctype_ is EOF's");

inline bool ct_isupper(int c) { return (_fw_ctype_[c + 1] & CT_UPPER) != 0; }
inline bool ct_islower(int c) { return (_fw_ctype_[c + 1] & CT_LOWER) != 0; }
inline bool ct_isdigit(int c) { return (_fw_ctype_[c + 1] & CT_DIGIT) != 0; }
inline bool ct_isspace(int c) { return (_fw_ctype_[c + 1] & CT_SPACE) != 0; }
inline bool ct_ispunct(int c) { return (_fw_ctype_[c + 1] & CT_PUNCT) != 0; }
inline bool ct_iscntrl(int c) { return (_fw_ctype_[c + 1] & CT_CNTRL) != 0; }
inline bool ct_isxdigit(int c) { return (_fw_ctype_[c + 1] & CT_XDIGIT) != 0; }
inline bool ct_isblank(int c) { return (_fw_ctype_[c + 1] & CT_BLANK) != 0; }
// A letter: capital or small.
inline bool ct_isalpha(int c) { return (_fw_ctype_[c + 1] & (CT_UPPER | CT_LOWER)) != 0; }
// A letter or a decimal digit.
inline bool ct_isalnum(int c) {
    return (_fw_ctype_[c + 1] & (CT_UPPER | CT_LOWER | CT_DIGIT)) != 0;
}
// Any class but control, white space and the blank.
inline bool ct_isgraph(int c) {
    return (_fw_ctype_[c + 1] & (CT_UPPER | CT_LOWER | CT_DIGIT | CT_PUNCT | CT_XDIGIT)) != 0;
}
// A graphic character or the blank.
inline bool ct_isprint(int c) {
    return (_fw_ctype_[c + 1] &
            (CT_UPPER | CT_LOWER | CT_DIGIT | CT_PUNCT | CT_XDIGIT | CT_BLANK)) != 0;
}
// The case maps leave EOF as it is.
inline int ct_toupper(int c) { return c == EOF ? EOF : tToUP[c]; }
inline int ct_tolower(int c) { return c == EOF ? EOF : tToLOW[c]; }

inline bool ct_isupper(char c) { return ct_isupper(static_cast<unsigned char>(c)); }
inline bool ct_islower(char c) { return ct_islower(static_cast<unsigned char>(c)); }
inline bool ct_isdigit(char c) { return ct_isdigit(static_cast<unsigned char>(c)); }
inline bool ct_isspace(char c) { return ct_isspace(static_cast<unsigned char>(c)); }
inline bool ct_ispunct(char c) { return ct_ispunct(static_cast<unsigned char>(c)); }
inline bool ct_iscntrl(char c) { return ct_iscntrl(static_cast<unsigned char>(c)); }
inline bool ct_isxdigit(char c) { return ct_isxdigit(static_cast<unsigned char>(c)); }
inline bool ct_isblank(char c) { return ct_isblank(static_cast<unsigned char>(c)); }
inline bool ct_isalpha(char c) { return ct_isalpha(static_cast<unsigned char>(c)); }
inline bool ct_isalnum(char c) { return ct_isalnum(static_cast<unsigned char>(c)); }
inline bool ct_isgraph(char c) { return ct_isgraph(static_cast<unsigned char>(c)); }
inline bool ct_isprint(char c) { return ct_isprint(static_cast<unsigned char>(c)); }
inline char ct_toupper(char c) {
    return static_cast<char>(ct_toupper(static_cast<unsigned char>(c)));
}
inline char ct_tolower(char c) {
    return static_cast<char>(ct_tolower(static_cast<unsigned char>(c)));
}

inline bool ct_isupper(signed char c) { return ct_isupper(static_cast<unsigned char>(c)); }
inline bool ct_islower(signed char c) { return ct_islower(static_cast<unsigned char>(c)); }
inline bool ct_isdigit(signed char c) { return ct_isdigit(static_cast<unsigned char>(c)); }
inline bool ct_isspace(signed char c) { return ct_isspace(static_cast<unsigned char>(c)); }
inline bool ct_ispunct(signed char c) { return ct_ispunct(static_cast<unsigned char>(c)); }
inline bool ct_iscntrl(signed char c) { return ct_iscntrl(static_cast<unsigned char>(c)); }
inline bool ct_isxdigit(signed char c) { return ct_isxdigit(static_cast<unsigned char>(c)); }
inline bool ct_isblank(signed char c) { return ct_isblank(static_cast<unsigned char>(c)); }
inline bool ct_isalpha(signed char c) { return ct_isalpha(static_cast<unsigned char>(c)); }
inline bool ct_isalnum(signed char c) { return ct_isalnum(static_cast<unsigned char>(c)); }
inline bool ct_isgraph(signed char c) { return ct_isgraph(static_cast<unsigned char>(c)); }
inline bool ct_isprint(signed char c) { return ct_isprint(static_cast<unsigned char>(c)); }
inline signed char ct_toupper(signed char c) {
    return static_cast<signed char>(ct_toupper(static_cast<unsigned char>(c)));
}
inline signed char ct_tolower(signed char c) {
    return static_cast<signed char>(ct_tolower(static_cast<unsigned char>(c)));
}

#endif
