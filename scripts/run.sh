#!/usr/bin/env bash
# Installs what is missing, builds the programs and starts the demonstration
# program (the editor program does not exist yet).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" release
exec "$top/build/bin/tkdemo" "$@"
