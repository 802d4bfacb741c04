#!/usr/bin/env bash
# Kills the editor at random points of its first makes of sources and checks
# what each killed make left behind:
#   - the FB and its instance data block are both there, whole (the FB with
#     its code, the DB with its interface), or neither is;
#   - a make that answered "made" left them whole;
#   - the next make of the source makes a block that runs, or, when the
#     killed make had finished, says why it makes nothing.
# The tests run a short trial of the same kind (tests/app_main/make_test.cpp).
#
#   scripts/make-kill-trial.sh BUILD_DIR [TRIALS]
#
# BUILD_DIR is a build tree (build, build-test or build-opt); TRIALS defaults
# to 100. Works in a temporary folder with a registry, socket folder and
# project of its own. Exit status 0 when every trial kept the rules.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
trials=${2:-100}
bin="$build/bin"
lib="$build/lib"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TK_REGISTRY="$work/registry.db" TK_COM_RUNTIME_DIR="$work/rt"
unset DISPLAY
mkdir -m 700 "$work/rt"
project="$work/trial.tkp"
socket="$work/rt/{193697AB-66D0-41CB-B825-557753267749}"

ovrin() { "$bin/ovrin" --project "$project" "$@"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# The linear reference chart as the source of FB<number>.
chart() { sed -e "1s/^FUNCTION_BLOCK \".*\"/FUNCTION_BLOCK FB$1/" "$top/tests/reference/charts/linear.txt"; }
add_source() {
  chart "$2" >"$work/$1.awl"
  ovrin create source "$1" >/dev/null
  ovrin import "$1" "$work/$1.awl" >/dev/null
}
# An editor for the project, started here so that its process is known;
# its socket appears once it listens (a killed one leaves its socket).
start_editor() {
  rm -f "$socket"
  TK_PROJECT="$project" "$bin/tkeditor" -Embedding >>"$work/editor.log" 2>&1 &
  editor=$!
  for _ in $(seq 1 1000); do
    [[ -S "$socket" ]] && break
    sleep 0.02
  done
  sleep 0.1
}
# "none", "whole" or "half" for FB<number> with DB<number>.
state() {
  local fb db
  fb=$(ovrin --tsv show "FB$1" 2>/dev/null || true)
  db=$(ovrin --tsv show "DB$1" 2>/dev/null || true)
  if [[ -z "$fb" && -z "$db" ]]; then
    echo none
  elif grep -q $'^attr 0x1200000\t' <<<"$fb" && grep -q $'^attr 0x1200010\t' <<<"$db"; then
    echo whole
  else
    echo half
  fi
}

"$bin/tkeditor" -RegServer
"$bin/ovrin" register "$lib/libsrcparse.so" "$lib/libpelmodel.so" "$lib/libifxeditor.so" >/dev/null
ovrin create-project Trial >/dev/null

# How long one make takes with the editor listening.
add_source Measure 900
start_editor
begin=$(now_ms)
ovrin editor make Measure >/dev/null
duration=$(($(now_ms) - begin))
wait "$editor" || true
echo "make-kill-trial: a make takes ${duration} ms; ${trials} trials"

failures=0
fail() {
  echo "make-kill-trial: trial $1: $2" >&2
  failures=$((failures + 1))
}
declare -A seen
for trial in $(seq 1 "$trials"); do
  source="Trial$trial"
  add_source "$source" "$trial"
  start_editor
  rm -f "$work/$source.msg"
  ovrin editor make "$source" --options "$work/$source.msg" >"$work/answer" 2>/dev/null &
  client=$!
  # Anywhere from the start of the make to a little after its end.
  delay=$((RANDOM % (duration * 6 / 5 + 1)))
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  kill -KILL "$editor" 2>/dev/null || true
  wait "$editor" 2>/dev/null || true
  wait "$client" || true
  left=$(state "$trial")
  seen[$left]=$((${seen[$left]:-0} + 1))
  [[ "$left" == half ]] && fail "$trial" "a half-made block after a kill at ${delay} ms"
  if grep -q '^SetParam 4096$' "$work/answer" && [[ "$left" != whole ]]; then
    fail "$trial" "answered made, but the block is $left"
  fi
  rm -f "$work/$source.msg"
  if ovrin editor make "$source" --options "$work/$source.msg" >"$work/answer" 2>/dev/null; then
    [[ "$left" == none ]] || fail "$trial" "made again over a block that was there"
    [[ "$(state "$trial")" == whole ]] || fail "$trial" "made again, but not whole"
  else
    [[ -s "$work/$source.msg" ]] || fail "$trial" "the next make failed without a message"
    [[ "$left" == whole ]] || fail "$trial" "the next make failed: $(tr -d '\r' <"$work/$source.msg")"
  fi
  shown=$(ovrin run "FB$trial/DB$trial" --cycles 4 --show A0.0 2>&1 || true)
  [[ "$shown" == *"A0.0 = 1"* ]] || fail "$trial" "FB$trial does not run: $shown"
done
echo "make-kill-trial: left after the kill: none ${seen[none]:-0}, whole ${seen[whole]:-0}, half ${seen[half]:-0};" \
  "${failures} failures"
[[ $failures -eq 0 ]]
