// The four routines' rules for null pointers and counts, written once for
// every path: each path's file defines its routines as these over its walks
// (ctype_walk.hpp has what a walk does). A path gives them as a class P:
//
//   P::clear(a, b)              whether the walk may start at once: neither
//                               pointer is null, nor anything else the walk
//                               cannot start from, in one test;
//   P::near(a, b)               where clear was false of pointers that are
//                               not null, whether they take the other start;
//   P::near_end<M>(a, b, count) that start, to the walk's end;
//   P::walk<M>(a, b, count)     the walk, from pair 0.
//
// Each way out of the rules is a return or a tail call: a call that came
// back into a walk of AVX2's vectors would make GCC align a frame for them
// on every call.
#ifndef ANYFORM_CTYPE_RULES_HPP
#define ANYFORM_CTYPE_RULES_HPP

#include <cstddef>

#include "ctype_walk.hpp"

namespace anyform {
// NOLINTNEXTLINE(cert-dcl59-cpp): internal linkage, so each instruction set keeps its own copy
namespace {

inline const unsigned char* bytes_of(const char* s) {
    return reinterpret_cast<const unsigned char*>(s);
}

// A count the rules have found positive, as a walk takes it.
inline std::size_t pairs_of(int count) { return static_cast<unsigned>(count); }

template <class P>
int strcmp_by(const char* lhs, const char* rhs) {
    const unsigned char* a = bytes_of(lhs);
    const unsigned char* b = bytes_of(rhs);
    if (!P::clear(a, b)) [[unlikely]] {
        if (a == nullptr) return -1;
        if (b == nullptr) return 1;
        if (P::near(a, b)) return P::template near_end<kStrcmp>(a, b, 0);
    }
    return P::template walk<kStrcmp>(a, b, 0);
}

template <class P>
int strncmp_by(const char* lhs, const char* rhs, int count) {
    const unsigned char* a = bytes_of(lhs);
    const unsigned char* b = bytes_of(rhs);
    if (!P::clear(a, b)) [[unlikely]] {
        if (a == nullptr) return -1;
        if (b == nullptr) return 1;
        if (count > 0 && P::near(a, b)) {
            return P::template near_end<kStrncmp>(a, b, pairs_of(count));
        }
    }
    // A count of 0 compares nothing, and neither does a negative one: no byte
    // is read. NULs are compared like any other byte.
    if (count <= 0) [[unlikely]] return 0;
    return P::template walk<kStrncmp>(a, b, pairs_of(count));
}

template <class P>
int strcasecmp_by(const char* lhs, const char* rhs) {
    const unsigned char* a = bytes_of(lhs);
    const unsigned char* b = bytes_of(rhs);
    if (!P::clear(a, b)) [[unlikely]] {
        if (a == nullptr) return -1;
        if (b == nullptr) return 1;
        if (P::near(a, b)) return P::template near_end<kStrcasecmp>(a, b, 0);
    }
    return P::template walk<kStrcasecmp>(a, b, 0);
}

// A negative count sets no bound: the path's mystrcasecmp walks to the first
// difference or to the NUL. It is taken by reference, which makes the call a
// direct one: a sanitizer of calls through pointers has nothing to check.
template <class P, int (&kStrcasecmp)(const char*, const char*)>
int strncasecmp_by(const char* lhs, const char* rhs, int count) {
    const unsigned char* a = bytes_of(lhs);
    const unsigned char* b = bytes_of(rhs);
    if (!P::clear(a, b)) [[unlikely]] {
        // A count of 0 gives 0 before the pointers are looked at.
        if (count == 0) return 0;
        if (a == nullptr) return -1;
        if (b == nullptr) return 1;
        if (count > 0 && P::near(a, b)) {
            return P::template near_end<kStrncasecmp>(a, b, pairs_of(count));
        }
    }
    if (count > 0) [[likely]] return P::template walk<kStrncasecmp>(a, b, pairs_of(count));
    if (count == 0) return 0;
    return kStrcasecmp(lhs, rhs);
}

// The start of walks that may start from any pointers that are not null,
// the byte loop's and the granule rule's: their P derives from it and adds
// walk<M>.
struct AnyStart {
    static bool clear(const unsigned char* a, const unsigned char* b) {
        return a != nullptr && b != nullptr;
    }
    static bool near(const unsigned char* /*a*/, const unsigned char* /*b*/) { return false; }
    template <Mode M>
    static int near_end(const unsigned char* /*a*/, const unsigned char* /*b*/,
                        std::size_t /*count*/) {
        return 0;
    }
};

}  // namespace
}  // namespace anyform

#endif
