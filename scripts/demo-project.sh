#!/usr/bin/env bash
# Makes the demonstration project the run command opens the editor on, once:
# a project with a CPU module and a few sequencer blocks, each imported from
# a reference chart's source and made (compiled, stored, instance data block)
# by the editor on the host's request, as an engineer's project would hold.
#
#   scripts/demo-project.sh BUILD_DIR PROJECT_FOLDER
#
# The project is PROJECT_FOLDER/demo.tkp (with the files the host keeps
# beside it). Does nothing when a finished project is there; an unfinished
# one is made again. Prints what it made.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?build folder}
folder=${2:?project folder}
project="$folder/demo.tkp"
bin="$build/bin"
lib="$build/lib"

if [[ -f "$folder/.finished" ]]; then
  exit 0
fi
rm -rf "$folder"
mkdir -p "$folder"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ovrin() { "$bin/ovrin" --project "$project" "$@"; }

# The servers the host registers and the editor's automation object.
"$bin/ovrin" register "$lib/libsrcparse.so" "$lib/libpelmodel.so" "$lib/libifxeditor.so" >/dev/null
# The condition control the chart views show the conditions with.
"$bin/ovrin" register "$lib/libpellegacy.so" >/dev/null
"$bin/tkeditor" -RegServer

ovrin create-project Demo >/dev/null
number=1
for chart in linear branches jumps chains supervision conditions interface_standard; do
  source="$top/tests/reference/charts/$chart.txt"
  name=$(head -n 1 "$source" | sed -e 's/^FUNCTION_BLOCK "\(.*\)"\r\?$/\1/')
  # The source names its block by the number it gets in this project.
  sed -e "1s/^FUNCTION_BLOCK \".*\"/FUNCTION_BLOCK FB$number/" "$source" >"$work/$chart.awl"
  ovrin create source "$name" >/dev/null
  ovrin import "$name" "$work/$chart.awl" >/dev/null
  if ! ovrin editor make "$name" --options "$work/$chart.msg" >/dev/null || ! ovrin show "FB$number" >/dev/null 2>&1; then
    echo "demo project: the editor could not make $name; its messages:" >&2
    cat "$work/$chart.msg" >&2 || true
    exit 1
  fi
  echo "demo project: $name made as FB$number with DB$number"
  number=$((number + 1))
done
touch "$folder/.finished"
echo "demo project: $project"
