// The character module: a class table and case maps for 8-bit bytes in
// ISO 8859-1 positions (ASCII plus 23 accented letters), the lists of those
// letters, and four byte-string comparisons that accept null pointers.
#ifndef ANYFORM_CTYPE_HPP
#define ANYFORM_CTYPE_HPP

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

#endif
