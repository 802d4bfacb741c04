#!/usr/bin/env bash
# A bounded fuzz campaign over every target (not part of CI).
# Usage: scripts/fuzz.sh [seconds-per-target] [target...]
# TK_FUZZ_TIMEOUT: seconds one input may take before it counts as a hang (5).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-60}
shift || true
timeout=${TK_FUZZ_TIMEOUT:-5}
"$top/scripts/install-deps.sh" --fuzz
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in "$top"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" _fuzz.cpp)"); done
fi
# Only the fuzz programs and what they link are built with clang.
build_targets=()
for t in "${targets[@]}"; do build_targets+=(--target "fuzz_$t"); done
"$top/scripts/build.sh" fuzz "${build_targets[@]}"
status=0
for t in "${targets[@]}"; do
  work="$top/fuzz/campaign/$t"
  mkdir -p "$work/corpus" "$work/crashes"
  echo "== $t ($secs s)"
  # -timeout: an input that runs longer is a hang and ends the run with its
  # input saved (libFuzzer's own default of 1200 s never reports one).
  if ! "$top/build-fuzz/bin/fuzz_$t" -max_total_time="$secs" -timeout="$timeout" -print_final_stats=1 \
      -artifact_prefix="$work/crashes/" "$work/corpus" "$top/fuzz/corpus/$t"; then
    echo "== $t: finding saved in $work/crashes" >&2
    status=1
  fi
done
exit $status
