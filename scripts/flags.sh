#!/usr/bin/env bash
# Builds anyform as distributions build it, one row of flags at a time, in
# a fresh build-tests/flags-ROW: configured with -DCMAKE_BUILD_TYPE=None and
# the row's flags in CFLAGS, CXXFLAGS and LDFLAGS, which CMake reads at the
# first configure only, and developer mode on, as in the matrix. A row
# builds the library and the program and runs the install test, which
# installs them and builds and runs the consumers with the row's compilers
# and flags, the archive also linked into static programs (-static and
# -static-pie) that call every routine; a shared row also checks what the
# library exports. The debian row builds and runs the whole suite. The
# flags stay in the environment for the install test, whose consumers and
# second build CMake configures too, as a distribution's build has them
# throughout.
#
#   scripts/flags.sh ROW
#   scripts/flags.sh fedora
#   scripts/flags.sh --list      prints the rows, one a line
#
# The rows:
#
#   debian                g++, what dpkg-buildflags gives with
#                         DEB_BUILD_MAINT_OPTIONS=hardening=+all, its CPPFLAGS
#                         folded into CFLAGS and CXXFLAGS, which CMake reads
#   fedora                g++, Fedora's flags as near as a Debian machine comes:
#                         LTO, fortification, the stack protector and clash
#                         protection, CET and PIE
#   protector-g++-O2      -fstack-protector-all, which protects every
#   protector-g++-O0      function, at -O2 and at -O0, with g++ and clang++
#   protector-clang++-O2
#   protector-clang++-O0
#   thinlto-shared        clang++ with -flto=thin, the shared library and
#   thinlto-static        the archive
#   lto-shared            clang++ with -flto, likewise
#   lto-static
#
# cmake --build and ctest take their parallelism from
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL.
set -euo pipefail
cd "$(dirname "$0")/.."

rows=(debian fedora protector-g++-O2 protector-g++-O0 protector-clang++-O2 protector-clang++-O0
      thinlto-shared thinlto-static lto-shared lto-static)
row=${1:?usage: flags.sh ROW, or flags.sh --list}
if [[ $row == --list ]]; then
    printf '%s\n' "${rows[@]}"
    exit 0
fi

cxx=g++ shared=OFF all=no
case $row in
debian)
    command -v dpkg-buildflags >/dev/null ||
        { echo "flags.sh: the debian row needs dpkg-buildflags (dpkg-dev)" >&2; exit 1; }
    # dpkg-buildflags reads the maintainer's options from the environment.
    debian() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
    cppflags=$(debian CPPFLAGS)
    CFLAGS="$(debian CFLAGS) $cppflags"
    CXXFLAGS="$(debian CXXFLAGS) $cppflags"
    LDFLAGS=$(debian LDFLAGS)
    all=yes
    ;;
fedora)
    CFLAGS='-O2 -flto=auto -ffat-lto-objects -fexceptions -Wp,-D_FORTIFY_SOURCE=3
            -Wp,-D_GLIBCXX_ASSERTIONS -fstack-protector-strong -fstack-clash-protection
            -fcf-protection -fPIE'
    CFLAGS=$(tr -s ' \n' ' ' <<<"$CFLAGS")
    CXXFLAGS=$CFLAGS
    LDFLAGS='-pie -Wl,-z,relro,-z,now'
    ;;
protector-g++-O[02] | protector-clang++-O[02])
    cxx=${row#protector-}
    cxx=${cxx%-O?}
    CFLAGS="-${row##*-} -fstack-protector-all"
    CXXFLAGS=$CFLAGS
    LDFLAGS=
    ;;
thinlto-shared | thinlto-static | lto-shared | lto-static)
    cxx=clang++
    lto=-flto
    [[ $row == thinlto-* ]] && lto=-flto=thin
    [[ $row == *-shared ]] && shared=ON
    CFLAGS="-O2 $lto"
    CXXFLAGS=$CFLAGS
    LDFLAGS=$lto
    ;;
*)
    echo "flags.sh: no row $row; the rows are: ${rows[*]}" >&2
    exit 2
    ;;
esac
case $cxx in
clang++) cc=clang ;;
g++) cc=gcc ;;
esac
export CFLAGS CXXFLAGS LDFLAGS
echo "flags.sh: $row: $cxx, CFLAGS and CXXFLAGS '$CXXFLAGS', LDFLAGS '$LDFLAGS'"

dir=build-tests/flags-$row
rm -rf "$dir"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=None -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
      -DANYFORM_DEVELOPER_MODE=ON -DBUILD_SHARED_LIBS="$shared"
if [[ $all == yes ]]; then
    cmake --build "$dir"
    ctest --test-dir "$dir" --output-on-failure
else
    # Only what the install test installs; the library's exports are checked
    # in a shared build.
    cmake --build "$dir" --target anyform anyform_ctype
    ctest --test-dir "$dir" --output-on-failure --no-tests=error \
          -R '^(install_consumers|library_exports_only_its_api)$'
fi
