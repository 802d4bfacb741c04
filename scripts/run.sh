#!/usr/bin/env bash
# Installs what is missing, builds the programs, makes the demonstration
# project on first run and starts the editor on it (arguments go to tkeditor).
# The project lies in $XDG_DATA_HOME/tkeditor/demo (default
# ~/.local/share/tkeditor/demo); remove that folder to make it again.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" release
folder="${XDG_DATA_HOME:-$HOME/.local/share}/tkeditor/demo"
"$top/scripts/demo-project.sh" "$top/build" "$folder"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: no display; start an X server (or use xvfb-run) to see the editor's window" >&2
fi
export TK_PROJECT="$folder/demo.tkp"
exec "$top/build/bin/tkeditor" "$@"
