#!/usr/bin/env bash
# Counts instructions with valgrind's callgrind, which repeat exactly on a
# busy machine, for anyform beside three peers:
#
#   anyform on the longest argument Linux passes (131071 bytes, no NUL)
#   cat writing anyform's output for it        target: anyform <= 6 x cat
#   od -An -v -td1 on the same bytes           target: anyform <= od / 100
#   anyform and /bin/true, each on abc         target: anyform <= true
#
# Every run starts with an empty environment, so the counts repeat.
#
#   bench/converter.sh [ANYFORM]     (default build/anyform)
set -euo pipefail
cd "$(dirname "$0")/.."

anyform=${1:-build/anyform}
[[ -x $anyform ]] || scripts/build.sh
anyform=$(realpath "$anyform")
command -v valgrind >/dev/null || { echo "converter.sh: valgrind is needed (apt-get install valgrind)" >&2; exit 1; }
cat=$(command -v cat) od=$(command -v od)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 131071 bytes from 1 to 255, from a fixed linear congruential sequence.
escapes="" x=20261221
for ((i = 0; i < 131071; i++)); do
    x=$(((x * 1103515245 + 12345) % 2147483648))
    printf -v e '\\x%02x' $((1 + (x >> 16) % 255))
    escapes+=$e
done
printf -v arg "$escapes"
printf '%s' "$arg" >"$work/arg.bin"
"$anyform" "$arg" >"$work/line"

instructions() {
    env -i valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : *//p'
}
long=$(instructions "$anyform" "$arg")
cat_long=$(instructions "$cat" "$work/line")
od_long=$(instructions "$od" -An -v -td1 "$work/arg.bin")
short=$(instructions "$anyform" abc)
true_short=$(instructions /bin/true abc)

failed=0
# report NAME RATIO TARGET CONDITION
report() {
    local verdict=met
    awk "BEGIN { exit !($4) }" || { verdict=MISSED; failed=1; }
    printf '%-15s = %7.2f   target %-7s %s\n' "$1" "$2" "$3" "$verdict"
}
printf '%-34s %12s\n' "run" "instructions"
printf '%-34s %12d\n' "anyform, 131071 bytes" "$long" "cat of its output" "$cat_long" \
    "od -An -v -td1, same bytes" "$od_long" "anyform abc" "$short" "/bin/true abc" "$true_short"
echo
report "anyform / cat" "$(awk "BEGIN { print $long / $cat_long }")" "<= 6" "$long <= 6 * $cat_long"
report "od / anyform" "$(awk "BEGIN { print $od_long / $long }")" ">= 100" "$od_long >= 100 * $long"
report "anyform / true" "$(awk "BEGIN { print $short / $true_short }")" "<= 1" "$short <= $true_short"
exit "$failed"
