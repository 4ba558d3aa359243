#!/usr/bin/env bash
# Builds a release with the character module's benchmark into build-bench/CXX/
# and runs it: each comparison beside glibc's on strings of 8 to 65536
# bytes, aligned and not, and on a mix of short ones; the same of the SSE2
# path, which the routines take on CPUs without AVX2; and the
# case-insensitive calls on accented text at 64, 256 and 4096 bytes, as
# ratios to the same calls on ASCII letters, to glibc's on those and to the
# module's byte loop. Last, the module's code size with and without its
# vector paths. CXX names the compiler, g++ unless set, and each compiler has
# build directories of its own.
#
# Where a short call's code and the loop that calls it lie moves its time by
# more than the differences measured, so the benchmark is built in four
# placements (bench/CMakeLists.txt): its own code and the module's 0, 16, 32
# and 48 bytes further on. The script checks with nm that they are. It runs
# each placement ROUNDS times (2 unless set), in turn, each run pinned to
# one CPU (the last one unless CPU names another), with REPETITIONS (30
# unless set) interleaved repetitions of every benchmark. Each placement's
# ratio takes its fastest repetition of each side, over its runs; each
# figure is the median of the four placements' ratios, with the lowest and
# the highest. Each run's own output is kept in build-bench/CXX/ctype-runs/.
# Extra arguments go to every run.
#
#   CXX=clang++ ROUNDS=3 CPU=13 bench/ctype.sh [--benchmark_filter=...]
set -euo pipefail
cd "$(dirname "$0")/.."

[[ -e /usr/include/benchmark/benchmark.h ]] ||
    { echo "ctype.sh: Google Benchmark is needed (apt-get install libbenchmark-dev)" >&2; exit 1; }
cxx=${CXX:-g++}
rounds=${ROUNDS:-2}
repetitions=${REPETITIONS:-30}
cpu=${CPU:-$(($(nproc) - 1))}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
bench=build-bench/${cxx##*/}
nosimd=build-bench-nosimd/${cxx##*/}
for dir in "$bench" "$nosimd"; do
    simd=ON
    [[ $dir == "$nosimd" ]] && simd=OFF
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
          -DANYFORM_BUILD_TESTS=OFF -DANYFORM_BUILD_BENCH=ON -DANYFORM_SIMD="$simd" >/dev/null
done
placements=(0 16 32 48)
targets=()
for pad in "${placements[@]}"; do
    if ((pad == 0)); then targets+=(ctype_bench); else targets+=("ctype_bench_$pad"); fi
done
cmake --build "$bench" -j "$jobs" --target "${targets[@]}" anyform_ctype >/dev/null
cmake --build "$nosimd" -j "$jobs" --target anyform_ctype >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The placements, as nm sees them: every function after the padding (the
# label anyform_bench_padding), the benchmark's own code and the module's,
# lies PAD bytes past where the first placement has it, among them the
# module's routines, and every function before it in place: the start-up
# code, and the functions the compiler puts in .text.startup and
# .text.unlikely (main, the module's cold ones), which the linker puts
# before all other text.
functions() { nm --defined-only "$1" | awk '$2 ~ /^[tT]$/ { print $3, $1 }' | LC_ALL=C sort; }
functions "$bench/bench/${targets[0]}" >"$work/first"
residues=()
for i in "${!placements[@]}"; do
    functions "$bench/bench/${targets[i]}" >"$work/this"
    # Each line of the join is a name, its address in the first placement
    # and its address in this one.
    if ! residue=$(LC_ALL=C join "$work/first" "$work/this" | awk -v pad="${placements[i]}" '
            function value(hex,   i, n) {
                n = 0
                hex = tolower(hex)
                for (i = 1; i <= length(hex); i++) n = n * 16 + index("0123456789abcdef", substr(hex, i, 1)) - 1
                return n
            }
            {
                name[NR] = $1
                was[NR] = value($2)
                now[NR] = value($3)
                if ($1 == "anyform_bench_padding") start = was[NR]
            }
            END {
                if (start == "") { print "no anyform_bench_padding"; exit 1 }
                for (i = 1; i <= NR; i++) {
                    expected = was[i] > start ? pad : 0
                    if (now[i] - was[i] != expected) {
                        printf "%s moved %d bytes, not %d\n", name[i], now[i] - was[i], expected
                        wrong = 1
                    }
                    if (was[i] <= start) continue
                    moved++
                    if (name[i] ~ /^anyform_[a-z0-9]+_mystrn?(case)?cmp$/) routines++
                    if (name[i] == "anyform_bytes_mystrcmp") first = name[i] " " now[i] % 64
                }
                if (wrong || routines < 4 || first == "") exit 1
                print moved, first
            }'); then
        echo "$residue" >&2
        echo "ctype.sh: ${targets[i]} does not place its code ${placements[i]} bytes on" >&2
        exit 1
    fi
    read -r moved first "residues[i]" <<<"$residue"
done
if [[ $(printf '%s\n' "${residues[@]}" | sort -u | wc -l) != "${#placements[@]}" ]]; then
    echo "ctype.sh: the placements do not differ modulo 64: ${residues[*]}" >&2
    exit 1
fi
printf -v shown '+%s, ' "${placements[@]}"
echo "placements ${shown%, } bytes: the $moved functions after the padding, the benchmark's and the" \
     "module's, moved by as much, those before it stayed; $first lies at ${residues[*]} modulo 64"

pin=()
command -v taskset >/dev/null && pin=(taskset -c "$cpu")
logs=$bench/ctype-runs
rm -rf "$logs"
mkdir -p "$logs"
for ((round = 1; round <= rounds; round++)); do
    for i in "${!placements[@]}"; do
        log=$logs/${targets[i]}.$round.txt
        started=$SECONDS
        "${pin[@]}" "$bench/bench/${targets[i]}" --record="$work/${placements[i]}.times" \
            --benchmark_repetitions="$repetitions" --benchmark_min_time=0.005 \
            --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
            "$@" >"$log" 2>&1 ||
            { cat "$log" >&2; echo "ctype.sh: ${targets[i]} failed" >&2; exit 1; }
        echo "round $round of $rounds, placement +${placements[i]}: $((SECONDS - started)) s, $log"
    done
done

records=()
for pad in "${placements[@]}"; do records+=("$work/$pad.times"); done
echo
echo "$("$cxx" --version | sed -n 1p), commit $(git rev-parse --short HEAD)," \
     "$(lscpu | sed -n 's/^Model name: *//p'), CPU $cpu"
"$bench/bench/${targets[0]}" --summarize "${records[@]}"

echo
echo "the module's code (text), in bytes:"
for dir in "$nosimd" "$bench"; do
    printf '  %-28s %s\n' "$dir" "$(size --totals "$dir/libanyform_ctype.a" | awk 'END { print $1 }')"
done
echo "ctype.sh: $SECONDS s"
