// The four routines' rules for null pointers and counts, written once for
// every path: each path's file defines its routines as these over its walks
// (ctype_walk.hpp has what a walk does).
#ifndef ANYFORM_CTYPE_RULES_HPP
#define ANYFORM_CTYPE_RULES_HPP

#include <cstddef>

#include "ctype_walk.hpp"

namespace anyform {
// NOLINTNEXTLINE(cert-dcl59-cpp): internal linkage, so each instruction set keeps its own copy
namespace {

// A walk of one mode, which the rules call once they have settled the nulls
// and the count. The rules take it, and the routine a negative count goes
// to, by reference, which makes each call a direct one: a sanitizer of calls
// through pointers has nothing to check there.
using ModeWalk = int(const unsigned char* a, const unsigned char* b, std::size_t count);

inline const unsigned char* bytes_of(const char* s) {
    return reinterpret_cast<const unsigned char*>(s);
}

template <ModeWalk& kStrcmpWalk>
int strcmp_by(const char* lhs, const char* rhs) {
    if (lhs == nullptr) return -1;
    if (rhs == nullptr) return 1;
    return kStrcmpWalk(bytes_of(lhs), bytes_of(rhs), 0);
}

template <ModeWalk& kStrncmpWalk>
int strncmp_by(const char* lhs, const char* rhs, int count) {
    if (lhs == nullptr) return -1;
    if (rhs == nullptr) return 1;
    // A count of 0 compares nothing, and neither does a negative one. NULs
    // are compared like any other byte.
    if (count <= 0) return 0;
    return kStrncmpWalk(bytes_of(lhs), bytes_of(rhs), static_cast<std::size_t>(count));
}

template <ModeWalk& kStrcasecmpWalk>
int strcasecmp_by(const char* lhs, const char* rhs) {
    if (lhs == nullptr) return -1;
    if (rhs == nullptr) return 1;
    return kStrcasecmpWalk(bytes_of(lhs), bytes_of(rhs), 0);
}

template <ModeWalk& kStrncasecmpWalk, int (&kStrcasecmp)(const char*, const char*)>
int strncasecmp_by(const char* lhs, const char* rhs, int count) {
    if (count == 0) return 0;
    if (lhs == nullptr) return -1;
    if (rhs == nullptr) return 1;
    // A negative count sets no bound: the path's mystrcasecmp walks to the
    // first difference or to the NUL.
    if (count < 0) return kStrcasecmp(lhs, rhs);
    return kStrncasecmpWalk(bytes_of(lhs), bytes_of(rhs), static_cast<std::size_t>(count));
}

}  // namespace
}  // namespace anyform

#endif
