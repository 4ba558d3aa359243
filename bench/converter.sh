#!/usr/bin/env bash
# Counts instructions with valgrind's callgrind, which repeat exactly on a
# busy machine, for each build of anyform beside three peers:
#
#   anyform on the longest argument Linux passes (131071 bytes, no NUL)
#   cat writing anyform's output for it        target: anyform <= 6 x cat
#   od -An -v -td1 on the same bytes           target: anyform <= od / 100
#   anyform and /bin/true, each on abc         target: anyform <= true
#
# The builds are the default one, dynamically linked, and the static PIE
# (ANYFORM_STATIC). A third build, with the comparisons' vector paths off
# (ANYFORM_SIMD=OFF), is the base for what carrying those paths costs a
# short run:                                   target: at most 1% more
# Every run starts with an empty environment, so the counts repeat.
#
#   bench/converter.sh [ANYFORM [STATIC-ANYFORM [NO-SIMD-ANYFORM]]]
#
# The defaults are build/anyform, build-static/anyform and
# build-nosimd/anyform, each built with scripts/build.sh when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

dynamic=${1:-build/anyform}
static=${2:-build-static/anyform}
nosimd=${3:-build-nosimd/anyform}
[[ -n ${1:-} || -x $dynamic ]] || scripts/build.sh build
[[ -n ${2:-} || -x $static ]] || scripts/build.sh build-static -DANYFORM_STATIC=ON
[[ -n ${3:-} || -x $nosimd ]] || scripts/build.sh build-nosimd -DANYFORM_SIMD=OFF
for program in "$dynamic" "$static" "$nosimd"; do
    [[ -x $program ]] || { echo "converter.sh: no program $program" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "converter.sh: valgrind is needed (apt-get install valgrind)" >&2; exit 1; }
command -v perl >/dev/null || { echo "converter.sh: perl is needed (apt-get install perl-base)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 131071 bytes from 1 to 255, from a fixed linear congruential sequence.
perl -e 'use integer; my $x = 20261221;
         for (1 .. 131071) { $x = ($x * 1103515245 + 12345) % 2147483648; print chr(1 + ($x >> 16) % 255) }' \
    >"$work/arg.bin"
arg=$(cat "$work/arg.bin" && echo x) && arg=${arg%x}  # the x keeps a trailing newline byte
"$dynamic" "$arg" >"$work/line"
grep -q '^(:any :size 131071 ' "$work/line" || { echo "converter.sh: the argument did not arrive whole" >&2; exit 1; }

# count PROGRAM [ARG...]: the instructions of one run.
count() {
    env -i valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : *//p'
}

row() { printf '%-34s %12s\n' "$1" "$2"; }

failed=0
# report NAME RATIO TARGET CONDITION
report() {
    local verdict=met
    awk "BEGIN { exit !($4) }" || { verdict=MISSED; failed=1; }
    printf '%-15s = %7.3f   target %-7s %s\n' "$1" "$2" "$3" "$verdict"
}

cat_long=$(count "$(command -v cat)" "$work/line")
od_long=$(count "$(command -v od)" -An -v -td1 "$work/arg.bin")
true_short=$(count /bin/true abc)
row "run" "instructions"
row "cat of anyform's output" "$cat_long"
row "od -An -v -td1, same bytes" "$od_long"
row "/bin/true abc" "$true_short"

# measure NAME PROGRAM: counts one build of anyform and checks the targets;
# its count on abc is left in short.
measure() {
    local long
    cmp -s <("$2" "$arg") "$work/line" || { echo "converter.sh: $2 prints another line" >&2; exit 1; }
    long=$(count "$2" "$arg")
    short=$(count "$2" abc)
    echo
    echo "$1 build: $2, $(stat -c %s "$2") bytes"
    row "anyform, 131071 bytes" "$long"
    row "anyform abc" "$short"
    report "anyform / cat" "$(awk "BEGIN { print $long / $cat_long }")" "<= 6" "$long <= 6 * $cat_long"
    report "od / anyform" "$(awk "BEGIN { print $od_long / $long }")" ">= 100" "$od_long >= 100 * $long"
    report "anyform / true" "$(awk "BEGIN { print $short / $true_short }")" "<= 1" "$short <= $true_short"
}

measure static "$static"
measure "vector paths off" "$nosimd"
base=$short
measure dynamic "$dynamic"
echo
report "abc / paths off" "$(awk "BEGIN { print $short / $base }")" "<= 1.01" "$short <= 1.01 * $base"
exit "$failed"
