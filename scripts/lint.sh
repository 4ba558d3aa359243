#!/usr/bin/env bash
# Lints what the repository holds and fails on any finding. It runs
#
#   - clang-tidy on every .cpp and .c of src/, tests/, fuzz/ and bench/, with
#     the checks of .clang-tidy, and on the project's headers through them;
#   - shellcheck on every shell script;
#   - mandoc on every manual page: a warning or worse fails, a style message
#     is shown and does not.
#
# clang-tidy reads the compile commands of a clang build that is configured,
# not built, in build-tests/lint, with the tests, the benchmark and the
# fuzzers, and checks as many files at once as there are CPUs, or as
# LINT_JOBS says. The last line sums up: "lint: clean", or which tools found
# something.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck disable=SC1091 # need.sh is checked on its own
source scripts/need.sh

# The build's configure needs what its tests and benchmark need, valgrind
# too: one test is built only where valgrind is.
need git=git cmake=cmake clang++=clang clang-tidy=clang-tidy jq=jq shellcheck=shellcheck \
     aarch64-linux-gnu-g++=g++-aarch64-linux-gnu \
     mandoc=mandoc valgrind=valgrind \
     /usr/include/gtest/gtest.h=libgtest-dev /usr/include/benchmark/benchmark.h=libbenchmark-dev

root=$PWD
build='build-tests/lint'
jobs=${LINT_JOBS:-$(nproc)}
failed=()

echo "--- clang-tidy"
if ! configured=$(cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
                      -DCMAKE_CXX_COMPILER=clang++ \
                      -DANYFORM_BUILD_TESTS=ON -DANYFORM_BUILD_BENCH=ON \
                      -DANYFORM_BUILD_FUZZERS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON 2>&1); then
    echo "$configured"
    echo "lint: failed: cmake could not configure $build"
    exit 1
fi

# One command a file: the fuzzers and the sanitizers' own tests compile the
# module's sources again, and the module's own command is the one kept. The
# consumers that the
# install test builds against an installed header are checked as the C++11
# and C99 they are built as there, against the same headers in the source
# tree, in place of any command the build has for them (the C consumer's
# under MemorySanitizer). The AArch64 walk, which this build does not
# compile, has none: it is checked for that target, with the cross
# compiler's C++ library.
database=$build/tidy
mkdir -p "$database"
jq --arg root "$root" --arg build "$root/$build" '
    map(select(.file != ($root + "/tests/consumer/c/app.c"))) |
    group_by(.file) | map(sort_by(.command | test("-fsanitize")) | .[0]) + [{
        directory: $build,
        file: ($root + "/tests/consumer/app.cpp"),
        command: ("clang++ -std=c++11 -Wall -Wextra -Wpedantic -I" + $root + "/include -c "
                  + $root + "/tests/consumer/app.cpp")
    }, {
        directory: $build,
        file: ($root + "/tests/consumer/c/app.c"),
        command: ("clang -std=c99 -Wall -Wextra -Wpedantic -I" + $root + "/include -c "
                  + $root + "/tests/consumer/c/app.c")
    }, {
        directory: $build,
        file: ($root + "/src/ctype_neon.cpp"),
        command: ("clang++ --target=aarch64-linux-gnu -std=gnu++20 -Wall -Wextra -Wpedantic"
                  + " -DANYFORM_PATH_BYTES -DANYFORM_PATH_NEON -I" + $root + "/include -I"
                  + $root + "/src -c " + $root + "/src/ctype_neon.cpp")
    }, {
        directory: $build,
        file: ($root + "/tests/mte_test.cpp"),
        command: ("clang++ --target=aarch64-linux-gnu -march=armv8.5-a+memtag -std=gnu++20 -Wall"
                  + " -Wextra -Wpedantic -DANYFORM_PATH_BYTES -DANYFORM_PATH_NEON -I" + $root + "/include -I"
                  + $root + "/src -c " + $root + "/tests/mte_test.cpp")
    }]' "$build/compile_commands.json" >"$database/compile_commands.json"

mapfile -t sources < <(git ls-files 'src/*.cpp' 'tests/*.cpp' 'tests/*.c' 'fuzz/*.cpp' 'bench/*.cpp')
declare -A known
while IFS= read -r file; do
    known[$file]=1
done < <(jq -r '.[].file' "$database/compile_commands.json")
for file in "${sources[@]}"; do
    if [[ -z ${known[$root/$file]-} ]]; then
        echo "lint: failed: no compile command for $file"
        exit 1
    fi
done

# Each file's findings go to a log of their own, so that the parallel runs
# do not mix them; a file with findings keeps its log as NAME.failed.
logs=$database/logs
rm -rf "$logs"
mkdir -p "$logs"
tidy() {
    local log=$logs/${1//\//_}
    clang-tidy -p "$database" --quiet --warnings-as-errors='*' "$1" >"$log" 2>&1 ||
        mv "$log" "$log.failed"
}
export -f tidy
export database logs
# shellcheck disable=SC2016 # $1 is the child shell's, each file in turn
printf '%s\0' "${sources[@]}" | xargs -0 -n 1 -P "$jobs" bash -c 'tidy "$1"' tidy
# A finding in a header shows in every file that includes it; each finding,
# with its lines of source and notes, is shown once.
shopt -s nullglob
found=("$logs"/*.failed)
if ((${#found[@]} > 0)); then
    awk '
        function show() {
            if (block != "" && !(block in seen)) printf "%s", block
            seen[block] = 1
            block = ""
        }
        /^[0-9]+ (warnings?|errors?)( and [0-9]+ errors?)? generated\.$/ { next }
        /^[^ ].*:[0-9]+:[0-9]+: (warning|error): / { show() }
        { block = block $0 "\n" }
        END { show() }' "${found[@]}"
    failed+=(clang-tidy)
else
    echo "${#sources[@]} files clean"
fi

echo "--- shellcheck"
mapfile -t scripts < <(git ls-files '*.sh' .ci/run)
if shellcheck "${scripts[@]}"; then
    echo "${#scripts[@]} scripts clean"
else
    failed+=(shellcheck)
fi

echo "--- mandoc"
# mandoc's status is 1 when it found style messages alone, 2 or more for a
# warning or worse.
mapfile -t pages < <(git ls-files 'docs/*.[1-9]')
status=0
mandoc -Tlint -W style "${pages[@]}" || status=$?
case $status in
    0) echo "${#pages[@]} pages clean" ;;
    1) echo "${#pages[@]} pages without warnings; the style messages above do not fail" ;;
    *) failed+=(mandoc) ;;
esac

if ((${#failed[@]} > 0)); then
    echo "lint: failed: findings from ${failed[*]} (${SECONDS} s)"
    exit 1
fi
echo "lint: clean (${SECONDS} s)"
