// The four routines' rules for null pointers and counts, written once for
// every way: each routine is one of these over a walker, a class whose
// walk<M>(a, b, count) is the walk of ctype_paths.hpp for mode M. The byte
// loop's and the caseless routines are put together in ctype.cpp, where the
// fold table is; the exact routines on a vector path are whole in that
// path's file, so that a call goes straight into its walk.
#ifndef ANYFORM_CTYPE_RULES_HPP
#define ANYFORM_CTYPE_RULES_HPP

#include <cstddef>

#include "ctype_paths.hpp"

namespace anyform {
// NOLINTNEXTLINE(cert-dcl59-cpp): internal linkage, so each instruction set keeps its own copy
namespace {

inline const unsigned char* bytes_of(const char* s) {
    return reinterpret_cast<const unsigned char*>(s);
}

template <class Walker>
int strcmp_by(const char* lhs, const char* rhs) {
    if (lhs == nullptr) return -1;
    if (rhs == nullptr) return 1;
    return Walker::template walk<kStrcmp>(bytes_of(lhs), bytes_of(rhs), 0);
}

template <class Walker>
int strncmp_by(const char* lhs, const char* rhs, int count) {
    if (lhs == nullptr) return -1;
    if (rhs == nullptr) return 1;
    // A count of 0 compares nothing, and neither does a negative one. NULs
    // are compared like any other byte.
    if (count <= 0) return 0;
    return Walker::template walk<kStrncmp>(bytes_of(lhs), bytes_of(rhs),
                                           static_cast<std::size_t>(count));
}

template <class Walker>
int strcasecmp_by(const char* lhs, const char* rhs) {
    if (lhs == nullptr) return -1;
    if (rhs == nullptr) return 1;
    return Walker::template walk<kStrcasecmp>(bytes_of(lhs), bytes_of(rhs), 0);
}

template <class Walker>
int strncasecmp_by(const char* lhs, const char* rhs, int count) {
    if (count == 0) return 0;
    if (lhs == nullptr) return -1;
    if (rhs == nullptr) return 1;
    // A negative count sets no bound: the walk ends at the first difference
    // or at the NUL.
    if (count < 0) return Walker::template walk<kStrcasecmp>(bytes_of(lhs), bytes_of(rhs), 0);
    return Walker::template walk<kStrncasecmp>(bytes_of(lhs), bytes_of(rhs),
                                               static_cast<std::size_t>(count));
}

}  // namespace
}  // namespace anyform

#endif
