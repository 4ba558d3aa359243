// Text of ANYFORM_BENCH_PAD bytes, and nothing else: bench/CMakeLists.txt
// links it before the benchmark's own code and the module's, so that each
// build of the benchmark (a placement, bench/ctype.sh) has both that many
// bytes further on.
#ifndef ANYFORM_BENCH_PAD
#error "ANYFORM_BENCH_PAD gives the padding's bytes"
#endif

#define ANYFORM_BENCH_TEXT(bytes) #bytes
#define ANYFORM_BENCH_FILL(bytes) ANYFORM_BENCH_TEXT(bytes)

// int3 bytes, which nothing runs, in the object's .text alone, whose
// alignment stays 1: the objects after it keep their own. The label marks
// where the padding starts, for bench/ctype.sh to find with nm.
asm(".pushsection .text\n"
    "anyform_bench_padding:\n"
    ".fill " ANYFORM_BENCH_FILL(ANYFORM_BENCH_PAD) ", 1, 0xcc\n"
    ".popsection");
