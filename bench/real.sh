#!/usr/bin/env bash
# Builds a release with the benchmark on real strings into build-bench/CXX/
# and runs it on four sets of strings that this machine holds and nobody here
# wrote:
#
#   packages  the package names apt-cache pkgnames prints;
#   paths     the paths find /usr prints;
#   words     the words of zcat /usr/share/man/man*/*.gz, split at anything
#             that is not an ASCII letter;
#   headers   the lines of the files under /usr/include.
#
# Each set is deduplicated and shuffled from a fixed seed; one that is
# missing, or too small to time, is skipped with a message. Each routine is
# timed beside glibc's and beside the module's own byte loop, a build with
# the vector paths off, on std::sort, std::lower_bound and equality against
# a copy (see bench/real_bench.cpp). Each string lies in a heap buffer of its
# own size, and then, in a second run of the benchmark, packed with the others
# in one block (--arena), as string tables and arenas hold them; PLACES names
# the placements, "heap arena" unless set. The runs are pinned to one CPU,
# the last one unless CPU names another, and each of RUNS runs of each
# placement (3 unless set) takes the fastest of its interleaved repetitions;
# the last table gives each ratio's range over the runs. CXX names the
# compiler, g++ unless set, and each compiler has a build directory of its
# own. Extra arguments go to the benchmark.
#
#   CXX=clang++ RUNS=5 CPU=13 PLACES=arena bench/real.sh [--repetitions=N] [--limit=N]
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=${CXX:-g++}
runs=${RUNS:-3}
cpu=${CPU:-$(($(nproc) - 1))}
dir=build-bench/${cxx##*/}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
      -DANYFORM_BUILD_TESTS=OFF -DANYFORM_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target real_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# gather NAME COMMAND...: the set NAME, the distinct lines COMMAND prints.
# A command that reports an error (find, on a directory it may not read)
# still gives what it printed, and says so.
sets=()
gather() {
    local name=$1 note=""
    shift
    "$@" | LC_ALL=C sort -u >"$work/$name" || note=", from a command that reported an error"
    echo "$name: $(wc -l <"$work/$name") distinct lines$note"
    sets+=("$name=$work/$name")
}
man_words() { zcat -- /usr/share/man/man*/*.gz | LC_ALL=C tr -cs 'A-Za-z' '\n'; }
header_lines() { find /usr/include -type f -print0 | xargs -0 cat --; }
skip() { echo "$1: skipped, $2"; }

if command -v apt-cache >/dev/null; then gather packages apt-cache pkgnames; else skip packages "no apt-cache"; fi
if [[ -d /usr ]]; then gather paths find /usr; else skip paths "no /usr"; fi
if compgen -G '/usr/share/man/man*/*.gz' >/dev/null; then gather words man_words; else skip words "no manual pages"; fi
if [[ -d /usr/include ]]; then gather headers header_lines; else skip headers "no /usr/include"; fi
((${#sets[@]} > 0)) || { echo "real.sh: no set of strings to time" >&2; exit 1; }

pin=()
command -v taskset >/dev/null && pin=(taskset -c "$cpu")
read -r -a places <<<"${PLACES:-heap arena}"
for ((run = 1; run <= runs; run++)); do
    for place in "${places[@]}"; do
        placement=()
        case $place in
            heap) ;;
            arena) placement=(--arena) ;;
            *) echo "real.sh: no placement $place (heap, arena)" >&2; exit 1 ;;
        esac
        echo
        echo "=== run $run of $runs, $place: $dir/bench/real_bench, $("$cxx" --version | head -n 1), CPU $cpu"
        "${pin[@]}" "$dir/bench/real_bench" --record="$work/times.$place" "${placement[@]}" "$@" \
            "${sets[@]}"
        sed "s/^/$place\t/" "$work/times.$place" >>"$work/times"
        : >"$work/times.$place"
    done
done

# The range of each ratio over the runs.
echo
echo "time / glibc's and / the byte loop's, lowest and highest of $runs runs"
awk -F '\t' '
    function range(key) { return sprintf("%.2f-%.2f", low[key], high[key]) }
    function see(key, value) {
        if (!(key in low) || value < low[key]) low[key] = value
        if (!(key in high) || value > high[key]) high[key] = value
    }
    {
        cell = $1 "\t" $2 "\t" $3 "\t" $4
        if (!(cell in seen)) { seen[cell] = 1; order[++cells] = cell }
        see(cell "\tglibc", $5 / $6)
        see(cell "\tbytes", $5 / $7)
    }
    END {
        printf "%-6s %-9s %-7s %-14s %11s %11s\n", "place", "set", "work", "routine", "/glibc", "/bytes"
        for (i = 1; i <= cells; i++) {
            split(order[i], f, "\t")
            printf "%-6s %-9s %-7s %-14s %11s %11s\n", f[1], f[2], f[3], f[4],
                   range(order[i] "\tglibc"), range(order[i] "\tbytes")
        }
    }' "$work/times"
