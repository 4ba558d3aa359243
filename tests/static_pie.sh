#!/usr/bin/env bash
# Checks that a program built with ANYFORM_STATIC is a static PIE: position
# independent (an ELF of type DYN), with no interpreter to start it and no
# shared library to load.
#
#   static_pie.sh ANYFORM [READELF]
#
# READELF is the target's readelf, the build machine's unless named.
set -euo pipefail

program=${1:?usage: static_pie.sh ANYFORM [READELF]}
readelf=${2:-readelf}
status=0
fail() { echo "static_pie: $program $1" >&2; status=1; }
"$readelf" -h "$program" | grep -qE 'Type: +DYN' || fail "is not position-independent"
if "$readelf" -l "$program" | grep -q 'INTERP'; then fail "names an interpreter"; fi
if "$readelf" -d "$program" | grep -q '(NEEDED)'; then fail "needs shared libraries"; fi
exit "$status"
