#!/usr/bin/env bash
# Runs a fuzzer from its seed corpus, either for a fixed number of inputs
# from a fixed seed, so that a run repeats (what ctest does), or for a time,
# from a fresh seed each run, to search further. New inputs go to a scratch
# directory, never into the checked-in corpus; a finding fails the run and
# leaves its input in the working directory.
#
#   run.sh FUZZER SEEDS runs N        repeatable: seed 2026, N inputs
#   run.sh FUZZER SEEDS seconds S     for S seconds
set -euo pipefail

usage="usage: run.sh FUZZER SEEDS runs N | run.sh FUZZER SEEDS seconds S"
fuzzer=${1:?$usage} seeds=${2:?$usage} mode=${3:?$usage} amount=${4:?$usage}
fixed=()
case $mode in
    runs)
        limit=(-seed=2026 -runs="$amount" -reload=0)
        # The values a run compares steer its mutations, and pointers are
        # among them: with the address space laid out the same each time,
        # the same inputs come out.
        if setarch "$(uname -m)" -R true 2>/dev/null; then fixed=(setarch "$(uname -m)" -R); fi
        ;;
    seconds) limit=(-max_total_time="$amount") ;;
    *) echo "$usage" >&2; exit 2 ;;
esac
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"${fixed[@]}" "$fuzzer" "${limit[@]}" -max_len=4096 -artifact_prefix="$PWD/" -print_final_stats=1 \
          "$scratch" "$seeds"
