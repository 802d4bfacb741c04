#!/usr/bin/env bash
# Builds the benchmarks (optimised, no sanitizers) and runs them.
# Usage: scripts/bench.sh [benchmark-filter]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" bench
export TK_REGISTRY=${TK_REGISTRY:-$(mktemp -d)/bench-registry.db}
for b in "$top"/build-bench/bin/bench_*; do
  "$b" ${1:+--benchmark_filter="$1"}
done
