#!/usr/bin/env bash
# The kill tests of the command-line front, repeated for a longer search than
# ctest makes (not part of CI): commands killed at random moments, and
# imports killed as their source file is placed, each checked afterwards.
# Usage: scripts/kill-loop.sh [repetitions] [gtest filter]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
repeat=${1:-50}
filter=${2:-KillTest.*}
"$top/scripts/install-deps.sh" --clang
"$top/scripts/build.sh" test --target test_ovrin ovrin
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
exec "$top/build-test/bin/test_ovrin" --gtest_filter="$filter" --gtest_repeat="$repeat" --gtest_break_on_failure
