#!/usr/bin/env bash
# Host CPU used by a retrace-paced loop shown in a window: 700 frames (10 s of
# virtual time, kept in step with real time) under a virtual X server.
#   usage: bench/window/paced_loop_cpu.sh BUILD_DIR
set -eu
bin=$(cd "${1:-build}/bin" && pwd)
xvfb-run -a -s "-screen 0 1280x1024x24" \
  /usr/bin/time -f "%e s wall, %U s user, %S s system" env A000_DISPLAY=window "$bin/a000_testscreen" 700 2>&1 |
  awk '/ s wall/ { print; printf "host CPU: %.1f%% of one core\n", 100 * ($4 + $7) / $1 }'
