#!/usr/bin/env bash
# Under the X server of $DISPLAY: egademo in a window, driven with xdotool (keys, mouse
# moves, clicks) and its input recorded; the recording replayed headless must agree at
# every checkpoint, and the same recording with one digest changed must end with exit
# code 3, name the line and the time, and leave the screen there as SCRIPT.fail.png.
#   usage: run_replay_test.sh EGADEMO RUN_DIR
set -eu
prog=$1
run_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$run_dir"
fail() { echo "FAIL: $*"; exit 1; }

A000_DISPLAY=window A000_RECORD_INPUT="$work/run.txt" "$prog" >/dev/null 2>"$work/window.err" &
pid=$!
win=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
sleep 2
xdotool mousemove --window "$win" 200 150
sleep 0.3
xdotool mousemove --window "$win" 420 300 click 1
sleep 0.5
xdotool key --window "$win" space
sleep 1.5
xdotool mousemove --window "$win" 100 80 key --window "$win" Return
sleep 1.5
xdotool key --window "$win" Escape
status=0
wait "$pid" || status=$?
echo "window run: exit code $status"
cat "$work/window.err"

script="$work/run.txt"
head -n 9 "$script"
grep -q '^# program: egademo$' "$script" || fail "no program in the header"
for verb in key mouse button; do
  grep -q "^[0-9.]* $verb " "$script" || fail "no $verb recorded"
done
checks=$(grep -c ' expect ' "$script")
[ "$checks" -ge 5 ] || fail "only $checks checkpoints recorded"

# The replay, headless, agrees at every checkpoint and ends as the window run did.
replay=0
A000_DISPLAY=none A000_SCRIPT="$script" "$prog" >/dev/null 2>"$work/replay.err" || replay=$?
cat "$work/replay.err"
[ "$replay" = "$status" ] || fail "the replay ended with $replay, the window run with $status"
grep -qx "A000_SCRIPT=$script: replayed: all $checks checkpoints agree" "$work/replay.err" ||
  fail "the replay did not agree at all $checks checkpoints"

# One digest changed, in the middle of the run.
line=$(grep -n ' expect ' "$script" | sed -n "$((checks / 2 + 1))p" | cut -d: -f1)
time=$(sed -n "${line}p" "$script" | cut -d' ' -f1)
digest=$(sed -n "${line}p" "$script" | cut -d' ' -f3)
changed="$work/changed.txt"
awk -v n="$line" 'NR == n { $3 = "0000000000000000000000000000000000000000000000000000000000000000" } { print }' \
  "$script" >"$changed"
code=0
A000_DISPLAY=none A000_SCRIPT="$changed" "$prog" >/dev/null 2>"$work/changed.err" || code=$?
cat "$work/changed.err"
[ "$code" = 3 ] || fail "a changed digest gave exit code $code, not 3"
at=$(printf '%.3f' "$time")
grep -qx "A000_SCRIPT=$changed:$line: at $at s the screen is $digest, the script expects 0\{64\}" \
  "$work/changed.err" || fail "no line naming line $line and $at s"
# The screen written beside the script is the one recorded there: its indices and
# palette hash to the recorded digest.
/usr/bin/python3 - "$changed.fail.png" "$digest" <<'PY'
import hashlib, struct, sys
from PIL import Image
path, digest = sys.argv[1], sys.argv[2]
data = open(path, "rb").read()
at = 8
palette = b""
while at < len(data):
    size, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"PLTE":
        palette = data[at + 8:at + 8 + size]
    at += 12 + size
image = Image.open(path)
assert image.mode == "P", image.mode
pixels = image.tobytes()
assert len(pixels) == image.width * image.height
found = hashlib.sha256(pixels + palette).hexdigest()
if found != digest:
    sys.exit(f"FAIL: {path} hashes to {found}, the screen recorded there was {digest}")
print(f"{path}: {image.width}x{image.height}, {len(palette) // 3} colours, the recorded screen")
PY
echo "passed: $checks checkpoints agree; a changed digest at line $line gives exit code 3"
