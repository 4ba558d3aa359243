// The ways the tests reach the comparisons: each path of the build's list on
// its own, through the module's internal header, and the routines as a
// program calls them, on the path they chose.
#ifndef ANYFORM_TESTS_WAYS_HPP
#define ANYFORM_TESTS_WAYS_HPP

#include <anyform/ctype.hpp>

#include <cstddef>
#include <vector>

#include "ctype_paths.hpp"

struct Way {
    const char* name;
    bool available;  // whether this CPU can take it
    int (*cmp)(const char*, const char*);
    int (*ncmp)(const char*, const char*, int);
    int (*casecmp)(const char*, const char*);
    int (*ncasecmp)(const char*, const char*, int);
    std::size_t width;   // bytes a load reads
    std::size_t margin;  // bytes of their own a way's strings need around them, its loads'
    bool granule_rule;   // every load is of an aligned 16-byte block of the strings' own
};

// Every way, the byte loop first: it is the reference the others are held
// to. The routines' strings are a program's, with no margin around them.
inline std::vector<Way> ways() {
    std::vector<Way> all;
    for (const anyform::PathEntry& path : anyform::kPaths) {
        const anyform::PathRoutines& r = path.routines;
        all.push_back({path.name, anyform::has_path(path.path), r.cmp, r.ncmp, r.casecmp,
                       r.ncasecmp, path.width, path.over_read, path.granule_rule});
    }
    const anyform::PathEntry& chosen = anyform::entry_of(anyform::choose_path());
    all.push_back({"Routines", true, mystrcmp, mystrncmp, mystrcasecmp, mystrncasecmp, chosen.width,
                   0, chosen.granule_rule});
    return all;
}

#endif
