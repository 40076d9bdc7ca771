#!/usr/bin/env bash
# Under an X server: runs egademo in a window in FOLDER and takes screenshots of the
# whole display into OUT: heart_N.png while the heart pulses, then, after a key has
# ended the heart, pointer_1.png and pointer_2.png with the mouse moved to screen
# pixels (160, 100) and (480, 250) of the 640x350 picture while the surface's first
# frame is computed. Escape ends the run; its exit code goes to OUT/code.txt.
#   usage: window_shots.sh EGADEMO FOLDER OUT
set -eu
prog=$1 folder=$2 out=$3
window_of=$(cd "$(dirname "$0")/../.." && pwd)/support/window-of
cd "$folder"
A000_DISPLAY=window "$prog" > "$out/stdout.txt" 2> "$out/stderr.txt" &
pid=$!
trap 'kill -INT $pid 2>/dev/null || true; wait $pid 2>/dev/null || true' EXIT
win=$("$window_of" "$pid")
# The window shows the 640x350 screen stretched to its own size.
read -r width height < <(xdotool getwindowgeometry --shell "$win" |
  awk -F= '/^WIDTH/ {w = $2} /^HEIGHT/ {h = $2} END {print w, h}')
to_window() { echo $(($1 * width / 640)) $(($2 * height / 350)); }
sleep 0.5
for i in $(seq 1 16); do
  xwd -root -silent > "$out/heart_$i.xwd"
  sleep 0.1
done
# Keys go to the focused window through the server, as a keyboard's do: one sent to
# the window itself fails when the program has closed the window on the press (as
# Escape makes it) before the release comes.
xdotool windowfocus --sync "$win" key a
sleep 0.5
xdotool mousemove --window "$win" $(to_window 160 100)
sleep 0.5
xwd -root -silent > "$out/pointer_1.xwd"
xdotool mousemove --window "$win" $(to_window 480 250)
sleep 0.5
xwd -root -silent > "$out/pointer_2.xwd"
xdotool key Escape
code=0
wait "$pid" || code=$?
trap - EXIT
echo "$code" > "$out/code.txt"
echo "$width $height" > "$out/window.txt"
for f in "$out"/*.xwd; do
  /usr/bin/convert "xwd:$f" "${f%.xwd}.png"
  rm "$f"
done
