#!/usr/bin/env bash
# The GUI monkey's long form: seeded random user input into the running
# editor of the sanitizer tree, on a virtual display of its own, for each
# seed on the reference chart the seed picks (tests/monkey/monkey_test.cpp).
#
#   scripts/monkey.sh [SEEDS [MOVES [CHART]]]
#     SEEDS  1-20 (default), or a list: 3,7,9
#     MOVES  moves per seed (default 500)
#     CHART  one reference chart for every seed (default: the seed picks)
#   TK_MONKEY_LEGACY=0 draws the conditions with the condition model's own
#   control instead of the legacy control the demonstration project uses.
#
# Builds what it needs in build-test. Prints one line per seed ("passed" or
# "FAILED") and what failed; each seed's moves are in
# build-test/artifacts/monkey_<chart>_<seed>.log, with pictures beside them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seeds=${1:-1-20}
moves=${2:-500}
chart=${3:-}
"$top/scripts/build.sh" test --target test_monkey
export TK_MONKEY_SEEDS="$seeds" TK_MONKEY_MOVES="$moves" TK_MONKEY_CHART="$chart"
export TK_SOURCE_DIR="$top"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$top/build-test"
"$top/cmake/xdisplay.sh" run bin/test_monkey --gtest_filter=MonkeyTest.LongForm
