#!/usr/bin/env bash
# Under the X server of $DISPLAY: show the test screen in a window, point at it, take a
# screenshot of the display and check it.   usage: run_window_test.sh TESTSCREEN
set -eu
prog=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export A000_DISPLAY=window
"$prog" 0 &
pid=$!
# Wait until the window is mapped.
for _ in $(seq 50); do
  if xdotool search --name "a000 test screen" >/dev/null 2>&1; then break; fi
  sleep 0.1
done
win=$(xdotool search --name "a000 test screen" | head -n 1)
xdotool mousemove --window "$win" 100 100
sleep 1
xwd -root -silent > "$work/shot.xwd"
/usr/bin/convert "xwd:$work/shot.xwd" "$work/shot.png"
status=0
/usr/bin/python3 "$(dirname "$0")/check_window.py" "$work/shot.png" || status=$?
# Escape ends the program; the window closes cleanly.
xdotool key --window "$win" Escape
wait "$pid" || true
exit $status
