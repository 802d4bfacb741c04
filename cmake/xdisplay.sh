#!/usr/bin/env bash
# One virtual X server for the windowed tests of a build tree.
#   xdisplay.sh start STATE_DIR      start Xvfb (ctest fixture set-up)
#   xdisplay.sh stop STATE_DIR       stop it again (fixture clean-up)
#   xdisplay.sh run STATE_DIR CMD... run CMD on that server; without one
#                                    (a test started on its own), on a
#                                    server of its own through xvfb-run
set -euo pipefail
action=$1 state=$2
shift 2
case "$action" in
  start)
    mkdir -p "$state"
    if [[ -f "$state/pid" ]] && kill -0 "$(cat "$state/pid")" 2>/dev/null; then exit 0; fi
    rm -f "$state/display" "$state/pid"
    # Xvfb picks a free display itself and writes its number to fd 3.
    exec 3> "$state/display.tmp"
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
      > "$state/xvfb.log" 2>&1 3>&3 < /dev/null &
    echo $! > "$state/pid"
    exec 3>&-
    for _ in $(seq 1 100); do
      if [[ -s "$state/display.tmp" ]]; then
        mv "$state/display.tmp" "$state/display"
        exit 0
      fi
      kill -0 "$(cat "$state/pid")" 2>/dev/null || break
      sleep 0.1
    done
    echo "Xvfb did not start:" >&2
    cat "$state/xvfb.log" >&2
    exit 1
    ;;
  stop)
    if [[ -f "$state/pid" ]]; then
      kill "$(cat "$state/pid")" 2>/dev/null || true
      rm -f "$state/pid" "$state/display"
    fi
    ;;
  run)
    if [[ -s "$state/display" ]] && kill -0 "$(cat "$state/pid" 2>/dev/null || echo 0)" 2>/dev/null; then
      DISPLAY=":$(tr -d '[:space:]' < "$state/display")" exec "$@"
    fi
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
    ;;
  *)
    echo "usage: xdisplay.sh start|stop|run STATE_DIR [CMD...]" >&2
    exit 2
    ;;
esac
