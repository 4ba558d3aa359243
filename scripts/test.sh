#!/usr/bin/env bash
# Installs what the tests need, if missing, then runs every step below, each
# with its output also in build-tests/NAME.log. Every step runs even when
# one fails; the script ends with each step's summary (a build's ctest line)
# and fails if any step did.
#
# The builds are the workflow presets of CMakePresets.json, each configured,
# built and tested in build-tests/NAME; `cmake --workflow --preset NAME`
# repeats one by hand:
#
#   release        g++, optimised, with the benchmark built too
#   sanitize       clang++ with AddressSanitizer and UndefinedBehaviorSanitizer,
#                  and the fuzzers, each run for a bounded time
#   unsigned-char  g++ with -funsigned-char, installing the library to lib64
#   shared         g++, the library as libanyform_ctype.so.2
#   static         g++, the program linked as a static PIE
#   aarch64        g++ cross-built for AArch64, the tests run under qemu-aarch64
#
# The release build also runs the character module's tests under
# qemu-x86_64 on two CPUs without AVX2.
#
# Then scripts/matrix.sh builds and tests a plain configure with each
# compiler and build type, in build-tests/matrix-COMPILER-TYPE: no build
# type, Debug, Release, RelWithDebInfo and MinSizeRel, with g++ and
# clang++, but for g++ Release, which is the release preset; each is a step
# named COMPILER-TYPE, and `scripts/matrix.sh clang++ Debug` repeats one.
#
# Then scripts/flags.sh builds with the flags distributions give, a row at
# a time, each in a fresh build-tests/flags-ROW: Debian's hardened flags,
# Fedora's, -fstack-protector-all with g++ and clang++ at -O2 and -O0, and
# clang++'s thin and full LTO, shared and static; each is a step named
# flags-ROW, and `scripts/flags.sh debian` repeats one.
#
# Then scripts/lint.sh runs clang-tidy, shellcheck and mandoc over the
# sources, the scripts and the manual pages.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck disable=SC1091 # need.sh is checked on its own
source scripts/need.sh

need cmake=cmake gcc=gcc g++=g++ make=make clang=clang clang++=clang pkg-config=pkg-config \
     man=man-db python3=python3 sbcl=sbcl guile=guile-3.0 valgrind=valgrind \
     clang-tidy=clang-tidy jq=jq shellcheck=shellcheck mandoc=mandoc \
     /usr/include/gtest/gtest.h=libgtest-dev /usr/include/benchmark/benchmark.h=libbenchmark-dev \
     qemu-x86_64=qemu-user qemu-aarch64=qemu-user aarch64-linux-gnu-gcc=gcc-aarch64-linux-gnu \
     aarch64-linux-gnu-g++=g++-aarch64-linux-gnu \
     aarch64-linux-gnu-readelf=binutils-aarch64-linux-gnu \
     /usr/aarch64-linux-gnu/include/stdio.h=libc6-dev-arm64-cross \
     /usr/src/googletest/CMakeLists.txt=googletest dpkg-buildflags=dpkg-dev
# The sanitizers' and libFuzzer's runtimes come apart from clang itself.
probe='extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }'
clang_runtime() { clang++ -x c++ -fsanitize=fuzzer,address,undefined -o /dev/null - <<<"$probe" 2>/dev/null; }
clang_runtime || { need /nonexistent=libclang-rt-dev && clang_runtime; }

# cmake --build and ctest take their parallelism from these: one build at
# a time, compiling as many files, and running as many tests, at once.
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL

mkdir -p build-tests
steps=()
declare -A summary
failed=0

# step NAME COMMAND...: runs one step and records its summary.
step() {
    local name=$1 log=build-tests/$1.log status=passed
    shift
    steps+=("$name")
    echo "=== $name"
    "$@" 2>&1 | tee "$log" || { status="failed (see $log)"; failed=1; }
    # A build's summary is its ctest line, the lint's its last line.
    summary[$name]=$(grep -E '^[0-9]+% tests passed' "$log" || grep -oP '^lint: \K.*' "$log" ||
                     echo "$status")
}

for preset in release sanitize unsigned-char shared static aarch64; do
    step "$preset" cmake --workflow --preset "$preset"
done
for cxx in g++ clang++; do
    for type in none Debug Release RelWithDebInfo MinSizeRel; do
        [[ $cxx-$type == g++-Release ]] && continue
        step "$cxx-$type" bash scripts/matrix.sh "$cxx" "${type/#none/}"
    done
done
for row in $(bash scripts/flags.sh --list); do
    step "flags-$row" bash scripts/flags.sh "$row"
done
step lint bash scripts/lint.sh

echo
for name in "${steps[@]}"; do printf '%-28s %s\n' "$name:" "${summary[$name]}"; done
exit "$failed"
