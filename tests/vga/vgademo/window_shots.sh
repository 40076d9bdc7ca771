#!/usr/bin/env bash
# Under an X server: runs vgademo in a window in FOLDER and takes screenshots of the
# whole display every 0.3 s while the first sequence's lines run, into OUT/shot_N.png.
#   usage: window_shots.sh VGADEMO FOLDER OUT
set -eu
prog=$1 folder=$2 out=$3
cd "$folder"
A000_DISPLAY=window "$prog" > "$out/stdout.txt" 2> "$out/stderr.txt" &
pid=$!
trap 'kill -INT $pid 2>/dev/null || true; wait $pid 2>/dev/null || true' EXIT
# The fade-in takes 3.5 s; the lines run for about 3.3 s after it.
sleep 2.5
for i in $(seq 1 20); do
  xwd -root -silent > "$out/shot_$i.xwd"
  sleep 0.3
done
for i in $(seq 1 20); do
  /usr/bin/convert "xwd:$out/shot_$i.xwd" "$out/shot_$i.png"
  rm "$out/shot_$i.xwd"
done
