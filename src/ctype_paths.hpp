// The ways the character module's comparisons walk their strings. The
// installed header offers only the routines, which take the fastest way this
// build and CPU have; the module's own tests reach every way through here.
#ifndef ANYFORM_CTYPE_PATHS_HPP
#define ANYFORM_CTYPE_PATHS_HPP

#include <cstddef>

// The vector paths exist on x86-64, unless the build turns them off.
#if defined(__x86_64__) && !defined(ANYFORM_NO_SIMD)
#define ANYFORM_VECTOR_PATHS 1
#endif

namespace anyform {

enum class Path {
    kBytes,    // the byte loop: every target has it, and it is the reference
    kSse2,     // 16 bytes a step, on every x86-64 CPU
    kAvx2,     // 32 bytes a step, on CPUs that have AVX2
    kFastest,  // what the routines take: the fastest path this build and CPU have
};

// Whether this build and this CPU can take a path.
bool has_path(Path path);

// The four comparisons on one path, each with its routine's null and count
// rules; a path that has_path denies must not be called.
template <Path P>
int strcmp_on(const char* lhs, const char* rhs);
template <Path P>
int strncmp_on(const char* lhs, const char* rhs, int count);
template <Path P>
int strcasecmp_on(const char* lhs, const char* rhs);
template <Path P>
int strncasecmp_on(const char* lhs, const char* rhs, int count);

// The walk the comparisons share: Fold compares the letters of both cases
// as equal, StopAtNul ends the walk at a NUL, Bounded ends it after count
// pairs, count being at least 1 (it is not read otherwise). Each returns the
// difference of the pair that ends the walk, both bytes folded through
// `fold` when Fold, or 0 when count pairs match.
template <bool Fold, bool StopAtNul, bool Bounded>
int walk_sse2(const unsigned char* a, const unsigned char* b, std::size_t count,
              const unsigned char* fold);
template <bool Fold, bool StopAtNul, bool Bounded>
int walk_avx2(const unsigned char* a, const unsigned char* b, std::size_t count,
              const unsigned char* fold);

}  // namespace anyform

#endif
