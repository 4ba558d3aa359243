#!/usr/bin/env bash
# Installs what the tests need, if missing, then builds and runs the whole
# suite three times, each in its own directory under build-tests/:
#
#   release        g++, optimised, with the benchmark built too
#   sanitize       clang++ with AddressSanitizer and UndefinedBehaviorSanitizer,
#                  and the fuzzers, each run for a bounded time
#   unsigned-char  g++ with -funsigned-char
#
# Every build runs even when one fails; the script ends with each build's
# ctest summary and fails if any build or test did.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/need.sh

need cmake=cmake g++=g++ make=make clang++=clang pkg-config=pkg-config \
     sbcl=sbcl guile=guile-3.0 valgrind=valgrind \
     /usr/include/gtest/gtest.h=libgtest-dev /usr/include/benchmark/benchmark.h=libbenchmark-dev
# The sanitizers' and libFuzzer's runtimes come apart from clang itself.
probe='extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }'
clang_runtime() { clang++ -x c++ -fsanitize=fuzzer,address,undefined -o /dev/null - <<<"$probe" 2>/dev/null; }
clang_runtime || { need /nonexistent=libclang-rt-dev && clang_runtime; }

jobs=$(nproc)
sanitize_flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
declare -a names=(release sanitize unsigned-char)
declare -A options=(
    [release]="-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DANYFORM_BUILD_BENCH=ON"
    [sanitize]="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DANYFORM_BUILD_FUZZERS=ON"
    [unsigned-char]="-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_CXX_FLAGS=-funsigned-char"
)
declare -A summary
failed=0
for name in "${names[@]}"; do
    dir=build-tests/$name
    echo "=== $name build"
    # shellcheck disable=SC2086 # the options are words
    if [[ $name == sanitize ]]; then
        configure=(cmake -S . -B "$dir" ${options[$name]} "-DCMAKE_CXX_FLAGS=$sanitize_flags")
    else
        configure=(cmake -S . -B "$dir" ${options[$name]})
    fi
    if ! "${configure[@]}" || ! cmake --build "$dir" -j "$jobs"; then
        summary[$name]="the build failed"
        failed=1
        continue
    fi
    if (cd "$dir" && ctest --output-on-failure -j "$jobs" | tee ctest.log); then
        summary[$name]=$(grep -E 'tests passed' "$dir/ctest.log")
    else
        summary[$name]=$(grep -E 'tests passed' "$dir/ctest.log" || echo "ctest failed")
        failed=1
    fi
done

echo
for name in "${names[@]}"; do printf '%-14s %s\n' "$name:" "${summary[$name]}"; done
exit "$failed"
