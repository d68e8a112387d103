#!/usr/bin/env bash
# folioweave-cli build: exit statuses, overwrite answers, --save, --view and interruption.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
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
old="$src/tests/data/jpeg_baseline_colour_24x16.jpg"
cp "$old" "$photos/thumbs/a_th.jpg"
"$cli" build "$g" </dev/null >/dev/null
cmp -s "$old" "$photos/thumbs/a_th.jpg" || fail "ask without a terminal replaced a thumbnail"
"$cli" build "$g" --overwrite=none >/dev/null
cmp -s "$old" "$photos/thumbs/a_th.jpg" || fail "none replaced a thumbnail"
"$cli" build "$g" --overwrite=all >/dev/null
cmp -s "$old" "$photos/thumbs/a_th.jpg" && fail "all kept a thumbnail"

# A kept thumbnail that is not whole (a build killed while writing it) is made again.
head -c 300 "$photos/thumbs/b_th.jpg" > "$photos/thumbs/a_th.jpg"
"$cli" build "$g" --overwrite=none >/dev/null
grep -q 'a_th.jpg" WIDTH=64 HEIGHT=' "$photos/thumbs/gallery.html" || fail "a cut thumbnail was kept"

# An undecodable source: reported on stderr, pages still written, status 1.
echo "no picture" > "$photos/c.jpg"
"$cli" add "$g" "$photos/c.jpg" >/dev/null
rm "$photos/thumbs/gallery.html"
status=0; err=$("$cli" build "$g" --overwrite=all 2>&1 >/dev/null) || status=$?
[ $status = 1 ] || fail "undecodable source exited $status"
[ "$err" = "Cannot open image file $photos/c.jpg" ] || fail "message: $err"
[ -f "$photos/thumbs/gallery.html" ] || fail "no page after a failed image"

# A missing image is left out of the gallery and named, but stays in the project, --save or not.
"$cli" caption "$g" c.jpg "Keep this caption" >/dev/null
rm "$photos/c.jpg"
paths() { "$cli" show "$g" --json | python3 -c 'import json,sys; print(" ".join(i["path"]+"="+i["caption"] for i in json.load(sys.stdin)["m_images"]))'; }
for save in "" --save; do
  status=0; err=$("$cli" build "$g" $save --overwrite=none 2>&1 >/dev/null) || status=$?
  [ $status = 1 ] || fail "missing photo exited $status"
  [ "$err" = "1 photo was not found and is left out of the gallery: $photos/c.jpg" ] || fail "missing: $err"
  [[ " $(paths) " == *" c.jpg=Keep this caption "* ]] || fail "build $save dropped the missing photo"
  ! grep -q "c_th" "$photos/thumbs/gallery.html" || fail "the missing photo is on the page"
done
"$cli" remove "$g" c.jpg >/dev/null

# --view hands the first page to xdg-open.
mkdir -p "$work/bin"
# The commands of the opener start with the mask it was given, so grep's own mask shows what the
# browser would get (bash itself blocks signals for a moment around each fork).
printf '#!/bin/bash\ngrep SigBlk /proc/self/status > "%s.mask"\necho "$1" > "%s"\n' "$work/opened" "$work/opened" \
  > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
PATH="$work/bin:$PATH" "$cli" build "$g" --view >/dev/null
# The opener is not waited for by the build; here it is, for as long as a loaded machine may need.
for _ in $(seq 1 1200); do [ -s "$work/opened" ] && break; sleep 0.05; done
[ "$(cat "$work/opened")" = "$photos/thumbs/gallery.html" ] || fail "--view opened $(cat "$work/opened" 2>/dev/null)"
mask=$(awk '{print $2}' "$work/opened.mask")
(( (16#$mask & 0x4002) == 0 )) || fail "the browser inherits blocked SIGINT or SIGTERM: $mask"

# A page that cannot be written: its message, status 1, and its path is not printed.
rm "$photos/thumbs/gallery.html"
mkdir "$photos/thumbs/gallery.html"
status=0; out=$("$cli" build "$g" 2>"$work/err") || status=$?
[ $status = 1 ] || fail "an unwritten page exited $status"
[ -z "$out" ] || fail "an unwritten page was printed: $out"
grep -qx "Cannot write file $photos/thumbs/gallery.html: Is a directory" "$work/err" || fail "message: $(cat "$work/err")"
rmdir "$photos/thumbs/gallery.html"

# A FIFO named like an image is no image: no command waits on it, as an image or as the heading. (A
# command that waits does so for ever; the limit is only long enough for a loaded machine.)
mkfifo "$photos/x.jpg"
for args in "show $g" "set $g m_nBorder=1" "add $g $photos/x.jpg" "build $g" "new $photos -o $work/fifo.fwd"; do
  status=0; timeout 120 $cli $args >/dev/null 2>&1 </dev/null || status=$?
  [ $status != 124 ] || fail "'$args' waited on a FIFO"
done
"$cli" set "$g" m_nTitleMode=1 "m_strHeadingImage=$photos/x.jpg" >/dev/null
status=0; timeout 120 "$cli" build "$g" >/dev/null 2>&1 </dev/null || status=$?
[ $status = 0 ] || fail "a FIFO as the heading image: exited $status"
"$cli" set "$g" m_nTitleMode=0 "m_strHeadingImage=" >/dev/null
rm "$photos/x.jpg"

# An image that exists but cannot be read is reported, not dropped as if it were missing.
if command -v setpriv >/dev/null && [ "$(id -u)" = 0 ]; then
  as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
else
  as_user() { "$@"; }
fi
cp "$photos/a.jpg" "$photos/locked.jpg"
"$cli" add "$g" "$photos/locked.jpg" >/dev/null
chmod 000 "$photos/locked.jpg"
chmod 755 "$work" "$photos"
chmod -R a+rwX "$photos/thumbs"
chmod a+rw "$g"
if as_user test -r "$photos/locked.jpg"; then
  echo "skip: the unreadable image (this user reads any file)"
else
  status=0; err=$(as_user "$cli" build "$g" 2>&1 >/dev/null) || status=$?
  [ $status = 1 ] || fail "an unreadable image exited $status"
  printf '%s\n' "$err" | grep -Fxq "Cannot open image file $photos/locked.jpg" ||
    fail "unreadable image message: $err"
fi
rm -f "$photos/locked.jpg"
"$cli" remove "$g" locked.jpg >/dev/null

# Any number of jobs makes the same files; --fast the same pages, with thumbnails of the same sizes.
"$cli" build "$g" --overwrite=all --jobs 1 >/dev/null
cp -r "$photos/thumbs" "$work/one-job"
"$cli" build "$g" --overwrite=all --jobs 3 >/dev/null
# (The build record holds the times the files were written.)
diff -r -x .folioweave-manifest "$work/one-job" "$photos/thumbs" >/dev/null || fail "three jobs made other files than one"
"$cli" build "$g" --overwrite=all --fast >/dev/null
for page in "$work/one-job/"*.html; do
  cmp -s "$page" "$photos/thumbs/$(basename "$page")" || fail "--fast changed $(basename "$page")"
done

# Usage errors and unreadable projects: status 2.
for args in "build" "build $g --overwrite=maybe" "build $work/none.fwd" "build $g --bogus" "build $g --jobs 0" \
  "build $g --jobs many"; do
  status=0; $cli $args >/dev/null 2>&1 || status=$?
  [ $status = 2 ] || fail "'$args' exited $status"
done

# SIGTERM acts as Cancel: the current image is finished, no page is written, status 130.
many="$work/many"
mkdir -p "$many"
for i in $(seq -w 1 100); do cp "$src/examples/photos/ladybird.jpg" "$many/p$i.jpg"; done
"$cli" new "$many" -o "$work/many.fwd" >/dev/null
"$cli" build "$work/many.fwd" --jobs 2 >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 2400); do [ -f "$many/thumbs/p001_th.jpg" ] && break; sleep 0.05; done
[ -f "$many/thumbs/p001_th.jpg" ] || fail "the build wrote no thumbnail in two minutes"
kill -TERM $pid
status=0; wait $pid || status=$?
[ $status = 130 ] || fail "interrupted build exited $status"
ls "$many/thumbs/"gallery*.html >/dev/null 2>&1 && fail "an interrupted build wrote pages"
made=$(ls "$many/thumbs" | wc -l)
[ "$made" -ge 1 ] && [ "$made" -lt 100 ] || fail "$made thumbnails after the interruption"
echo "build command: ok"
