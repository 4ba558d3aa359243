#!/usr/bin/env bash
# Checks that the shared library exports its API and nothing else: the five
# tables as initialised data and the four routines as code, each by its C
# name. A helper that leaks into the dynamic symbol table shows as an extra
# line, and a routine that lost its C linkage as a mangled name.
#
#   exports.sh LIBRARY [NM]
#
# NM is the target's nm, the build machine's unless named.
set -euo pipefail

library=${1:?usage: exports.sh LIBRARY [NM]}
nm=${2:-nm}
expected='D _fw_ctype_
D _lchars_
D _uchars_
D tToLOW
D tToUP
T mystrcasecmp
T mystrcmp
T mystrncasecmp
T mystrncmp'
# Each line is "ADDRESS TYPE NAME". The names are not demangled, so that a
# C++ one shows as such. A routine that chooses its path as the loader binds
# it is an indirect function, i, and counts as text here.
actual=$("$nm" -D --defined-only "$library" | cut -d' ' -f2- | sed 's/^i /T /' | LC_ALL=C sort)
if [[ $actual != "$expected" ]]; then
    echo "exports: $library exports other than its API:" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
fi
