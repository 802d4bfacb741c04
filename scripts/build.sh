#!/usr/bin/env bash
# Configures and builds one build tree.
# Usage: scripts/build.sh release|test|opt|bench|fuzz [cmake --build arguments, e.g. --target NAME]
# The job count is TK_JOBS, else the number of cores.
#   release  build/       optimised program tree
#   test     build-test/  clang, Debug with AddressSanitizer and UBSan, tests, corpus
#                         replays and every libFuzzer program (without coverage)
#   opt      build-opt/   optimised (as release) with tests, corpus replays and benchmarks
#   bench    build-bench/ Release, benchmarks
#   fuzz     build-fuzz/  clang, libFuzzer targets
#   tsan     build-tsan/  ThreadSanitizer, the tests of code that runs on several threads
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
shift || true
case "$kind" in
  release) dir=build;       opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTK_TESTS=OFF) ;;
  test)    dir=build-test;  opts=(-DCMAKE_BUILD_TYPE=Debug -DTK_SANITIZE=ON -DTK_TESTS=ON
                                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  opt)     dir=build-opt;   opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTK_TESTS=ON -DTK_BENCH=ON) ;;
  bench)   dir=build-bench; opts=(-DCMAKE_BUILD_TYPE=Release -DTK_TESTS=OFF -DTK_BENCH=ON) ;;
  fuzz)    dir=build-fuzz;  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTK_TESTS=OFF -DTK_FUZZ=ON
                                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  tsan)    dir=build-tsan;  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTK_TSAN=ON -DTK_TESTS=ON) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
# The compiler cache hits across clones of the tree: paths below the tree
# are hashed relative to it, and the build directory is left out.
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake -S "$top" -B "$top/$dir" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$top/$dir" --parallel "${TK_JOBS:-$(nproc)}" "$@"
