#!/usr/bin/env bash
# Runs a GUI test program on a private X server (Xvfb) as `PROGRAM SOURCE-DIR`. Skips (77) only when
# there is no Xvfb to run; every other missing piece is a failure.
set -euo pipefail
prog=$1
src=$2
if ! command -v xvfb-run >/dev/null || ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed (bash scripts/install-deps.sh test)"
  exit 77
fi
command -v xdotool >/dev/null || { echo "FAIL: xdotool is not installed" >&2; exit 1; }
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$prog" "$src"
