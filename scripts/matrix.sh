#!/usr/bin/env bash
# Configures, builds and tests anyform as a user's plain configure does, for one
# compiler and one build type, in build-tests/matrix-COMPILER-TYPE; no build
# type is CMake's default, an unoptimised build. The C compiler, which the tests
# use too, is the C++ compiler's own: gcc for g++, clang for clang++. Developer
# mode is on, so a warning fails the build, as in the presets. cmake --build and
# ctest take their parallelism from CMAKE_BUILD_PARALLEL_LEVEL and
# CTEST_PARALLEL_LEVEL. It installs nothing: test.sh does, and runs it for g++
# and clang++ with every build type.
#
#   scripts/matrix.sh COMPILER [BUILD-TYPE]
#   scripts/matrix.sh clang++ Debug
#   scripts/matrix.sh g++
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=${1:?usage: matrix.sh COMPILER [BUILD-TYPE]}
type=${2:-}
case $cxx in
*clang++*) cc=${cxx/clang++/clang} ;;
*g++*) cc=${cxx/g++/gcc} ;;
*) cc=cc ;;
esac
dir=build-tests/matrix-$cxx-${type:-none}
cmake -S . -B "$dir" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_BUILD_TYPE="$type" -DANYFORM_DEVELOPER_MODE=ON
cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure
