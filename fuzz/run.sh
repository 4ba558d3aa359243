#!/usr/bin/env bash
# Runs a fuzzer for a bounded time from its seed corpus. New inputs go to a
# scratch directory, never into the checked-in corpus; a finding fails the
# run and leaves its input in the working directory.
#
#   run.sh FUZZER SEEDS SECONDS
set -euo pipefail

fuzzer=${1:?usage: run.sh FUZZER SEEDS SECONDS} seeds=${2:?} seconds=${3:?}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$PWD/" \
          -print_final_stats=1 "$scratch" "$seeds"
