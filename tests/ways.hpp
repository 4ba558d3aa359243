// The ways the tests reach the comparisons: each path on its own, through
// the module's internal header, and the routines as a program calls them,
// on the path they choose.
#ifndef ANYFORM_TESTS_WAYS_HPP
#define ANYFORM_TESTS_WAYS_HPP

#include <anyform/ctype.hpp>

#include <vector>

#include "ctype_paths.hpp"

struct Way {
    const char* name;
    bool available;  // whether this build and this CPU have it
    int (*cmp)(const char*, const char*);
    int (*ncmp)(const char*, const char*, int);
    int (*casecmp)(const char*, const char*);
    int (*ncasecmp)(const char*, const char*, int);
};

template <anyform::Path P>
Way path_way(const char* name) {
    return {name,
            anyform::has_path(P),
            anyform::strcmp_on<P>,
            anyform::strncmp_on<P>,
            anyform::strcasecmp_on<P>,
            anyform::strncasecmp_on<P>};
}

// Every way, the byte loop first: it is the reference the others are held to.
inline std::vector<Way> ways() {
    using anyform::Path;
    return {path_way<Path::kBytes>("Bytes"),
            path_way<Path::kSse2>("Sse2"),
            path_way<Path::kAvx2>("Avx2"),
            path_way<Path::kNeon>("Neon"),
            {"Routines", true, mystrcmp, mystrncmp, mystrcasecmp, mystrncasecmp}};
}

#endif
