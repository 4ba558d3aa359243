// The character module's tables and its four comparisons, which take the C
// linkage their declarations give them.
#include <anyform/ctype.h>

#include "ctype_paths.hpp"
#include "ctype_rules.hpp"

#include <cstddef>
#include <cstdint>

#ifdef ANYFORM_VALGRIND_GATE
#include <valgrind/valgrind.h>
#endif

// On x86-64 the routines choose their path once, as GNU indirect functions,
// where the C library's loader runs their resolvers: glibc's. A sanitizer
// takes the byte loop, and elsewhere the path is the build's.
#if defined(ANYFORM_X86_PATHS) && !defined(ANYFORM_BYTE_SANITIZER) && defined(__GLIBC__)
#define ANYFORM_CHOOSE_AT_LOAD 1
#endif

// Marks the resolvers and every function they call: they run while the
// loader relocates the program, and the resolvers say what that allows.
#define ANYFORM_AT_LOAD __attribute__((no_stack_protector))

// clang-format off

// Entry 0 is EOF; the entry of byte c follows at c + 1, so the offsets below
// name the byte. 0x20 control, 0x28 control and space, 0x88 space and blank,
// 0x10 punctuation, 0x44 digit, 0x41 and 0x42 capital and small hex digit,
// 0x01 capital, 0x02 small; above 0x7F only the 23 accented letters have a
// class.
unsigned char _fw_ctype_[257] = {
    /* EOF  */ 0x00,
    /* 0x00 */ 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x28, 0x28, 0x28, 0x28, 0x28, 0x20, 0x20,
    /* 0x10 */ 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    /* 0x20 */ 0x88, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
    /* 0x30 */ 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
    /* 0x40 */ 0x10, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    /* 0x50 */ 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x10, 0x10, 0x10, 0x10, 0x10,
    /* 0x60 */ 0x10, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02,
    /* 0x70 */ 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x10, 0x10, 0x10, 0x10, 0x20,
    /* 0x80 */ 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    /* 0x90 */ 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    /* 0xA0 */ 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    /* 0xB0 */ 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    /* 0xC0 */ 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
    /* 0xD0 */ 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02,
    /* 0xE0 */ 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00,
    /* 0xF0 */ 0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00, 0x02, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00,
};

unsigned char tToUP[256] = {
    /* 0x00 */ 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    /* 0x10 */ 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    /* 0x20 */ 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    /* 0x30 */ 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    /* 0x40 */ 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    /* 0x50 */ 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    /* 0x60 */ 0x60, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    /* 0x70 */ 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    /* 0x80 */ 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
    /* 0x90 */ 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    /* 0xA0 */ 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    /* 0xB0 */ 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    /* 0xC0 */ 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    /* 0xD0 */ 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    /* 0xE0 */ 0xE0, 0xE1, 0xE2, 0xE3, 0xC4, 0xE5, 0xE6, 0xE7, 0xC8, 0xC9, 0xEA, 0xEB, 0xCC, 0xCD, 0xEE, 0xEF,
    /* 0xF0 */ 0xF0, 0xF1, 0xD2, 0xD3, 0xF4, 0xF5, 0xD6, 0xF7, 0xF8, 0xD9, 0xDA, 0xFB, 0xDC, 0xFD, 0xFE, 0xFF,
};

// The lower-case map. It fills both tToLOW and the private fold table, which
// a program that writes to tToLOW does not disturb.
#define LOWER_CASE_MAP \
    /* 0x00 */ 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, \
    /* 0x10 */ 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, \
    /* 0x20 */ 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, \
    /* 0x30 */ 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, \
    /* 0x40 */ 0x40, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, \
    /* 0x50 */ 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, \
    /* 0x60 */ 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, \
    /* 0x70 */ 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, \
    /* 0x80 */ 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, \
    /* 0x90 */ 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, \
    /* 0xA0 */ 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, \
    /* 0xB0 */ 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, \
    /* 0xC0 */ 0xC0, 0xC1, 0xC2, 0xC3, 0xE4, 0xC5, 0xC6, 0xC7, 0xE8, 0xE9, 0xCA, 0xCB, 0xEC, 0xED, 0xCE, 0xCF, \
    /* 0xD0 */ 0xD0, 0xD1, 0xF2, 0xF3, 0xD4, 0xD5, 0xF6, 0xD7, 0xD8, 0xF9, 0xFA, 0xDB, 0xFC, 0xDD, 0xDE, 0xDF, \
    /* 0xE0 */ 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, \
    /* 0xF0 */ 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,

unsigned char tToLOW[256] = { LOWER_CASE_MAP };

unsigned char _uchars_[12] = {
    0xC4, 0xD6, 0xDC, 0xC9, 0xC8, 0xCD, 0xCC, 0xD3, 0xD2, 0xDA, 0xD9, 0x00,
};

unsigned char _lchars_[13] = {
    0xE4, 0xF6, 0xFC, 0xE9, 0xE8, 0xDF, 0xED, 0xEC, 0xF3, 0xF2, 0xFA, 0xF9, 0x00,
};

namespace {

// The fold of the case-insensitive comparisons: every letter to its small
// form. Only NUL folds to NUL, so a walk that stops at a folded NUL has
// reached the end of both strings.
const unsigned char charmap[256] = { LOWER_CASE_MAP };

}  // namespace

#undef LOWER_CASE_MAP

// clang-format on

namespace anyform {
namespace {

// Whether the CPU has AVX2. Before the compiler's runtime has run its own
// start-up, as when the loader asks the routines' resolvers below, the CPU's
// features are read here first. The resolvers below and the tests' entry points ask it; a build
// may have neither.
[[maybe_unused]] ANYFORM_AT_LOAD bool cpu_has_avx2() {
#ifdef ANYFORM_X86_PATHS
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

#ifdef ANYFORM_CHOOSE_AT_LOAD
// Whether the program runs under valgrind. memcheck forgives a load past
// the end of a heap block only when it is naturally aligned, and the x86-64
// paths' loads are not, so there the routines take the byte loop, under
// every valgrind tool alike. A build without valgrind's header has no gate.
ANYFORM_AT_LOAD bool under_valgrind() {
#ifdef ANYFORM_VALGRIND_GATE
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}
#endif

// The path a build takes where it does not choose at load: the byte loop
// under a sanitizer that checks every byte (sanitizers.hpp) and without
// vector paths, Advanced SIMD on AArch64, which every such CPU has, and
// SSE2 on an x86-64 whose loader runs no resolvers.
[[maybe_unused]] constexpr Path kBuildPath = kByteSanitizer ? Path::kBytes
                                             : kNeonPath    ? Path::kNeon
                                             : kX86Paths    ? Path::kSse2
                                                            : Path::kBytes;

// The path the routines take: where they choose at load, the byte loop
// under valgrind, else AVX2 where the CPU has it and SSE2 on every other
// x86-64 CPU. This is the one place that chooses; the resolvers below and
// the tests' entry points ask it.
[[maybe_unused]] ANYFORM_AT_LOAD Path choose_path() {
#ifdef ANYFORM_CHOOSE_AT_LOAD
    if (under_valgrind()) return Path::kBytes;
    return cpu_has_avx2() ? Path::kAvx2 : Path::kSse2;
#else
    return kBuildPath;
#endif
}

// The byte loop: the walk of ctype_paths.hpp one pair at a time, on any
// target. It reads no byte past the pair that ends the walk.
template <Mode M>
int walk_bytes(const unsigned char* a, const unsigned char* b, std::size_t count) {
    const std::size_t end = M.bounded ? count : SIZE_MAX;
#pragma GCC unroll 4
    for (std::size_t i = 0; i < end; ++i) {
        const int x = M.fold ? charmap[a[i]] : a[i];
        const int y = M.fold ? charmap[b[i]] : b[i];
        if (x != y || (M.stop_at_nul && x == 0)) return x - y;
    }
    return 0;
}

// The walks of path P, the fold table given to them. A path this build
// lacks is never called, as has_path tells, and its walk is the byte loop's.
template <Path P>
struct On {
    template <Mode M>
    static int walk(const unsigned char* a, const unsigned char* b, std::size_t count) {
        if constexpr (kX86Paths && P == Path::kSse2) {
            return walk_sse2<M>(a, b, count, charmap);
        } else if constexpr (kX86Paths && P == Path::kAvx2) {
            return walk_avx2<M>(a, b, count, charmap);
        } else if constexpr (kNeonPath && P == Path::kNeon) {
            return walk_neon<M>(a, b, count, charmap);
        } else {
            return walk_bytes<M>(a, b, count);
        }
    }
};

// The four routines on path P: here, over its walks, or for the exact ones
// on a vector path, whole in the path's own file (ctype_rules.hpp). Each is
// called directly, as a sanitizer of calls through pointers would check.
template <Path P>
struct Routines {
    static int cmp(const char* lhs, const char* rhs) { return strcmp_by<On<P>>(lhs, rhs); }
    static int ncmp(const char* lhs, const char* rhs, int count) {
        return strncmp_by<On<P>>(lhs, rhs, count);
    }
    static int casecmp(const char* lhs, const char* rhs) { return strcasecmp_by<On<P>>(lhs, rhs); }
    static int ncasecmp(const char* lhs, const char* rhs, int count) {
        return strncasecmp_by<On<P>>(lhs, rhs, count);
    }
};
#ifdef ANYFORM_X86_PATHS
template <>
struct Routines<Path::kSse2> {
    static int cmp(const char* lhs, const char* rhs) { return sse2_strcmp(lhs, rhs); }
    static int ncmp(const char* lhs, const char* rhs, int count) {
        return sse2_strncmp(lhs, rhs, count);
    }
    static int casecmp(const char* lhs, const char* rhs) {
        return strcasecmp_by<On<Path::kSse2>>(lhs, rhs);
    }
    static int ncasecmp(const char* lhs, const char* rhs, int count) {
        return strncasecmp_by<On<Path::kSse2>>(lhs, rhs, count);
    }
};
template <>
struct Routines<Path::kAvx2> {
    static int cmp(const char* lhs, const char* rhs) { return avx2_strcmp(lhs, rhs); }
    static int ncmp(const char* lhs, const char* rhs, int count) {
        return avx2_strncmp(lhs, rhs, count);
    }
    static int casecmp(const char* lhs, const char* rhs) {
        return strcasecmp_by<On<Path::kAvx2>>(lhs, rhs);
    }
    static int ncasecmp(const char* lhs, const char* rhs, int count) {
        return strncasecmp_by<On<Path::kAvx2>>(lhs, rhs, count);
    }
};
#endif
#ifdef ANYFORM_NEON_PATH
template <>
struct Routines<Path::kNeon> {
    static int cmp(const char* lhs, const char* rhs) { return neon_strcmp(lhs, rhs); }
    static int ncmp(const char* lhs, const char* rhs, int count) {
        return neon_strncmp(lhs, rhs, count);
    }
    static int casecmp(const char* lhs, const char* rhs) {
        return strcasecmp_by<On<Path::kNeon>>(lhs, rhs);
    }
    static int ncasecmp(const char* lhs, const char* rhs, int count) {
        return strncasecmp_by<On<Path::kNeon>>(lhs, rhs, count);
    }
};
#endif

}  // namespace

// The entry points of ctype_paths.hpp, which reach each path on its own: only
// the tests' and benchmarks' build of these sources has them.
#ifdef ANYFORM_CTYPE_TESTING

bool has_path(Path path) {
    switch (path) {
        case Path::kBytes: return true;  // every build has the byte loop
        case Path::kSse2: return kX86Paths;
        case Path::kAvx2: return kX86Paths && cpu_has_avx2();
        case Path::kNeon: return kNeonPath;
    }
    return false;
}

Path chosen_path() { return choose_path(); }

template <Path P>
int strcmp_on(const char* lhs, const char* rhs) {
    return Routines<P>::cmp(lhs, rhs);
}
template <Path P>
int strncmp_on(const char* lhs, const char* rhs, int count) {
    return Routines<P>::ncmp(lhs, rhs, count);
}
template <Path P>
int strcasecmp_on(const char* lhs, const char* rhs) {
    return Routines<P>::casecmp(lhs, rhs);
}
template <Path P>
int strncasecmp_on(const char* lhs, const char* rhs, int count) {
    return Routines<P>::ncasecmp(lhs, rhs, count);
}

PathRoutines routines_of(Path path) {
#ifdef ANYFORM_X86_PATHS
    if (path == Path::kSse2) {
        return {sse2_strcmp, sse2_strncmp, strcasecmp_by<On<Path::kSse2>>,
                strncasecmp_by<On<Path::kSse2>>};
    }
    if (path == Path::kAvx2) {
        return {avx2_strcmp, avx2_strncmp, strcasecmp_by<On<Path::kAvx2>>,
                strncasecmp_by<On<Path::kAvx2>>};
    }
#endif
#ifdef ANYFORM_NEON_PATH
    if (path == Path::kNeon) {
        return {neon_strcmp, neon_strncmp, strcasecmp_by<On<Path::kNeon>>,
                strncasecmp_by<On<Path::kNeon>>};
    }
#endif
    static_cast<void>(path);
    return {strcmp_by<On<Path::kBytes>>, strncmp_by<On<Path::kBytes>>,
            strcasecmp_by<On<Path::kBytes>>, strncasecmp_by<On<Path::kBytes>>};
}

#define ANYFORM_PATH(P)                                        \
    template int strcmp_on<P>(const char*, const char*);       \
    template int strncmp_on<P>(const char*, const char*, int); \
    template int strcasecmp_on<P>(const char*, const char*);   \
    template int strncasecmp_on<P>(const char*, const char*, int);
ANYFORM_PATH(Path::kBytes)
ANYFORM_PATH(Path::kSse2)
ANYFORM_PATH(Path::kAvx2)
ANYFORM_PATH(Path::kNeon)
#undef ANYFORM_PATH

#endif  // ANYFORM_CTYPE_TESTING

}  // namespace anyform

#ifdef ANYFORM_CHOOSE_AT_LOAD

// On x86-64 each routine is a GNU indirect function: while the loader
// relocates the program, before any of its own code runs, it calls the
// routine's resolver once, which returns the routine on the chosen path,
// and every call then goes there directly. What the resolvers cache is a
// fact about the CPU and valgrind, which changes no result, so the routines
// still keep no state, and any thread may call them.
//
// In a static program the C library runs the resolvers before it has set up
// thread-local storage, where the stack protector's canary and errno live.
// So the resolvers and everything they call keep to what the C library's
// own resolvers do there: no stack protector, which ANYFORM_AT_LOAD turns
// off whatever the build's flags, no thread-local storage, no errno and no
// call into the C library (__builtin_cpu_init is the compiler's runtime,
// made to be called there).
namespace {

using Compare = int(const char*, const char*);
using CompareCounted = int(const char*, const char*, int);

template <class Routine>
ANYFORM_AT_LOAD Routine* on_chosen_path(Routine* bytes, Routine* sse2, Routine* avx2) {
    switch (anyform::choose_path()) {
        case anyform::Path::kAvx2: return avx2;
        case anyform::Path::kSse2: return sse2;
        case anyform::Path::kBytes:
        case anyform::Path::kNeon: break;
    }
    return bytes;
}

}  // namespace

// The resolvers have C names, which the ifunc attributes below name, and
// hidden visibility: clang finds no function of internal linkage by name.
extern "C" {
// NOLINTBEGIN(readability-identifier-naming)
[[gnu::visibility("hidden")]] ANYFORM_AT_LOAD Compare* anyform_resolve_mystrcmp() {
    using anyform::On;
    using anyform::Path;
    return on_chosen_path(anyform::strcmp_by<On<Path::kBytes>>, anyform::sse2_strcmp,
                          anyform::avx2_strcmp);
}
[[gnu::visibility("hidden")]] ANYFORM_AT_LOAD CompareCounted* anyform_resolve_mystrncmp() {
    using anyform::On;
    using anyform::Path;
    return on_chosen_path(anyform::strncmp_by<On<Path::kBytes>>, anyform::sse2_strncmp,
                          anyform::avx2_strncmp);
}
[[gnu::visibility("hidden")]] ANYFORM_AT_LOAD Compare* anyform_resolve_mystrcasecmp() {
    using anyform::On;
    using anyform::Path;
    using anyform::strcasecmp_by;
    return on_chosen_path(strcasecmp_by<On<Path::kBytes>>, strcasecmp_by<On<Path::kSse2>>,
                          strcasecmp_by<On<Path::kAvx2>>);
}
[[gnu::visibility("hidden")]] ANYFORM_AT_LOAD CompareCounted* anyform_resolve_mystrncasecmp() {
    using anyform::On;
    using anyform::Path;
    using anyform::strncasecmp_by;
    return on_chosen_path(strncasecmp_by<On<Path::kBytes>>, strncasecmp_by<On<Path::kSse2>>,
                          strncasecmp_by<On<Path::kAvx2>>);
}
// NOLINTEND(readability-identifier-naming)
}

int mystrcmp(const char* lhs, const char* rhs) __attribute__((ifunc("anyform_resolve_mystrcmp")));
int mystrncmp(const char* lhs, const char* rhs, int count)
    __attribute__((ifunc("anyform_resolve_mystrncmp")));
int mystrcasecmp(const char* lhs, const char* rhs)
    __attribute__((ifunc("anyform_resolve_mystrcasecmp")));
int mystrncasecmp(const char* lhs, const char* rhs, int count)
    __attribute__((ifunc("anyform_resolve_mystrncasecmp")));

#else

// Elsewhere the path is known when the module is compiled.
int mystrcmp(const char* lhs, const char* rhs) {
    return anyform::Routines<anyform::kBuildPath>::cmp(lhs, rhs);
}

int mystrncmp(const char* lhs, const char* rhs, int count) {
    return anyform::Routines<anyform::kBuildPath>::ncmp(lhs, rhs, count);
}

int mystrcasecmp(const char* lhs, const char* rhs) {
    return anyform::Routines<anyform::kBuildPath>::casecmp(lhs, rhs);
}

int mystrncasecmp(const char* lhs, const char* rhs, int count) {
    return anyform::Routines<anyform::kBuildPath>::ncasecmp(lhs, rhs, count);
}

#endif
