#!/usr/bin/env bash
# Under the X server of $DISPLAY: show the test screen in a window, point at it, take a
# screenshot of the display and check it.   usage: run_window_test.sh TESTSCREEN
set -eu
prog=$1
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export A000_DISPLAY=window
"$prog" 0 &
pid=$!
win=$("$here/../support/window-of" "$pid")
xdotool mousemove --window "$win" 100 100
# A loaded machine may show the first frame late: the screenshot is taken again until
# it shows the test screen, for a while.
status=1
for _ in $(seq 40); do
  sleep 0.5
  xwd -root -silent > "$work/shot.xwd"
  /usr/bin/convert "xwd:$work/shot.xwd" "$work/shot.png"
  if /usr/bin/python3 "$here/check_window.py" "$work/shot.png" > "$work/check" 2>&1; then
    status=0
    break
  fi
done
cat "$work/check"
# Escape ends the program; the window closes cleanly. The key goes to the focused
# window through the server, as a keyboard's does: one sent to the window itself
# fails when the program has closed the window on the press before the release comes.
xdotool windowfocus --sync "$win" key Escape
wait "$pid" || true
exit $status
