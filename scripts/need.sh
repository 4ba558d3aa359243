# shellcheck shell=bash
# Sourced by build.sh and test.sh.
#
#   need PROBE=PACKAGE ...
#
# A probe is a command name, or a path that must exist. Packages whose probe
# fails are installed through apt-get when running as root; otherwise they
# are named and the script stops.
need() {
    local item probe missing=()
    for item in "$@"; do
        probe=${item%%=*}
        if [[ $probe == /* ]]; then
            [[ -e $probe ]] || missing+=("${item#*=}")
        else
            command -v "$probe" >/dev/null || missing+=("${item#*=}")
        fi
    done
    ((${#missing[@]} == 0)) && return 0
    if [[ $(id -u) != 0 ]] || ! command -v apt-get >/dev/null; then
        echo "$0: missing packages: ${missing[*]}" >&2
        echo "$0: install them (sudo apt-get install ${missing[*]}) and run again" >&2
        exit 1
    fi
    echo "$0: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y --no-install-recommends "${missing[@]}" ||
        { apt-get update && apt-get install -y --no-install-recommends "${missing[@]}"; }
}
