// The comparisons' paths: each path's four routines, and the one list of the
// paths this build has, which the resolvers, the tests and the benchmarks
// take. The installed header offers only the routines a program calls.
#ifndef ANYFORM_CTYPE_PATHS_HPP
#define ANYFORM_CTYPE_PATHS_HPP

#include <anyform/ctype.h>

#include <algorithm>
#include <cstddef>

#include "sanitizers.hpp"

// CMake names the paths this build has, from its list ANYFORM_CTYPE_PATHS:
// ANYFORM_PATH_BYTES always, ANYFORM_PATH_SSE2 and ANYFORM_PATH_AVX2 on
// x86-64, ANYFORM_PATH_NEON on AArch64. The routines a program calls choose
// among them once, as the program is loaded, where the loader runs GNU
// indirect functions' resolvers: glibc's on x86-64. Elsewhere the path is
// fixed when the module is compiled: the byte loop under a sanitizer that
// checks every byte (sanitizers.hpp) and without vector paths, else the
// build's first vector path.
#if defined(ANYFORM_BYTE_SANITIZER) || !(defined(ANYFORM_PATH_SSE2) || defined(ANYFORM_PATH_NEON))
#define ANYFORM_FIXED_PATH_BYTES 1
#elif defined(ANYFORM_PATH_NEON)
#define ANYFORM_FIXED_PATH_NEON 1
#elif !defined(__GLIBC__)
#define ANYFORM_FIXED_PATH_SSE2 1
#else
#define ANYFORM_CHOOSE_AT_LOAD 1
#endif

// The symbols of a path's routines. A fixed path's routines are the ones a
// program calls: they take the routines' own C names and are exported, so
// that nothing lies between a call and its walk. Every other path's are the
// module's own, as anyform_avx2_mystrcmp, a name a profile shows as it is.
#ifdef ANYFORM_FIXED_PATH_BYTES
#define ANYFORM_BYTES_SYMBOL(routine) asm(#routine) ANYFORM_CTYPE_API
#else
#define ANYFORM_BYTES_SYMBOL(routine) asm("anyform_bytes_" #routine)
#endif
#ifdef ANYFORM_FIXED_PATH_SSE2
#define ANYFORM_SSE2_SYMBOL(routine) asm(#routine) ANYFORM_CTYPE_API
#else
#define ANYFORM_SSE2_SYMBOL(routine) asm("anyform_sse2_" #routine)
#endif
#define ANYFORM_AVX2_SYMBOL(routine) asm("anyform_avx2_" #routine)
#ifdef ANYFORM_FIXED_PATH_NEON
#define ANYFORM_NEON_SYMBOL(routine) asm(#routine) ANYFORM_CTYPE_API
#else
#define ANYFORM_NEON_SYMBOL(routine) asm("anyform_neon_" #routine)
#endif

// Whether the CPU runs the AVX2 path: its file is compiled for AVX2, BMI1
// and BMI2, which every CPU with AVX2 that we know has, but a check of one
// is no check of the others. A macro, as __builtin_cpu_supports takes only
// a string literal; the caller has run __builtin_cpu_init where it must.
#define ANYFORM_CPU_RUNS_AVX2_PATH()                                        \
    (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && \
     __builtin_cpu_supports("bmi2"))

namespace anyform {

using Compare = int(const char* lhs, const char* rhs);
using CompareCounted = int(const char* lhs, const char* rhs, int count);

// Each path's routines, defined in its file, src/ctype_PATH.cpp, with the
// rules of the routine of that name (ctype_rules.hpp). mystrncasecmp with
// no bound calls its path's mystrcasecmp, which no copy of it there need
// hold: the call is a jump.
namespace bytes {
Compare mystrcmp ANYFORM_BYTES_SYMBOL(mystrcmp);
CompareCounted mystrncmp ANYFORM_BYTES_SYMBOL(mystrncmp);
[[gnu::noinline]] Compare mystrcasecmp ANYFORM_BYTES_SYMBOL(mystrcasecmp);
CompareCounted mystrncasecmp ANYFORM_BYTES_SYMBOL(mystrncasecmp);
}  // namespace bytes
namespace sse2 {
Compare mystrcmp ANYFORM_SSE2_SYMBOL(mystrcmp);
CompareCounted mystrncmp ANYFORM_SSE2_SYMBOL(mystrncmp);
[[gnu::noinline]] Compare mystrcasecmp ANYFORM_SSE2_SYMBOL(mystrcasecmp);
CompareCounted mystrncasecmp ANYFORM_SSE2_SYMBOL(mystrncasecmp);
}  // namespace sse2
namespace avx2 {
Compare mystrcmp ANYFORM_AVX2_SYMBOL(mystrcmp);
CompareCounted mystrncmp ANYFORM_AVX2_SYMBOL(mystrncmp);
[[gnu::noinline]] Compare mystrcasecmp ANYFORM_AVX2_SYMBOL(mystrcasecmp);
CompareCounted mystrncasecmp ANYFORM_AVX2_SYMBOL(mystrncasecmp);
}  // namespace avx2
namespace neon {
Compare mystrcmp ANYFORM_NEON_SYMBOL(mystrcmp);
CompareCounted mystrncmp ANYFORM_NEON_SYMBOL(mystrncmp);
[[gnu::noinline]] Compare mystrcasecmp ANYFORM_NEON_SYMBOL(mystrcasecmp);
CompareCounted mystrncasecmp ANYFORM_NEON_SYMBOL(mystrncasecmp);
}  // namespace neon

enum class Path { kBytes, kSse2, kAvx2, kNeon };

// A path's four routines, as the resolvers bind them.
struct PathRoutines {
    Compare* cmp;
    CompareCounted* ncmp;
    Compare* casecmp;
    CompareCounted* ncasecmp;
};

// A path of this build, with what a test must know of its loads.
struct PathEntry {
    Path path;
    const char* name;
    PathRoutines routines;
    std::size_t width;      // bytes a load reads
    std::size_t over_read;  // bytes a load may read before or past the strings, at most
    bool granule_rule;      // every load is of an aligned 16-byte block of the strings' own
};

// The paths this build has, the slower before the faster. The vector
// paths' walks read whole vectors within the strings' pages, up to a turn's
// steps past a byte of theirs, four of SSE2's and eight of AVX2's
// (ctype_page_walk.hpp), or only the strings' own aligned blocks
// (ctype_granule_walk.hpp).
inline constexpr PathEntry kPaths[] = {
    {Path::kBytes,
     "Bytes",
     {bytes::mystrcmp, bytes::mystrncmp, bytes::mystrcasecmp, bytes::mystrncasecmp},
     1,
     0,
     false},
#ifdef ANYFORM_PATH_SSE2
    {Path::kSse2,
     "Sse2",
     {sse2::mystrcmp, sse2::mystrncmp, sse2::mystrcasecmp, sse2::mystrncasecmp},
     16,
     std::size_t{4} * 16,
     false},
#endif
#ifdef ANYFORM_PATH_AVX2
    {Path::kAvx2,
     "Avx2",
     {avx2::mystrcmp, avx2::mystrncmp, avx2::mystrcasecmp, avx2::mystrncasecmp},
     32,
     std::size_t{8} * 32,
     false},
#endif
#ifdef ANYFORM_PATH_NEON
    {Path::kNeon,
     "Neon",
     {neon::mystrcmp, neon::mystrncmp, neon::mystrcasecmp, neon::mystrncasecmp},
     16,
     15,
     true},
#endif
};

// The entry of a path of this build.
constexpr const PathEntry& entry_of(Path path) {
    for (const PathEntry& entry : kPaths) {
        if (entry.path == path) return entry;
    }
    return kPaths[0];
}

// The path the routines take, chosen once: where they choose at load, the
// byte loop under valgrind, else AVX2 where the CPU has it (and BMI1 and
// BMI2, which that path takes too) and SSE2 on every
// other x86-64 CPU; elsewhere the fixed path. It is the one place that
// chooses, and what it reads of the CPU and valgrind changes no result.
Path choose_path();

// Whether this build and this CPU can take a path.
inline bool has_path(Path path) {
#ifdef ANYFORM_PATH_AVX2
    if (path == Path::kAvx2 && !ANYFORM_CPU_RUNS_AVX2_PATH()) return false;
#endif
    return std::ranges::any_of(kPaths, [path](const PathEntry& entry) { return entry.path == path; });
}

}  // namespace anyform

#endif
