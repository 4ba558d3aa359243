// The ways the character module's comparisons walk their strings. The
// installed header offers only the routines, which take the path chosen for
// this build and CPU; the module's own tests reach every path through here.
#ifndef ANYFORM_CTYPE_PATHS_HPP
#define ANYFORM_CTYPE_PATHS_HPP

#include <cstddef>

#include "sanitizers.hpp"

// The vector paths: SSE2 and AVX2 on x86-64, Advanced SIMD on AArch64,
// unless the build turns them off.
#if defined(__x86_64__) && !defined(ANYFORM_NO_SIMD)
#define ANYFORM_X86_PATHS 1
#elif defined(__aarch64__) && !defined(ANYFORM_NO_SIMD)
#define ANYFORM_NEON_PATH 1
#endif

// Under a sanitizer that checks every byte (sanitizers.hpp), the routines
// keep to the byte loop.

namespace anyform {

// The same, for code that tests them with if constexpr.
#ifdef ANYFORM_X86_PATHS
inline constexpr bool kX86Paths = true;
#else
inline constexpr bool kX86Paths = false;
#endif
#ifdef ANYFORM_NEON_PATH
inline constexpr bool kNeonPath = true;
#else
inline constexpr bool kNeonPath = false;
#endif
#ifdef ANYFORM_BYTE_SANITIZER
inline constexpr bool kByteSanitizer = true;
#else
inline constexpr bool kByteSanitizer = false;
#endif

enum class Path {
    kBytes,  // the byte loop: every target has it, and it is the reference
    kSse2,   // 16 bytes a step, on every x86-64 CPU
    kAvx2,   // 32 bytes a step, on CPUs that have AVX2
    kNeon,   // 16 bytes a step, on every AArch64 CPU
};

// has_path, chosen_path and the comparisons on one path are compiled only
// with ANYFORM_CTYPE_TESTING, into the objects the tests, benchmarks and
// fuzzers link; the library and the program carry none of them.

// Whether this build and this CPU can take a path.
bool has_path(Path path);

// The path the four routines take in this build, on this CPU, and under
// valgrind or not.
Path chosen_path();

// The four comparisons on one path, each with its routine's rules for null
// pointers and counts; a path that has_path denies must not be called.
template <Path P>
int strcmp_on(const char* lhs, const char* rhs);
template <Path P>
int strncmp_on(const char* lhs, const char* rhs, int count);
template <Path P>
int strcasecmp_on(const char* lhs, const char* rhs);
template <Path P>
int strncasecmp_on(const char* lhs, const char* rhs, int count);

// The four functions of one path that the routines are bound to when that
// path is chosen, for a test to hold the binding to.
struct PathRoutines {
    int (*cmp)(const char*, const char*);
    int (*ncmp)(const char*, const char*, int);
    int (*casecmp)(const char*, const char*);
    int (*ncasecmp)(const char*, const char*, int);
};
PathRoutines routines_of(Path path);

// What a walk compares and where it ends. Each routine's walk has a name,
// and the walk is chosen by it: walk<T, kStrncmp>.
struct Mode {
    bool fold;         // letters of both cases compare equal, as the fold table has them
    bool stop_at_nul;  // a NUL, on both sides, ends the walk
    bool bounded;      // the walk ends once `count` pairs have matched
};
inline constexpr Mode kStrcmp{.fold = false, .stop_at_nul = true, .bounded = false};
inline constexpr Mode kStrncmp{.fold = false, .stop_at_nul = false, .bounded = true};
// mystrcasecmp, and mystrncasecmp with a negative count
inline constexpr Mode kStrcasecmp{.fold = true, .stop_at_nul = true, .bounded = false};
inline constexpr Mode kStrncasecmp{.fold = true, .stop_at_nul = true, .bounded = true};

// The vector walks: each compares the bytes at a and b as unsigned values,
// folded through fold_map when the mode folds, and returns the difference of
// the pair that ends the walk (both bytes folded when folding), or 0 when
// `count` pairs match. A bounded walk's count is at least 1; an unbounded
// one does not read it. The caseless routines call them; the exact
// routines on each vector path, with their rules for null pointers and
// counts (ctype_rules.hpp), are whole in the path's file.
int sse2_strcmp(const char* lhs, const char* rhs);
int sse2_strncmp(const char* lhs, const char* rhs, int count);
int avx2_strcmp(const char* lhs, const char* rhs);
int avx2_strncmp(const char* lhs, const char* rhs, int count);
int neon_strcmp(const char* lhs, const char* rhs);
int neon_strncmp(const char* lhs, const char* rhs, int count);
template <Mode M>
int walk_sse2(const unsigned char* a, const unsigned char* b, std::size_t count,
              const unsigned char* fold_map);
template <Mode M>
int walk_avx2(const unsigned char* a, const unsigned char* b, std::size_t count,
              const unsigned char* fold_map);
template <Mode M>
int walk_neon(const unsigned char* a, const unsigned char* b, std::size_t count,
              const unsigned char* fold_map);

}  // namespace anyform

#endif
