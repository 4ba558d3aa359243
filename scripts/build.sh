#!/usr/bin/env bash
# Installs what the build needs, if missing, and builds a release of
# anyform, into build/ unless another directory is named; options after
# the directory go to cmake. It builds as many files at once as there are
# CPUs, or as CMAKE_BUILD_PARALLEL_LEVEL says.
#
#   scripts/build.sh [DIR [CMAKE-OPTION...]]
#   scripts/build.sh build-static -DANYFORM_STATIC=ON
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/need.sh

dir=${1:-build}
shift || true
need cmake=cmake g++=g++ make=make /usr/include/valgrind/valgrind.h=valgrind
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DANYFORM_BUILD_TESTS=OFF "$@"
cmake --build "$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
