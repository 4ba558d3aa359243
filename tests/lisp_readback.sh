#!/usr/bin/env bash
# Converts a corpus of arguments with anyform and has real Lisp readers,
# SBCL and Guile, read every line back as data.
#
#   lisp_readback.sh ANYFORM
set -euo pipefail

anyform=${1:?usage: lisp_readback.sh ANYFORM}
here=$(cd "$(dirname "$0")" && pwd)
for reader in sbcl guile; do
    command -v "$reader" >/dev/null || { echo "lisp_readback: $reader not found" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each case is the argument's bytes in hex. Its line goes to lines and its
# hex to expected, one per line, so the readers can pair them up.
convert() {
    local escapes arg
    escapes=$(sed 's/../\\x&/g' <<<"$1")
    printf -v arg "$escapes"  # printf -v keeps a trailing newline byte
    "$anyform" "$arg" >>"$work/lines"
    printf '%s\n' "$1" >>"$work/expected"
}

# Edge cases: the empty argument, the sign boundary, control bytes, a
# two-byte character, and bytes that mean something to a Lisp reader.
edges=("" 61 616263 2009 4be47365 c3a9 7f 80 ff 7f80ff 01 0a 0d0a 1b 2d 2d2d68656c70
       22 5c 28 29 3b 7c 23 27 60 2c 3a 2e 23283a616e7929 2322 7c7c)
for hex in "${edges[@]}"; do convert "$hex"; done
all=""
for ((b = 1; b < 256; b++)); do printf -v h '%02x' "$b"; all+=$h; done
convert "$all"

# A few hundred random arguments from a fixed seed, now and then a long one.
RANDOM=2026
for ((i = 0; i < 300; i++)); do
    len=$((RANDOM % 48))
    ((i % 50 == 0)) && len=$((1000 + RANDOM % 4000))
    hex=""
    for ((j = 0; j < len; j++)); do printf -v h '%02x' $((1 + RANDOM % 255)); hex+=$h; done
    convert "$hex"
done

sbcl --script "$here/readback.lisp" "$work/lines" "$work/expected"
guile --no-auto-compile -s "$here/readback.scm" "$work/lines" "$work/expected"
