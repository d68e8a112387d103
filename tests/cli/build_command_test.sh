#!/usr/bin/env bash
# folioweave-cli build: exit statuses, overwrite answers, --save, --view and interruption.
set -euo pipefail
cli=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
photos="$work/photos"
mkdir -p "$photos"
cp "$src/examples/photos/aqua.jpg" "$photos/a.jpg"
cp "$src/examples/photos/storm.bmp" "$photos/b.bmp"
g="$work/g.fwd"
"$cli" new "$photos" -o "$g" >/dev/null

# Every image converts: status 0, the page to open on stdout.
out=$("$cli" build "$g" </dev/null)
[ "$out" = "$photos/thumbs/gallery.html" ] || fail "printed $out"
[ -f "$photos/thumbs/a_th.jpg" ] && [ -f "$photos/thumbs/b_th.jpg" ] || fail "thumbnails missing"

# Without a terminal, ask keeps existing thumbnails; all replaces them.
echo old > "$photos/thumbs/a_th.jpg"
"$cli" build "$g" </dev/null >/dev/null
[ "$(cat "$photos/thumbs/a_th.jpg")" = old ] || fail "ask without a terminal replaced a thumbnail"
"$cli" build "$g" --overwrite=none >/dev/null
[ "$(cat "$photos/thumbs/a_th.jpg")" = old ] || fail "none replaced a thumbnail"
"$cli" build "$g" --overwrite=all >/dev/null
[ "$(cat "$photos/thumbs/a_th.jpg")" != old ] || fail "all kept a thumbnail"

# An undecodable source: reported on stderr, pages still written, status 1.
echo "no picture" > "$photos/c.jpg"
"$cli" add "$g" "$photos/c.jpg" >/dev/null
rm "$photos/thumbs/gallery.html"
status=0; err=$("$cli" build "$g" --overwrite=all 2>&1 >/dev/null) || status=$?
[ $status = 1 ] || fail "undecodable source exited $status"
[ "$err" = "Cannot open image file $photos/c.jpg" ] || fail "message: $err"
[ -f "$photos/thumbs/gallery.html" ] || fail "no page after a failed image"

# A missing image is dropped silently; --save writes the shorter list back.
rm "$photos/c.jpg"
"$cli" build "$g" >/dev/null
paths() { "$cli" show "$g" --json | python3 -c 'import json,sys; print(" ".join(i["path"] for i in json.load(sys.stdin)["m_images"]))'; }
[[ " $(paths) " == *" c.jpg "* ]] || fail "dropped without --save"
"$cli" build "$g" --save >/dev/null
[[ " $(paths) " != *" c.jpg "* ]] || fail "--save kept the missing image"

# --view hands the first page to xdg-open.
mkdir -p "$work/bin"
# bash keeps the signal mask it was started with, so the opener shows what the browser would get.
printf '#!/bin/bash\ngrep SigBlk /proc/$$/status > "%s.mask"\necho "$1" > "%s"\n' "$work/opened" "$work/opened" \
  > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
PATH="$work/bin:$PATH" "$cli" build "$g" --view >/dev/null
for _ in $(seq 1 100); do [ -s "$work/opened" ] && break; sleep 0.05; done  # the opener is not waited for
[ "$(cat "$work/opened")" = "$photos/thumbs/gallery.html" ] || fail "--view opened $(cat "$work/opened" 2>/dev/null)"
mask=$(awk '{print $2}' "$work/opened.mask")
(( (16#$mask & 0x4002) == 0 )) || fail "the browser inherits blocked SIGINT or SIGTERM: $mask"

# Usage errors and unreadable projects: status 2.
for args in "build" "build $g --overwrite=maybe" "build $work/none.fwd" "build $g --bogus"; do
  status=0; $cli $args >/dev/null 2>&1 || status=$?
  [ $status = 2 ] || fail "'$args' exited $status"
done

# SIGTERM acts as Cancel: the current image is finished, no page is written, status 130.
many="$work/many"
mkdir -p "$many"
for i in $(seq -w 1 60); do cp "$src/examples/photos/ladybird.jpg" "$many/p$i.jpg"; done
"$cli" new "$many" -o "$work/many.fwd" >/dev/null
"$cli" build "$work/many.fwd" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 600); do [ -f "$many/thumbs/p01_th.jpg" ] && break; sleep 0.05; done
kill -TERM $pid
status=0; wait $pid || status=$?
[ $status = 130 ] || fail "interrupted build exited $status"
ls "$many/thumbs/"gallery*.html >/dev/null 2>&1 && fail "an interrupted build wrote pages"
made=$(ls "$many/thumbs" | wc -l)
[ "$made" -ge 1 ] && [ "$made" -lt 60 ] || fail "$made thumbnails after the interruption"
echo "build command: ok"
