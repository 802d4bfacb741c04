#!/usr/bin/env bash
# A bounded fuzz campaign over every target (not part of CI).
# Usage: scripts/fuzz.sh [seconds-per-target] [target...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-60}
shift || true
"$top/scripts/install-deps.sh" --fuzz
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in "$top"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" _fuzz.cpp)"); done
fi
# Only the fuzz programs and what they link are built with clang.
build_targets=()
for t in "${targets[@]}"; do build_targets+=(--target "fuzz_$t"); done
"$top/scripts/build.sh" fuzz "${build_targets[@]}"
for t in "${targets[@]}"; do
  work="$top/fuzz/campaign/$t"
  mkdir -p "$work/corpus" "$work/crashes"
  echo "== $t ($secs s)"
  "$top/build-fuzz/bin/fuzz_$t" -max_total_time="$secs" -artifact_prefix="$work/crashes/" \
    "$work/corpus" "$top/fuzz/corpus/$t"
done
