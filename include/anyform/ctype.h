/* The character module's C interface: a class table and case maps for 8-bit
 * bytes in ISO 8859-1 positions (ASCII plus 23 accented letters), the lists
 * of those letters, four byte-string comparisons that accept null pointers,
 * and inline class tests and case maps over the tables. It is C99 and
 * C++11; <anyform/ctype.hpp> adds the C++ forms that take a char. */
#ifndef ANYFORM_CTYPE_H
#define ANYFORM_CTYPE_H

/* Strict C before C99 has neither bool nor inline, and GNU C89 has both. */
#if !defined(__cplusplus) && (!defined(__STDC_VERSION__) || __STDC_VERSION__ < 199901L) && \
    (!defined(__GNUC__) || defined(__STRICT_ANSI__))
#error "<anyform/ctype.h> needs C99 or later, or GNU C89 (-std=gnu89)"
#endif

#include <stdio.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* The library's version. The major version goes up with every change that
 * a program built against the old header would be wrong with. */
#define ANYFORM_CTYPE_VERSION_MAJOR 2
#define ANYFORM_CTYPE_VERSION_MINOR 0
#define ANYFORM_CTYPE_VERSION_PATCH 0

/* Marks what the library exports. Its own objects are compiled with hidden
 * visibility, so the shared library exports these names and nothing else. */
#if defined(__GNUC__)
#define ANYFORM_CTYPE_API __attribute__((visibility("default")))
#else
#define ANYFORM_CTYPE_API
#endif

/* Entry 0 of _fw_ctype_ is EOF's, and the class tests find it at EOF + 1. */
#if EOF != -1
#error "the class tests look EOF up at entry 0 of _fw_ctype_, so EOF must be -1"
#endif

/* Class bits of an entry in _fw_ctype_. */
enum {
    CT_UPPER = 0x01,  /* capital letter */
    CT_LOWER = 0x02,  /* small letter */
    CT_DIGIT = 0x04,  /* decimal digit */
    CT_SPACE = 0x08,  /* white space */
    CT_PUNCT = 0x10,  /* punctuation */
    CT_CNTRL = 0x20,  /* control character */
    CT_XDIGIT = 0x40, /* hexadecimal digit */
    CT_BLANK = 0x80   /* the blank (space) character */
};

/* Three of the tables' names begin with an underscore, which C and C++
 * reserve at file scope; they are the library's own, and clang's
 * -Weverything would report each of them. */
#ifdef __clang__
#pragma clang diagnostic push
#if __has_warning("-Wreserved-identifier")
#pragma clang diagnostic ignored "-Wreserved-identifier"
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The class of byte c is _fw_ctype_[c + 1]; entry 0 belongs to EOF (-1). */
extern ANYFORM_CTYPE_API unsigned char _fw_ctype_[257];

/* Case maps indexed by byte value: a to z and the 11 accented small letters
 * that have a capital map up, A to Z and the 11 accented capitals map down,
 * every other byte (ß included) maps to itself. */
extern ANYFORM_CTYPE_API unsigned char tToUP[256];
extern ANYFORM_CTYPE_API unsigned char tToLOW[256];

/* The accented capitals and small letters, each list ended by a NUL:
 * Ä Ö Ü É È Í Ì Ó Ò Ú Ù and ä ö ü é è ß í ì ó ò ú ù. ß has no capital, so the
 * lists do not pair by position. */
extern ANYFORM_CTYPE_API unsigned char _uchars_[12];
extern ANYFORM_CTYPE_API unsigned char _lchars_[13];

/* The comparisons read bytes as unsigned values 0 to 255 and return 0 for
 * equal, otherwise the first differing pair's difference, left minus right
 * (-255 to 255). A null left pointer gives -1, a null right pointer alone 1. */

/* Compares two strings exactly. */
ANYFORM_CTYPE_API int mystrcmp(const char* lhs, const char* rhs);

/* Compares two areas exactly, byte by byte, until the first difference or
 * until count bytes have matched; a NUL does not end the walk, so count must
 * stay within both areas. A count of 0 or below compares nothing and gives 0. */
ANYFORM_CTYPE_API int mystrncmp(const char* lhs, const char* rhs, int count);

/* Compares two strings with the letters of both cases folded together. */
ANYFORM_CTYPE_API int mystrcasecmp(const char* lhs, const char* rhs);

/* Like mystrcasecmp, over at most count bytes. A count of 0 gives 0 before
 * the pointers are looked at, even null ones; a negative count sets no bound. */
ANYFORM_CTYPE_API int mystrncasecmp(const char* lhs, const char* rhs, int count);

#ifdef __cplusplus
}
#endif

#ifdef __clang__
#pragma clang diagnostic pop
#endif

/* Class tests and case maps, as <ctype.h> has them. Each takes an int that is
 * EOF or a byte value 0 to 255: a char from a string goes through unsigned
 * char first, as for <ctype.h>. They read the tables at each call, so a
 * program's change to a table shows. static inline means the same in C and
 * C++: each file that calls one has a copy of its own, and none is exported. */

static inline bool ct_isupper(int c) { return (_fw_ctype_[c + 1] & CT_UPPER) != 0; }
static inline bool ct_islower(int c) { return (_fw_ctype_[c + 1] & CT_LOWER) != 0; }
static inline bool ct_isdigit(int c) { return (_fw_ctype_[c + 1] & CT_DIGIT) != 0; }
static inline bool ct_isspace(int c) { return (_fw_ctype_[c + 1] & CT_SPACE) != 0; }
static inline bool ct_ispunct(int c) { return (_fw_ctype_[c + 1] & CT_PUNCT) != 0; }
static inline bool ct_iscntrl(int c) { return (_fw_ctype_[c + 1] & CT_CNTRL) != 0; }
static inline bool ct_isxdigit(int c) { return (_fw_ctype_[c + 1] & CT_XDIGIT) != 0; }
static inline bool ct_isblank(int c) { return (_fw_ctype_[c + 1] & CT_BLANK) != 0; }
/* A letter: capital or small. */
static inline bool ct_isalpha(int c) { return (_fw_ctype_[c + 1] & (CT_UPPER | CT_LOWER)) != 0; }
/* A letter or a decimal digit. */
static inline bool ct_isalnum(int c) {
    return (_fw_ctype_[c + 1] & (CT_UPPER | CT_LOWER | CT_DIGIT)) != 0;
}
/* Any class but control, white space and the blank. */
static inline bool ct_isgraph(int c) {
    return (_fw_ctype_[c + 1] & (CT_UPPER | CT_LOWER | CT_DIGIT | CT_PUNCT | CT_XDIGIT)) != 0;
}
/* A graphic character or the blank. */
static inline bool ct_isprint(int c) {
    return (_fw_ctype_[c + 1] &
            (CT_UPPER | CT_LOWER | CT_DIGIT | CT_PUNCT | CT_XDIGIT | CT_BLANK)) != 0;
}
/* The case maps leave EOF as it is. */
static inline int ct_toupper(int c) { return c == EOF ? EOF : tToUP[c]; }
static inline int ct_tolower(int c) { return c == EOF ? EOF : tToLOW[c]; }

#endif
