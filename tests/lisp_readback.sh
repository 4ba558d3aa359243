#!/usr/bin/env bash
# Converts a corpus of arguments with anyform and has real Lisp readers,
# SBCL and Guile, read every line back as data.
#
#   lisp_readback.sh [EMULATOR-WORD...] ANYFORM
#
# A cross build's program runs under the emulator whose words come first.
set -euo pipefail

(($# > 0)) || { echo "usage: lisp_readback.sh [EMULATOR-WORD...] ANYFORM" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
for reader in perl sbcl guile; do
    command -v "$reader" >/dev/null || { echo "lisp_readback: $reader not found" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

perl "$here/readback_cases.pl" "$work/lines" "$work/expected" "$@"
sbcl --script "$here/readback.lisp" "$work/lines" "$work/expected"
guile --no-auto-compile -s "$here/readback.scm" "$work/lines" "$work/expected"
