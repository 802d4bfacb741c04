#!/usr/bin/env bash
# Configures and builds one build tree.
# Usage: scripts/build.sh release|test|bench|fuzz [cmake --build arguments, e.g. --target NAME]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
shift || true
case "$kind" in
  release) dir=build;       opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTK_TESTS=OFF) ;;
  test)    dir=build-test;  opts=(-DCMAKE_BUILD_TYPE=Debug -DTK_SANITIZE=ON -DTK_TESTS=ON) ;;
  bench)   dir=build-bench; opts=(-DCMAKE_BUILD_TYPE=Release -DTK_TESTS=OFF -DTK_BENCH=ON) ;;
  fuzz)    dir=build-fuzz;  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTK_TESTS=OFF -DTK_FUZZ=ON
                                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
cmake -S "$top" -B "$top/$dir" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$top/$dir" --parallel "$(nproc)" "$@"
