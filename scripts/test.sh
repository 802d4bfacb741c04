#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in the
# sanitizer tree (clang with AddressSanitizer and UBSan) and in the optimised
# tree (g++), where every benchmark also runs once for a minimal time. The
# optimised tree has the program's own compile flags, so its warnings
# (errors) show. The tests of code that runs on several threads run a third
# time under ThreadSanitizer (a tree of their own that builds only those).
# The sanitizer tree also compiles and links every libFuzzer program (with
# clang, as the fuzz tree does); campaigns run in the fuzz tree, by
# scripts/fuzz.sh, not here.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --clang
"$top/scripts/build.sh" test
"$top/scripts/build.sh" opt
"$top/scripts/build.sh" tsan --target test_model_threads
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
for tree in build-test build-opt build-tsan; do
  echo "== tests in $tree"
  # Each test runs once: one that fails is a fault to find. Windowed tests
  # run side by side, each on a virtual display of its own.
  (cd "$top/$tree" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600) || status=1
done
exit $status
