// The character module for C++: the C interface of <anyform/ctype.h>, with
// its tables, class bits and four comparisons, and class tests and case maps
// that also take a char or a signed char.
#ifndef ANYFORM_CTYPE_HPP
#define ANYFORM_CTYPE_HPP

#include "ctype.h"

#include <cstdio>  // EOF, and the std:: names C++ programs have had from here

// The class tests and case maps of a char or a signed char read it as an
// unsigned byte: (char)0xFF is ÿ, never EOF. An unsigned char goes to the int
// form. Like the int forms, they are static inline.

static inline bool ct_isupper(char c) { return ct_isupper(static_cast<unsigned char>(c)); }
static inline bool ct_islower(char c) { return ct_islower(static_cast<unsigned char>(c)); }
static inline bool ct_isdigit(char c) { return ct_isdigit(static_cast<unsigned char>(c)); }
static inline bool ct_isspace(char c) { return ct_isspace(static_cast<unsigned char>(c)); }
static inline bool ct_ispunct(char c) { return ct_ispunct(static_cast<unsigned char>(c)); }
static inline bool ct_iscntrl(char c) { return ct_iscntrl(static_cast<unsigned char>(c)); }
static inline bool ct_isxdigit(char c) { return ct_isxdigit(static_cast<unsigned char>(c)); }
static inline bool ct_isblank(char c) { return ct_isblank(static_cast<unsigned char>(c)); }
static inline bool ct_isalpha(char c) { return ct_isalpha(static_cast<unsigned char>(c)); }
static inline bool ct_isalnum(char c) { return ct_isalnum(static_cast<unsigned char>(c)); }
static inline bool ct_isgraph(char c) { return ct_isgraph(static_cast<unsigned char>(c)); }
static inline bool ct_isprint(char c) { return ct_isprint(static_cast<unsigned char>(c)); }
static inline char ct_toupper(char c) {
    return static_cast<char>(ct_toupper(static_cast<unsigned char>(c)));
}
static inline char ct_tolower(char c) {
    return static_cast<char>(ct_tolower(static_cast<unsigned char>(c)));
}

static inline bool ct_isupper(signed char c) { return ct_isupper(static_cast<unsigned char>(c)); }
static inline bool ct_islower(signed char c) { return ct_islower(static_cast<unsigned char>(c)); }
static inline bool ct_isdigit(signed char c) { return ct_isdigit(static_cast<unsigned char>(c)); }
static inline bool ct_isspace(signed char c) { return ct_isspace(static_cast<unsigned char>(c)); }
static inline bool ct_ispunct(signed char c) { return ct_ispunct(static_cast<unsigned char>(c)); }
static inline bool ct_iscntrl(signed char c) { return ct_iscntrl(static_cast<unsigned char>(c)); }
static inline bool ct_isxdigit(signed char c) { return ct_isxdigit(static_cast<unsigned char>(c)); }
static inline bool ct_isblank(signed char c) { return ct_isblank(static_cast<unsigned char>(c)); }
static inline bool ct_isalpha(signed char c) { return ct_isalpha(static_cast<unsigned char>(c)); }
static inline bool ct_isalnum(signed char c) { return ct_isalnum(static_cast<unsigned char>(c)); }
static inline bool ct_isgraph(signed char c) { return ct_isgraph(static_cast<unsigned char>(c)); }
static inline bool ct_isprint(signed char c) { return ct_isprint(static_cast<unsigned char>(c)); }
static inline signed char ct_toupper(signed char c) {
    return static_cast<signed char>(ct_toupper(static_cast<unsigned char>(c)));
}
static inline signed char ct_tolower(signed char c) {
    return static_cast<signed char>(ct_tolower(static_cast<unsigned char>(c)));
}

#endif
