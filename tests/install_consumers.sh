#!/usr/bin/env bash
# Installs a build into a temporary prefix, checks what landed, then builds
# and runs one consumer through the CMake package and one through pkg-config.
#
#   install_consumers.sh BUILD_DIR CXX "CXXFLAGS"
set -euo pipefail

build=${1:?usage: install_consumers.sh BUILD_DIR CXX CXXFLAGS}
cxx=${2:?} cxxflags=${3-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix"
for file in bin/anyform share/man/man1/anyform.1 include/anyform/ctype.hpp \
            lib/libanyform_ctype.a lib/pkgconfig/anyform-ctype.pc \
            lib/cmake/anyform/anyformConfig.cmake lib/cmake/anyform/anyformConfigVersion.cmake \
            lib/cmake/anyform/anyformTargets.cmake; do
    [[ -f $prefix/$file ]] || { echo "install_consumers: $file was not installed" >&2; exit 1; }
done
line=$("$prefix/bin/anyform" abc)
[[ $line == '(:any :size 3 :bytes #( 97 98 99 ) )' ]] || { echo "installed anyform printed: $line" >&2; exit 1; }

echo "== find_package(anyform) consumer"
cmake -S "$here/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags"
cmake --build "$work/cmake"
"$work/cmake/app"

echo "== pkg-config consumer"
flags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs anyform-ctype)
# shellcheck disable=SC2086 # the flags are words
"$cxx" $cxxflags "$here/consumer/app.cpp" $flags -o "$work/app"
"$work/app"
