#!/usr/bin/env bash
# Counts the instructions a call of each comparison takes on x86-64, beside
# glibc's, under valgrind's callgrind, whose counts repeat exactly on a busy
# machine. Under valgrind the routines a program calls take the byte loop
# (the valgrind gate), so the counts are of each vector path's own routines,
# through the list of paths: the AVX2 path's beside glibc's AVX2 variants,
# which glibc takes under valgrind on any CPU, since valgrind has no
# AVX-512, and the SSE2 path's beside glibc's SSE2 variants, which
# GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-SSE4_2 makes it take. The script
# says which function each of glibc's routines reached, as callgrind names
# it from glibc's debugging symbols (Debian's libc6-dbg), and stops if one
# is not of the variants the table is for.
#
# It builds bench/count_calls.cpp in a release build in build-bench/CXX/,
# with CXX the compiler (g++ unless set), and runs it once a cell under
# callgrind: 100 calls of one routine on one pair, in a loop in main. A
# figure is the routine's inclusive cost on main's edges to it over the
# calls, which leaves out the driver's loop and everything else the process
# does. The pairs are those of bench/ctype.sh: equal up to the last byte
# (for the case-insensitive routines, the right side in capitals), 8 to 4096
# bytes of ASCII and, for the case-insensitive routines, 64, 256 and 4096
# bytes of accented letters, both strings 64 bytes past a page boundary:
# 64-byte aligned, and neither at a page's start nor in its last 128 bytes.
# The bounded routines get the length as their count.
#
#   CXX=clang++ bench/count.sh
set -euo pipefail
cd "$(dirname "$0")/.."

[[ $(uname -m) == x86_64 ]] ||
    { echo "count.sh: counts x86-64's paths; bench/aarch64.sh counts AArch64's" >&2; exit 1; }
command -v valgrind >/dev/null ||
    { echo "count.sh: valgrind is needed (apt-get install valgrind)" >&2; exit 1; }
[[ -e /usr/include/benchmark/benchmark.h ]] ||
    { echo "count.sh: the benchmarks' build needs Google Benchmark (apt-get install libbenchmark-dev)" >&2; exit 1; }
cxx=${CXX:-g++}
build=build-bench/${cxx##*/}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
      -DANYFORM_BUILD_TESTS=OFF -DANYFORM_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target count_calls >/dev/null
driver=$build/bench/count_calls

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

calls=100
offset=64
sizes=(8 16 32 64 256 4096)
accented_sizes=(64 256 4096)
routines=(mystrcmp mystrncmp mystrcasecmp mystrncasecmp)
sse2_tunables=glibc.cpu.hwcaps=-AVX2,-SSE4_2

# count TUNABLES ROUTINE SIZE TEXT: the function the driver's calls reached,
# and the instructions a call of it took, as "name count". Each run starts
# with an empty environment but for the tunables, so that no GLIBC_TUNABLES
# of the caller's chooses glibc's variants.
count() {
    local environment=()
    [[ -n $1 ]] && environment=("GLIBC_TUNABLES=$1")
    if ! env -i "${environment[@]}" "$(command -v valgrind)" --tool=callgrind \
            --compress-strings=no --compress-pos=no --callgrind-out-file="$work/out" \
            "$driver" "$2" "$3" "$offset" "$offset" "$calls" "$4" >/dev/null 2>"$work/log"; then
        cat "$work/log" >&2
        echo "count.sh: count_calls $2 $3 $offset $offset $calls $4 failed or ordered the pair wrongly" >&2
        exit 1
    fi
    # Each call edge is a cfn= line naming the callee, a calls= line, and
    # a line whose second field is the edge's inclusive cost.
    awk -v want="$calls" '
        /^fn=/ { caller = substr($0, 4) }
        /^cfn=/ { callee = substr($0, 5) }
        /^calls=/ { split($1, c, "="); pending = c[2]; next }
        pending != "" {
            if (caller == "main") { edges[callee] += pending; cost[callee] += $2 }
            pending = ""
        }
        END {
            for (f in edges) {
                if (edges[f] != want) continue
                found++
                if (cost[f] % edges[f] == 0) printf "%s %d\n", f, cost[f] / edges[f]
                else printf "%s %.2f\n", f, cost[f] / edges[f]
            }
            exit found != 1
        }' "$work/out" ||
        { echo "count.sh: no one function of main's took the $calls calls of $2" >&2; exit 1; }
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "$(valgrind --version), $("$cxx" --version | sed -n 1p), commit $(git rev-parse --short HEAD)"
# glibc prints its version when run.
"$(ldd "$driver" | awk '/libc\.so/ { print $3 }')" | sed -n 1p
echo "instructions a call: the routine's inclusive cost over its $calls calls, under callgrind;"
echo "both strings $offset bytes past a page boundary"

# table PATH NAME FAMILY TUNABLES: the path's routines beside glibc's, which
# must reach the functions of FAMILY (a pattern, as _avx2$).
table() {
    local path=$1 name=$2 family=$3 tunables=$4 routine size line ours theirs glibc accented row
    local -A variant=() count_of=()
    for routine in "${routines[@]}"; do
        for size in "${sizes[@]}"; do
            line=$(count "$tunables" "${routine#my}" "$size" ascii)
            read -r theirs "count_of[glibc,$routine,$size]" <<<"$line"
            if [[ ! $theirs =~ $family ]]; then
                echo "count.sh: glibc's ${routine#my} reached $theirs, not a variant of the $name" \
                     "table (callgrind names them from glibc's debugging symbols: libc6-dbg)" >&2
                exit 1
            fi
            variant[$routine]=$theirs
            line=$(count "" "$path:$routine" "$size" ascii)
            read -r _ "count_of[ours,$routine,$size]" <<<"$line"
        done
    done
    echo
    printf "%s path (%s:ROUTINE), beside glibc's" "$name" "$path"
    [[ -n $tunables ]] && printf ' under GLIBC_TUNABLES=%s' "$tunables"
    printf ', which reached'
    for routine in "${routines[@]}"; do printf ' %s' "${variant[$routine]}"; done
    echo
    echo
    echo '| routine | size | instructions | glibc | ÷ glibc | accented | accented ÷ ASCII |'
    echo '|---|---|---|---|---|---|---|'
    for routine in "${routines[@]}"; do
        for size in "${sizes[@]}"; do
            ours=${count_of[ours,$routine,$size]}
            glibc=${count_of[glibc,$routine,$size]}
            row="| \`$routine\` | $size B | $ours | $glibc | $(ratio "$ours" "$glibc") |"
            if [[ $routine == *case* && " ${accented_sizes[*]} " == *" $size "* ]]; then
                line=$(count "" "$path:$routine" "$size" accented)
                read -r _ accented <<<"$line"
                row+=" $accented | $(ratio "$accented" "$ours") |"
            else
                row+=" | |"
            fi
            echo "$row"
        done
    done
}

if "$driver" avx2:mystrcmp 8 0 0 0 2>/dev/null; then
    table avx2 AVX2 '_avx2$' ""
else
    echo
    echo "AVX2 path: not on this CPU"
fi
table sse2 SSE2 '_sse2' "$sse2_tunables"
