#!/usr/bin/env bash
# The window library is loaded when a window opens, and only then: a headless run of
# the test screen (no display named, or A000_DISPLAY=none beside one) maps no SDL, a
# run in a window does. The dynamic loader itself says what it loaded (LD_DEBUG=files
# names every object, those loaded with dlopen too).   Run under tests/with-xvfb.
#   usage: run_window_library.sh TESTSCREEN
set -u
prog=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Runs the test screen for a frame with the environment given; the shared objects the
# loader loaded, one a line.
objects() {
  env "$@" LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$prog" 1 >/dev/null 2>"$work/err" ||
    { echo "$* $prog 1: exit code $?: $(cat "$work/err")"; failed=1; }
  cat "$work/ld".* | sed -n 's/.*file=\([^ ]*\) .*\(needed by\|dynamically loaded by\).*/\1/p'
  rm -f "$work/ld".*
}

expect() {
  local want=$1 what=$2
  shift 2
  if objects "$@" | grep -q 'libSDL2'; then got=loaded; else got="not loaded"; fi
  [ "$got" = "$want" ] || { echo "$what: SDL $got"; failed=1; }
}

expect "not loaded" "no display named" -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u A000_DISPLAY
expect "not loaded" "A000_DISPLAY=none on a display" A000_DISPLAY=none
expect loaded "in a window" A000_DISPLAY=window
exit $failed
