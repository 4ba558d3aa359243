// What this x86-64 CPU offers the comparisons, read by the tests
// themselves from CPUID and XCR0, apart from the module's own check, so
// that a check that is wrong either way shows. On other targets it reads
// nothing and offers nothing.
#ifndef ANYFORM_TESTS_CPU_HPP
#define ANYFORM_TESTS_CPU_HPP

#ifdef __x86_64__
#include <cpuid.h>
#endif

namespace cpu {

struct Features {
    bool avx = false;           // CPUID leaf 1, ECX bit 28
    bool avx2 = false;          // CPUID leaf 7, subleaf 0, EBX bit 5
    bool bmi1 = false;          // the same, EBX bit 3
    bool bmi2 = false;          // the same, EBX bit 8
    bool os_keeps_ymm = false;  // the OS saves the SSE and AVX registers: XCR0 bits 1 and 2
};

inline Features read() {
    Features cpu;
#ifdef __x86_64__
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    const unsigned highest = __get_cpuid_max(0, nullptr);
    if (highest < 1) return cpu;
    __get_cpuid(1, &eax, &ebx, &ecx, &edx);
    cpu.avx = (ecx & bit_AVX) != 0;
    // XCR0 can be read only where the OS has turned XSAVE on, as OSXSAVE
    // (leaf 1, ECX bit 27) tells: elsewhere, a Nehalem say, xgetbv raises
    // SIGILL.
    if ((ecx & bit_OSXSAVE) != 0) {
        unsigned xcr0 = 0;
        unsigned xcr0_high = 0;
        asm volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
        cpu.os_keeps_ymm = (xcr0 & 0x6) == 0x6;
    }
    if (highest >= 7) {
        __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx);
        cpu.avx2 = (ebx & bit_AVX2) != 0;
        cpu.bmi1 = (ebx & bit_BMI) != 0;
        cpu.bmi2 = (ebx & bit_BMI2) != 0;
    }
#endif
    return cpu;
}

// Whether a program may run the AVX2 path's instructions here: AVX2, and
// BMI1 and BMI2, which the path takes too.
inline bool can_run_avx2_path(const Features& cpu) {
    return cpu.avx2 && cpu.bmi1 && cpu.bmi2 && cpu.os_keeps_ymm;
}

}  // namespace cpu

#endif
