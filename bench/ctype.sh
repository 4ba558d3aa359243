#!/usr/bin/env bash
# Builds a release with the character module's benchmark into build-bench/CXX/
# and runs it: each comparison beside glibc's on strings of 8 to 65536
# bytes, aligned and not, and on a mix of short ones; then a table of time
# ratios, the same of the SSE2 path, which the routines take on CPUs without
# AVX2, and the Latin-1 case as a ratio to the module's own byte loop. The
# runs of all benchmarks are interleaved, pinned to one CPU when taskset is
# there, and each ratio takes the fastest of 60 repetitions, which makes the
# figures steadier on a busy machine. Last, the module's code size with and
# without its vector paths. CXX names the compiler, g++ unless set, and each
# compiler has build directories of its own. Extra arguments go to the
# benchmark.
#
#   CXX=clang++ bench/ctype.sh [--benchmark_filter=...]
set -euo pipefail
cd "$(dirname "$0")/.."

[[ -e /usr/include/benchmark/benchmark.h ]] ||
    { echo "ctype.sh: Google Benchmark is needed (apt-get install libbenchmark-dev)" >&2; exit 1; }
cxx=${CXX:-g++}
bench=build-bench/${cxx##*/}
nosimd=build-bench-nosimd/${cxx##*/}
for dir in "$bench" "$nosimd"; do
    simd=ON
    [[ $dir == "$nosimd" ]] && simd=OFF
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
          -DANYFORM_BUILD_TESTS=OFF -DANYFORM_BUILD_BENCH=ON -DANYFORM_SIMD="$simd" >/dev/null
done
cmake --build "$bench" -j "$(nproc)" --target ctype_bench anyform_ctype >/dev/null
cmake --build "$nosimd" -j "$(nproc)" --target anyform_ctype >/dev/null

pin=()
command -v taskset >/dev/null && pin=(taskset -c "$(($(nproc) - 1))")
"${pin[@]}" "$bench/bench/ctype_bench" --benchmark_repetitions=60 --benchmark_min_time=0.005 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@"

echo
echo "the module's code (text), in bytes:"
for dir in "$nosimd" "$bench"; do
    printf '  %-28s %s\n' "$dir" "$(size --totals "$dir/libanyform_ctype.a" | awk 'END { print $1 }')"
done
