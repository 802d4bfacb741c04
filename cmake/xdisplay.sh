#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, so that windowed tests run
# side by side without seeing each other's windows, focus or clipboard.
#   xdisplay.sh run CMD...   start Xvfb, run CMD with DISPLAY set, stop Xvfb;
#                            the exit code is CMD's
set -euo pipefail
action=${1:-}
shift || true
case "$action" in
  run)
    state=$(mktemp -d "${TMPDIR:-/tmp}/xdisplay.XXXXXX")
    xvfb_pid=
    cleanup() {
      if [[ -n "$xvfb_pid" ]]; then
        # A signal that reaches the server just before it goes to sleep is
        # seen only when it wakes, at its next timer: the screen saver's, ten
        # minutes on. Each signal that finds it asleep wakes it, so the
        # signal is repeated until the server has ended.
        ( while kill "$xvfb_pid" 2>/dev/null; do sleep 0.5; done ) &
        local repeater=$!
        wait "$xvfb_pid" 2>/dev/null || true
        kill "$repeater" 2>/dev/null || true
        wait "$repeater" 2>/dev/null || true
      fi
      rm -rf "$state"
    }
    trap cleanup EXIT
    # Xvfb picks a free display itself and writes its number to the pipe
    # once it accepts clients: no two servers race for one number.
    mkfifo "$state/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$state/display" \
      > "$state/xvfb.log" 2>&1 < /dev/null &
    xvfb_pid=$!
    number=
    read -r -t 30 number < "$state/display" || true
    if [[ -z "$number" ]]; then
      echo "Xvfb did not start:" >&2
      cat "$state/xvfb.log" >&2
      exit 1
    fi
    status=0
    DISPLAY=":$number" "$@" || status=$?
    exit $status
    ;;
  *)
    echo "usage: xdisplay.sh run CMD..." >&2
    exit 2
    ;;
esac
