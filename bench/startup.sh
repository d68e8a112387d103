#!/usr/bin/env bash
# Start-up of the desktop program under Xvfb with the system's SANE configuration (Debian's default:
# every backend listed in /etc/sane.d/dll.conf, no hardware), measured as a person meets it:
#   - how long after the main window appears a key press is taken (the first press dismisses the splash,
#     the second, Ctrl+O, opens the Open dialog);
#   - how long the splash stays when nothing is pressed;
#   - how long Select Source takes to show its window while SANE is still listing devices;
#   - with a gallery of 10,000 photos opened from the command line (hard links to one generated JPEG),
#     how long after the main window appears a key press is taken.
# Usage: bench/startup.sh (or scripts/bench.sh startup) [BUILD-DIR] (default build-rel; a Release build is made there when missing).
# Prints one line per measure and exits non-zero when a goal is missed: key press within 0.5 s of the
# window, splash gone by 1.6 s (it is meant to stay 1.5 s), Select Source's window within 0.3 s, a key
# taken within 1 s of the window with the 10,000-photo gallery.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-rel}
if [ ! -x "$build/folioweave" ] || [ ! -x "$build/folioweave-cli" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLIOWEAVE_TESTS=OFF >/dev/null
  cmake --build "$build" -j 8 --target folioweave folioweave-cli folioweave_sane_manager folioweave-sane-helper
fi
for tool in Xvfb xdotool convert; do command -v $tool >/dev/null || { echo "$tool is missing (bash scripts/install-deps.sh test)"; exit 2; }; done

work=$(mktemp -d)
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; kill ${app:-} 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$work/display")
export QT_QPA_PLATFORM=xcb HOME=$work XDG_CONFIG_HOME=$work/config
unset SANE_CONFIG_DIR WAYLAND_DISPLAY FOLIOWEAVE_TWAIN_DSM

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
# The visible windows of the program, as "id name" lines.
windows() {
  for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
    echo "$w $(xdotool getwindowname "$w" 2>/dev/null)"
  done
}
wait_for() {  # wait_for SECONDS COMMAND...: polls every 10 ms
  local end
  end=$(awk -v t="$(now)" -v s="$1" 'BEGIN { printf "%.3f", t + s }')
  shift
  until "$@"; do
    awk -v t="$(now)" -v e="$end" 'BEGIN { exit !(t > e) }' && return 1
    sleep 0.01
  done
}
# (Read whole before grep looks: grep -q stopping early would fail the pipe under pipefail.)
main_window() { grep -q "Folioweave Application" <<<"$(windows)"; }
splash_up() { [ "$(grep -c "^[0-9]* Folioweave$" <<<"$(windows)")" -gt 0 ]; }
splash_gone() { ! splash_up; }
dialog() { grep -q "$1" <<<"$(windows)"; }
# Starts the program (with the arguments given) and returns when its main window is visible;
# $splashed is when the splash was first seen (empty when it was not).
start() {
  local began
  began=$(now)
  "$build/folioweave" "$@" >"$work/log" 2>&1 &
  app=$!
  splashed=
  wait_for 20 seen_main || { echo "the main window never appeared"; cat "$work/log"; exit 1; }
  shown=$(now)
  printf '%-44s %6s s\n' "(main window up after the start)" "$(elapsed "$began" "$shown")"
}
seen_main() {
  [ -n "$splashed" ] || ! splash_up || splashed=$(now)
  main_window
}
# The splash is the window named "Folioweave" (the application's name), the main window's title ends in
# "Folioweave Application".
# Without a window manager the window is focused by hand, so that XTEST keys reach it.
focus_main() {
  xdotool windowfocus --sync "$(xdotool search --onlyvisible --pid "$app" --name "Folioweave Application" | head -n1)" \
    2>&1 | grep -v XGetInputFocus || true
}
stop() { kill "$app" 2>/dev/null; wait "$app" 2>/dev/null || true; }

status=0
goal() {  # goal NAME SECONDS LIMIT
  local verdict=ok
  awk -v v="$2" -v l="$3" 'BEGIN { exit !(v <= l) }' || { verdict=MISSED; status=1; }
  printf '%-44s %6s s  (goal <= %s s) %s\n' "$1" "$2" "$3" "$verdict"
}

# 0. A first start fills the new home's caches (fonts), which no person's start pays each time.
start
stop

# 1. Keys right after the window appears.
start
focus_main
splash_up || { echo "no splash was seen"; status=1; }
xdotool key Escape
wait_for 5 splash_gone && goal "splash dismissed by a key after the window" "$(elapsed "$shown" "$(now)")" 0.5
xdotool key ctrl+o
wait_for 5 dialog "^[0-9]* Open$" && goal "Ctrl+O's dialog after the window" "$(elapsed "$shown" "$(now)")" 0.5
stop

# 2. The splash, untouched: shown for 1.5 s from its appearance.
start
[ -n "$splashed" ] || wait_for 5 splash_up && splashed=${splashed:-$(now)}
wait_for 10 splash_gone
goal "splash up, untouched, from its appearance" "$(elapsed "$splashed" "$(now)")" 1.6
stop

# 3. Select Source at once, while SANE is still listing: its window comes at once and fills in later.
start
focus_main
xdotool key Escape
asked=$(now)
xdotool key alt+f c s
wait_for 5 dialog "Select Source" && goal "Select Source's window after the key" "$(elapsed "$asked" "$(now)")" 0.3
stop

# 4. A gallery of 10,000 photos opened at the start: the list and its pictures come in the background.
mkdir -p "$work/many"
convert -size 640x480 gradient:navy-orange "$work/many/seed.jpg"
for i in $(seq -w 1 10000); do ln "$work/many/seed.jpg" "$work/many/p$i.jpg"; done
rm "$work/many/seed.jpg"
"$build/folioweave-cli" new "$work/many" -o "$work/many.fwd" >/dev/null
start "$work/many.fwd"
focus_main
xdotool key Escape
xdotool key ctrl+o
wait_for 10 dialog "^[0-9]* Open$" && goal "10,000 photos: Ctrl+O's dialog after the window" "$(elapsed "$shown" "$(now)")" 1
stop
exit $status
