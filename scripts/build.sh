#!/usr/bin/env bash
# Installs what the build needs, if missing, and builds a release of
# anyform into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/need.sh

need cmake=cmake g++=g++ make=make
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DANYFORM_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)"
