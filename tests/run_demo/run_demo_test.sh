#!/usr/bin/env bash
# tools/run-demo headless, as `make demo` runs it without a display, in a build folder
# of its own (the programs of the build, copies of its run directory) so that the
# recordings land there: Escape in egademo ends the whole run, any other key moves on
# to vgademo.
#   usage: run_demo_test.sh source-dir build-dir scratch-dir
set -u
source=$1 build=$2 scratch=$3
fail() { echo "FAIL: $*"; echo "$out"; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch/build/bin" "$scratch/build/run"
for prog in egademo vgademo; do ln -s "$build/bin/$prog" "$scratch/build/bin/$prog"; done
cp "$build"/run/*.PCX "$build"/run/*.SPR "$build"/run/EGAVGA.BGI "$scratch/build/run/"

run() {
  printf '%s\n' "$1" > "$scratch/script.txt"
  out=$(A000_DISPLAY=none A000_SCRIPT="$scratch/script.txt" "$source/tools/run-demo" "$scratch/build" 2>&1)
  code=$?
}

run "0.5 key Escape"
[ "$code" = 0 ] || fail "Escape: run-demo ended with $code"
grep -q "^egademo ended with exit code 1" <<<"$out" || fail "Escape: egademo did not end with 1"
grep -q "^== vgademo" <<<"$out" && fail "Escape: vgademo ran after egademo was ended with Escape"

# Space ends each demonstration's first sequence only; both run to their end.
run "0.5 key Space"
[ "$code" = 0 ] || fail "Space: run-demo ended with $code"
grep -q "^egademo ended with exit code 0" <<<"$out" || fail "Space: egademo did not end with 0"
grep -q "^vgademo ended with exit code 0" <<<"$out" || fail "Space: vgademo did not run to its end"
echo "Escape stops the run; another key moves on"
