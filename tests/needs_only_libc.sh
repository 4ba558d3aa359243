#!/usr/bin/env bash
# Checks that a dynamically linked program loads the C library and nothing
# else: libstdc++ and libgcc_s would cost a short run more than its
# conversion, and libstdc++ allocates its exception pool at start.
#
#   needs_only_libc.sh ANYFORM [READELF]
#
# READELF is the target's readelf, the build machine's unless named.
set -euo pipefail

program=${1:?usage: needs_only_libc.sh ANYFORM [READELF]}
needed=$("${2:-readelf}" -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
if [[ $needed != libc.so.6 ]]; then
    echo "needs_only_libc: $program needs: ${needed//$'\n'/ }" >&2
    exit 1
fi
