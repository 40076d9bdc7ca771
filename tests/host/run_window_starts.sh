#!/usr/bin/env bash
# Starts of the test screen's window against X servers of its own, which reset
# themselves (and refuse connections for a moment) whenever their last client
# closes, as a server that xvfb-run starts does:
# 1. 50 starts in a row with A000_DISPLAY left to its default, as a user runs one
#    program after another; each must show its window and end cleanly (exit code 0,
#    nothing on standard error);
# 2. a start while the server is not yet up: the window waits for it.
#   usage: run_window_starts.sh TESTSCREEN
set -u
prog=$1
work=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
failed=0

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/log" &
server=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb gave no display:"; cat "$work/log"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
for n in $(seq 50); do
  env -u A000_DISPLAY "$prog" 1 >/dev/null 2>"$work/err"
  code=$?
  if [ "$code" -ne 0 ] || [ -s "$work/err" ]; then
    echo "start $n: exit code $code: $(cat "$work/err")"
    failed=1
  fi
done
kill "$server"; wait "$server" 2>/dev/null; server=

# A display number far above those that Xvfb -displayfd hands out.
number=$((500 + $$ % 400))
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
export DISPLAY=":$number"
A000_DISPLAY=window "$prog" 1 >/dev/null 2>"$work/err" &
pid=$!
sleep 0.3
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp 2>"$work/log" &
server=$!
wait "$pid"
code=$?
if [ "$code" -ne 0 ] || [ -s "$work/err" ]; then
  echo "start before the server: exit code $code: $(cat "$work/err")"
  failed=1
fi
exit $failed
