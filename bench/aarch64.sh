#!/usr/bin/env bash
# Counts the instructions the character module's comparisons execute on
# AArch64, beside glibc's, under qemu-aarch64, since this machine cannot
# time an AArch64 CPU. The figures are instruction counts under emulation,
# not times.
#
# It cross-builds bench/count_calls.cpp into build-bench/aarch64 with the
# toolchain file of the aarch64 preset (a release build, as that preset's),
# and runs it under qemu-aarch64 -cpu cortex-a72, against glibc's dynamic
# library from /usr/aarch64-linux-gnu. The CPU is a named core, Armv8.0
# with Advanced SIMD and no SVE, which a later QEMU models as this one does;
# "max" grows with each QEMU. The script says whether glibc's routines are
# chosen by the CPU at load time (IFUNC); in Debian 12's glibc 2.36 they
# are not. -singlestep -d nochain,exec makes
# QEMU put one guest instruction in each translation block and log a
# "Trace" line each time a block runs; the script first checks that the
# lines count the instructions of a loop whose length is known. Each figure
# is a run of 20 calls less a run of none, divided by 20: what the process
# does besides the calls, from the loader to the exit, is the same in both.
# A figure includes each call's own few instructions, through a pointer, and
# the loop around it, for glibc's routines as for the module's.
#
# The pairs are equal up to their last byte (for the case-insensitive
# routines, the right one in capitals): 64, 256 and 4096 bytes with both
# strings on a page boundary, and 4096 bytes with the left string 3 and the
# right one 10 bytes past it. The exact routines are given as a ratio to
# glibc's strcmp and strncmp; the case-insensitive ones as instructions a
# byte, since glibc's strcasecmp is a byte loop with no Latin-1 folding.
# A second table gives the case-insensitive routines on accented text (the
# small letters ä ö ü é è í ì ó ò ú ù in turn against their capitals) at 64,
# 256 and 4096 bytes on a page boundary, and each as a ratio to the same
# call on ASCII letters.
#
#   bench/aarch64.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck disable=SC1091 # need.sh is checked on its own
source scripts/need.sh

need cmake=cmake make=make aarch64-linux-gnu-g++=g++-aarch64-linux-gnu qemu-aarch64=qemu-user \
     aarch64-linux-gnu-readelf=binutils-aarch64-linux-gnu
build="build-bench/aarch64"
if [[ ! -e $build/CMakeCache.txt ]]; then
    cmake -S . -B "$build" --toolchain cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
          -DANYFORM_BUILD_TESTS=OFF -DANYFORM_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target count_calls >/dev/null
driver=$build/bench/count_calls
root=/usr/aarch64-linux-gnu
cpu=cortex-a72
qemu=(qemu-aarch64 -L "$root" -cpu "$cpu" -singlestep -d "nochain,exec")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# count ARG...: the instructions the driver executes with these arguments.
count() {
    "${qemu[@]}" -D "$work/log" "$driver" "$@" ||
        { echo "aarch64.sh: count_calls $* failed" >&2; exit 1; }
    grep -c '^Trace ' "$work/log"
    rm -f "$work/log"
}

# per_call ROUTINE SIZE LEFT-OFFSET RIGHT-OFFSET [TEXT]: instructions a
# call, on ASCII letters or on TEXT. The run of none is told "00", so that
# both runs read numbers of as many digits.
per_call() {
    local many none
    many=$(count "$1" "$2" "$3" "$4" 20 "${5:-ascii}")
    none=$(count "$1" "$2" "$3" "$4" 00 "${5:-ascii}")
    awk -v d=$((many - none)) 'BEGIN { printf "%.1f", d / 20 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The known loop: 4 instructions a round and one to leave it.
rounds=1000
looped=$(($(count loop "$rounds") - $(count loop 0000)))
if ((looped != 4 * rounds + 1)); then
    echo "aarch64.sh: a loop of $((4 * rounds + 1)) instructions logged $looped lines:" \
         "this QEMU does not log one line an instruction" >&2
    exit 1
fi

echo "$("${qemu[0]}" --version | head -n 1), -cpu $cpu"
# glibc prints its version when run.
"${qemu[@]:0:3}" "$root/lib/libc.so.6" | head -n 1
# A routine that glibc chooses at load time (an IFUNC) follows the CPU that
# QEMU shows; one that is a plain function is the same on every CPU.
for name in strcmp strncmp; do
    type=$(aarch64-linux-gnu-readelf -Ws "$root/lib/libc.so.6" |
           awk -v name="$name" '$8 ~ "^" name "@" { print $4 }')
    case $type in
    FUNC) echo "glibc's $name: one version for every CPU, no choice at load time" ;;
    IFUNC) echo "glibc's $name: chosen at load time, here for the emulated $cpu" ;;
    *) echo "aarch64.sh: no $name in $root/lib/libc.so.6" >&2; exit 1 ;;
    esac
done
echo "instructions a call (a run of 20 calls less a run of none, / 20), and what they make:"
echo
echo '| case | mystrcmp | strcmp | ÷ glibc | mystrncmp | strncmp | ÷ glibc | mystrcasecmp | a byte | mystrncasecmp | a byte |'
echo '|---|---|---|---|---|---|---|---|---|---|---|'
declare -A ascii=()
for case in '64 0 0' '256 0 0' '4096 0 0' '4096 3 10'; do
    read -r size left right <<<"$case"
    row="| $size B"
    ((left + right > 0)) && row+=", offsets $left and $right"
    for pair in 'mystrcmp strcmp' 'mystrncmp strncmp'; do
        read -r ours theirs <<<"$pair"
        a=$(per_call "$ours" "$size" "$left" "$right")
        b=$(per_call "$theirs" "$size" "$left" "$right")
        row+=" | $a | $b | $(ratio "$a" "$b")"
    done
    for ours in mystrcasecmp mystrncasecmp; do
        a=$(per_call "$ours" "$size" "$left" "$right")
        ((left + right == 0)) && ascii[$ours,$size]=$a
        row+=" | $a | $(ratio "$a" "$size")"
    done
    echo "$row |"
done
echo
echo "the case-insensitive routines on accented text, on a page boundary, and ÷ the same call on ASCII:"
echo
echo '| case | mystrcasecmp | a byte | ÷ ASCII | mystrncasecmp | a byte | ÷ ASCII |'
echo '|---|---|---|---|---|---|---|'
for size in 64 256 4096; do
    row="| $size B, accented"
    for ours in mystrcasecmp mystrncasecmp; do
        a=$(per_call "$ours" "$size" 0 0 accented)
        row+=" | $a | $(ratio "$a" "$size") | $(ratio "$a" "${ascii[$ours,$size]}")"
    done
    echo "$row |"
done
