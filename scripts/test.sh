#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in the
# sanitizer tree (AddressSanitizer and UBSan) and in the optimised tree,
# where every benchmark also runs once for a minimal time. The optimised
# tree has the program's own compile flags, so its warnings (errors) show.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" test
"$top/scripts/build.sh" opt
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for tree in build-test build-opt; do
  echo "== tests in $tree"
  (cd "$top/$tree" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600) || status=1
done
exit $status
