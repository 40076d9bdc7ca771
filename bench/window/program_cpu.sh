#!/usr/bin/env bash
# Host CPU of the programs shown in a window under a virtual X server, virtual time
# kept in step with real time: framecut256 waiting for a key for 10 s after its cut,
# and a whole run of vgademo without a key (about 41 s).
#   usage: bench/window/program_cpu.sh BUILD_DIR
set -eu
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/run/"* "$work/"
cd "$work"

cpu() {  # label, script, program and its arguments
  local label=$1 script=$2
  shift 2
  printf '%s\n' "$script" >script.txt
  xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/time -f "%e %U %S" -o time.txt \
    env A000_DISPLAY=window A000_SCRIPT=script.txt "$@" >/dev/null 2>&1 || true
  tail -n 1 time.txt | awk -v label="$label" '{ printf "%-32s %5.1f s wall, host CPU %.1f%% of one core\n", label, $1, 100 * ($2 + $3) / $1 }'
}

cpu "framecut256 waiting for a key" "10s key Enter" "$build/bin/framecut256" SHEET256.PCX SPR
cpu "vgademo, a whole run" "" "$build/bin/vgademo"
