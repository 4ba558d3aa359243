#!/usr/bin/env bash
# Builds a release with the character module's benchmark into build-bench/
# and runs it: each comparison beside glibc's on strings of 8, 64 and 4096
# bytes, then a table of time ratios. The runs of all benchmarks are
# interleaved and each ratio takes the fastest of 60, which makes the
# figures steadier on a busy machine; extra arguments go to the benchmark.
#
#   bench/ctype.sh [--benchmark_filter=...]
set -euo pipefail
cd "$(dirname "$0")/.."

[[ -e /usr/include/benchmark/benchmark.h ]] ||
    { echo "ctype.sh: Google Benchmark is needed (apt-get install libbenchmark-dev)" >&2; exit 1; }
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DANYFORM_BUILD_TESTS=OFF \
      -DANYFORM_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)" --target ctype_bench >/dev/null
build-bench/bench/ctype_bench --benchmark_repetitions=60 --benchmark_min_time=0.01 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@"
