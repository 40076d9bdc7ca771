#!/usr/bin/env bash
# Host CPU of the programs shown in a window under a virtual X server, virtual time
# kept in step with real time:
#  - each cutter waiting for a key after its cut: the CPU of a 23 s wait less that of
#    a 3 s one, over the 20 s between, so that start-up and the cut do not count;
#  - a whole run of vgademo without a key (about 41 s), start-up included.
#   usage: bench/window/program_cpu.sh BUILD_DIR
set -eu
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/run/"* "$work/"
cd "$work"

# Prints "wall cpu" in seconds for the program run with the script.
measure() {
  local script=$1
  shift
  printf '%s\n' "$script" >script.txt
  xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/time -f "%e %U %S" -o time.txt \
    env A000_DISPLAY=window A000_SCRIPT=script.txt "$@" >/dev/null 2>&1 || true
  tail -n 1 time.txt | awk '{ print $1, $2 + $3 }'
}

waiting() {  # label, cutter, sheet
  local short long
  short=$(measure "3s key Enter" "$build/bin/$2" "$3" SPR)
  long=$(measure "23s key Enter" "$build/bin/$2" "$3" SPR)
  echo "$short $long" | awk -v label="$1" \
    '{ printf "%-34s host CPU %.2f%% of one core\n", label, 100 * ($4 - $2) / ($3 - $1) }'
}

waiting "framecut16 waiting for a key" framecut16 SHEET16.PCX
waiting "framecut256 waiting for a key" framecut256 SHEET256.PCX
measure "" "$build/bin/vgademo" |
  awk '{ printf "%-34s host CPU %.2f%% of one core (%.1f s)\n", "vgademo, a whole run", 100 * $2 / $1, $1 }'
