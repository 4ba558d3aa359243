#!/usr/bin/env bash
# Checks that the program carries the character module although main calls
# none of it: the four routines are in its text, by their C names, and the
# five tables are initialised data, complete before main runs (a table
# filled at start-up would sit in .bss instead).
#
#   carries_ctype.sh ANYFORM [NM]
#
# NM is the target's nm, the build machine's unless named.
set -euo pipefail

symbols=$("${2:-nm}" "${1:?usage: carries_ctype.sh ANYFORM [NM]}")
status=0
for routine in mystrcmp mystrncmp mystrcasecmp mystrncasecmp; do
    # A routine that chooses its path as the loader binds it is an indirect
    # function, i.
    grep -qE " [Ti] $routine\$" <<<"$symbols" || { echo "carries_ctype: no routine $routine" >&2; status=1; }
done
for table in _fw_ctype_ tToUP tToLOW _uchars_ _lchars_; do
    grep -qE " D $table\$" <<<"$symbols" || { echo "carries_ctype: no initialised table $table" >&2; status=1; }
done
exit "$status"
