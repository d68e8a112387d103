#!/usr/bin/env bash
# Building again: --overwrite=changed, the kept-thumbnails line, the overwrite prompt on a terminal,
# --view without a browser, and two commands changing one project at once.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
photos="$work/photos"
mkdir -p "$photos/sub"
cp "$src/examples/photos/aqua.jpg" "$photos/a.jpg"
cp "$src/examples/photos/ladybird.jpg" "$photos/b.jpg"
cp "$src/examples/photos/storm.bmp" "$photos/c.bmp"
cp "$src/examples/photos/green-meadow.jpg" "$photos/sub/d.jpg"
g="$work/g.fwd"
"$cli" new "$photos" -o "$g" >/dev/null
"$cli" add "$g" "$photos/sub/d.jpg" >/dev/null
thumbs="$photos/thumbs"
stamp() { for t in a_th.jpg b_th.jpg c_th.jpg sub/d_th.jpg; do stat -c '%n %Y.%y' "$thumbs/$t"; done; }
remade() {  # the thumbnails whose stamp changed since $1
  diff <(echo "$1") <(stamp) | sed -n 's|^> '"$thumbs"'/\([^ ]*\) .*|\1|p' | tr '\n' ' '
}
"$cli" build "$g" >/dev/null

# Nothing changed: nothing remade. A touched source: its thumbnail alone.
before=$(stamp)
sleep 0.01
"$cli" build "$g" --overwrite=changed >/dev/null
[ "$(remade "$before")" = "" ] || fail "unchanged sources remade: $(remade "$before")"
touch "$photos/b.jpg" "$photos/sub/d.jpg"
"$cli" build "$g" --overwrite=changed >/dev/null
[ "$(remade "$before")" = "b_th.jpg sub/d_th.jpg " ] || fail "touched sources remade: $(remade "$before")"

# A new width: every width-fitted thumbnail; then a height fit that leaves a square one's size alone.
"$cli" set "$g" m_nThumbWidth=80 >/dev/null
before=$(stamp)
"$cli" build "$g" --overwrite=changed >/dev/null
[ "$(remade "$before")" = "a_th.jpg b_th.jpg c_th.jpg sub/d_th.jpg " ] || fail "new width: $(remade "$before")"
python3 - "$thumbs/a_th.jpg" <<'PY' || fail "a_th.jpg is not 80 wide"
import struct, sys
b = open(sys.argv[1], "rb").read()
i = 2
while b[i + 1] not in (0xC0, 0xC2):
    i += 2 + struct.unpack(">H", b[i + 2:i + 4])[0]
assert struct.unpack(">H", b[i + 7:i + 9])[0] == 80
PY
# A thumbnail someone replaced by one of another size is remade too; a broken one as well.
cp "$thumbs/sub/d_th.jpg" "$thumbs/b_th.jpg"
echo broken > "$thumbs/c_th.jpg"
touch -d '+1 hour' "$thumbs/b_th.jpg" "$thumbs/c_th.jpg"  # newer than their sources
before=$(stamp)
"$cli" build "$g" --overwrite=changed >/dev/null
[ "$(remade "$before")" = "b_th.jpg c_th.jpg " ] || fail "wrong-size thumbnails: $(remade "$before")"

# Without a terminal, ask keeps them and says how many and what remakes them.
err=$("$cli" build "$g" 2>&1 >/dev/null </dev/null)
[ "$err" = "Kept 4 existing thumbnails (no terminal to ask on); --overwrite=changed remakes those that are out of date, --overwrite=all remakes all" ] \
  || fail "kept line: $err"
err=$("$cli" build "$g" --overwrite=none 2>&1 >/dev/null)
[ -z "$err" ] || fail "none printed: $err"

# On a terminal: an answer not understood repeats the choices in words; end of input is No To All.
python3 - "$cli" "$g" "$thumbs" <<'PY' || fail "prompt on a terminal"
import os, pty, select, sys, time
cli, g, thumbs = sys.argv[1:4]
before = {n: os.stat(os.path.join(thumbs, n)).st_mtime_ns for n in ("a_th.jpg", "b_th.jpg", "c_th.jpg")}
pid, fd = pty.fork()
if pid == 0:
    os.execv(cli, [cli, "build", g])
out = b""
def read_until(text, limit=120):  # long enough for a loaded machine; a prompt that never comes fails
    global out
    end = time.time() + limit
    while text not in out:
        left = end - time.time()
        assert left > 0 and select.select([fd], [], [], left)[0], out
        out += os.read(fd, 4096)
read_until(b"n[o] to all: ")
os.write(fd, b"perhaps\n")
read_until(b"keep it and every other.")
read_until(b"n[o] to all: ")
os.write(fd, b"\x04")  # Ctrl-D on an empty line: end of input
try:
    while True:
        chunk = os.read(fd, 4096)
        if not chunk:
            break
        out += chunk
except OSError:
    pass
_, status = os.waitpid(pid, 0)
text = out.decode()
assert os.WEXITSTATUS(status) == 0, text
assert text.count("Overwrite ") == 1, text  # asked once, then No To All for the rest
assert "No To All" in text, text
after = {n: os.stat(os.path.join(thumbs, n)).st_mtime_ns for n in before}
assert after == before, (before, after)
PY

# --view: an opener that finds no browser is reported; the build itself still succeeds.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "xdg-open: no method available for opening %s" >&2\nexit 3\n' '$1' > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
status=0; err=$(PATH="$work/bin:$PATH" "$cli" build "$g" --view --overwrite=none 2>&1 >/dev/null) || status=$?
[ $status = 0 ] || fail "--view without a browser exited $status"
[[ $err == *"Cannot open $thumbs/gallery.html in a web browser: xdg-open failed with status 3"* ]] || fail "--view: $err"

# Two commands at once: a set while build --save holds the project loses nothing, and the missing
# photo stays in the project.
many="$work/many"
mkdir -p "$many"
for i in $(seq -w 1 60); do cp "$src/examples/photos/ladybird.jpg" "$many/p$i.jpg"; done
"$cli" new "$many" -o "$work/many.fwd" >/dev/null
rm "$many/p60.jpg"
# The build is paused while it holds the lock, so the set meets it however fast the build would be.
locked() { ! flock -n "$work/many.fwd" true; }
until_true() {  # polls a condition, with a bound generous enough for a loaded machine
  for _ in $(seq 1 6000); do "$@" && return 0; sleep 0.01; done
  return 1
}
"$cli" build "$work/many.fwd" --save >/dev/null 2>&1 &
pid=$!
until_true locked || fail "build --save never took the project's lock"
kill -STOP $pid
locked || { kill -CONT $pid; fail "build --save let go of the lock before it could be paused"; }
"$cli" set "$work/many.fwd" m_strTitle=Concurrent >"$work/set.out" 2>&1 &
setter=$!
set_waits() { grep -q "^Waiting for another command" "$work/set.out" || ! kill -0 $setter 2>/dev/null; }
until_true set_waits || { kill -CONT $pid; fail "set neither waited nor ended: $(cat "$work/set.out")"; }
kill -CONT $pid
status=0; wait $pid || status=$?
wait $setter || fail "set failed: $(cat "$work/set.out")"
err=$(cat "$work/set.out")
[ $status = 1 ] || fail "build --save with a missing photo exited $status"
[[ $err == "Waiting for another command to finish with $work/many.fwd" ]] || fail "set did not wait: $err"
[ "$(json "$work/many.fwd" '(d["m_strTitle"], len(d["m_images"]))')" = "('Concurrent', 60)" ] \
  || fail "a change was lost: $(json "$work/many.fwd" '(d["m_strTitle"], len(d["m_images"]))')"
echo "rebuild: ok"
