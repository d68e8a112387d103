#!/usr/bin/env bash
# A gallery from someone else: the names and texts in it never drive the terminal, links planted in
# its thumbnail folder are never written through, and a moved project never leads a build out of its
# own folder.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
jpeg="$src/examples/photos/aqua.jpg"

# --- Terminal escapes: set the clipboard (OSC 52, ended by BEL), clear the screen, return the
# cursor, a NUL, a C1 CSI in UTF-8 and as a bare byte. None reaches the terminal raw.
mkdir -p "$work/esc"
evil=$(printf 'a\033]52;c;cm0gLXJmIH4=\007\033[2Jb\rc\302\233d\233e')
cp "$jpeg" "$work/esc/$evil.jpg"
printf 'not a photo' > "$work/esc/broken $evil.jpg"
g="$work/esc/gallery.fwd"
"$cli" new "$work/esc" >/dev/null
"$cli" caption "$g" 1 "caption ${evil}XNULX" >/dev/null
# A NUL goes in by the file: the caption keeps its length, so the stream stays whole.
python3 - "$g" <<'PY'
import sys
p = sys.argv[1]
b = open(p, "rb").read()
assert b.count(b"XNULX") == 1
open(p, "wb").write(b.replace(b"XNULX", b"X\0ULX"))
PY
raw() {  # raw WHAT FILE: the file holds no control byte but line feed, and no byte that is not UTF-8
  python3 - "$2" "$1" <<'PY' || fail "$1 printed a raw control character"
import sys
data = open(sys.argv[1], "rb").read()
text = data.decode("utf-8")  # a stray byte would fail here
bad = [c for c in text if (ord(c) < 0x20 and c != "\n") or 0x7f <= ord(c) < 0xa0]
sys.exit(1 if bad else 0)
PY
}
"$cli" show "$g" > "$work/show.out"
raw show "$work/show.out"
grep -qF 'a\x1b]52;c;cm0gLXJmIH4=\x07\x1b[2Jb\x0dc\u009bd\x9be.jpg' "$work/show.out" || fail "show: $(cat "$work/show.out")"
grep -qF 'XNULX' "$work/show.out" && fail "the NUL was lost"
grep -qF 'X\x00ULX' "$work/show.out" || fail "show did not escape the NUL"
# show --json is JSON, escaped as before, and keeps every byte of the text.
python3 - "$g" "$cli" <<'PY' || fail "show --json changed"
import json, subprocess, sys
out = subprocess.run([sys.argv[2], "show", sys.argv[1], "--json"], capture_output=True, check=True).stdout
d = json.loads(out)
caps = [i["caption"] for i in d["m_images"] if i["caption"]]
assert len(caps) == 1 and caps[0].startswith("caption a\x1b]52;") and caps[0].endswith("X\0ULX"), caps
PY
"$cli" show "$g" --json > "$work/json.out"
raw "show --json" "$work/json.out"
# The build's messages name the damaged photo, escaped; the progress bar is no file name.
status=0
"$cli" build "$g" --overwrite=all > "$work/build.out" 2> "$work/build.err" || status=$?
[ $status = 1 ] || fail "build exited $status"
raw "build output" "$work/build.out"
raw "build messages" "$work/build.err"
grep -qF 'broken a\x1b]52;' "$work/build.err" || fail "build said: $(cat "$work/build.err")"
# Usage errors echo what was typed, escaped too.
"$cli" show "$(printf 'no\033[2Jfile')" > /dev/null 2> "$work/usage.err" && fail "show of nothing"
raw "a usage error" "$work/usage.err"
grep -qF 'no\x1b[2Jfile' "$work/usage.err" || fail "usage error: $(cat "$work/usage.err")"

# --- Links planted in the thumbnail folder: at a thumbnail's and at a page's name, and a linked
# sub-folder. Their targets stay as they were, in every overwrite mode.
home="$work/home"
mkdir -p "$home" "$work/site/photos/sub" "$work/site/photos/thumbs"
echo "my notes" > "$home/notes.txt"
echo "my profile" > "$home/profile"
cp "$jpeg" "$work/site/photos/a.jpg"
cp "$jpeg" "$work/site/photos/sub/b.jpg"
g="$work/site/gallery.fwd"
"$cli" new "$work/site/photos" -o "$g" >/dev/null
"$cli" add "$g" "$work/site/photos/sub/b.jpg" >/dev/null
ln -s "$home/notes.txt" "$work/site/photos/thumbs/a_th.jpg"
ln -s "$home/profile" "$work/site/photos/thumbs/gallery.html"
ln -s "$home" "$work/site/photos/thumbs/sub"
ln -s "$home/notes.txt" "$work/site/photos/thumbs/.folioweave-manifest"  # the build's record
for mode in ask none changed all; do
  status=0
  "$cli" build "$g" --overwrite=$mode </dev/null >/dev/null 2> "$work/links.err" || status=$?
  [ $status = 1 ] || fail "build --overwrite=$mode exited $status: $(cat "$work/links.err")"
  grep -qF "Cannot write file $work/site/photos/thumbs/sub/b_th.jpg: the folder $work/site/photos/thumbs/sub is a symbolic link" \
    "$work/links.err" || fail "--overwrite=$mode said: $(cat "$work/links.err")"
  [ "$(cat "$home/notes.txt")" = "my notes" ] || fail "--overwrite=$mode wrote through the thumbnail's link"
  [ "$(cat "$home/profile")" = "my profile" ] || fail "--overwrite=$mode wrote through the page's link"
  [ "$(ls -A "$home" | tr '\n' ' ')" = "notes.txt profile " ] || fail "--overwrite=$mode wrote into $home"
done
# The modern style's extra pictures beside a thumbnail are written the same way.
"$cli" set "$g" m_nPageStyle=modern >/dev/null
ln -sf "$home/notes.txt" "$work/site/photos/thumbs/a_th@2x.jpg"
"$cli" build "$g" --overwrite=all </dev/null >/dev/null 2>&1 || true
[ "$(cat "$home/notes.txt")" = "my notes" ] || fail "the modern style wrote through a link"
[ -L "$work/site/photos/thumbs/a_th@2x.jpg" ] && fail "the 2x thumbnail is still a link"
"$cli" set "$g" m_nPageStyle=classic >/dev/null
# The links at the names were replaced by the gallery's own files.
[ -L "$work/site/photos/thumbs/a_th.jpg" ] && fail "the thumbnail is still a link"
[ -L "$work/site/photos/thumbs/gallery.html" ] && fail "the page is still a link"
[ -L "$work/site/photos/thumbs/.folioweave-manifest" ] && fail "the build's record is still a link"
grep -q '<HTML>' "$work/site/photos/thumbs/gallery.html" || fail "no page"

# --- A moved project whose relative thumbnail folder climbs out of its folder (here to the
# "home folder" holding the user's own beach.html) keeps its stored folder, which is gone: the
# build says so and writes nothing.
mkdir -p "$work/orig/x/y"
cp "$jpeg" "$work/orig/x/y/beach.jpg"
"$cli" new "$work/orig/x/y" >/dev/null
"$cli" set "$work/orig/x/y/gallery.fwd" "m_strThumbDir=$work/orig/" >/dev/null
mkdir -p "$home/dl/x/y"
cp "$work/orig/x/y/gallery.fwd" "$work/orig/x/y/beach.jpg" "$home/dl/x/y/"
rm -rf "$work/orig"
echo "my page" > "$home/dl/beach.html"
g="$home/dl/x/y/gallery.fwd"
[ "$(json "$g" 'd["m_strThumbDir"]')" = "$work/orig/" ] || fail "the thumbnail folder moved: $(json "$g" 'd["m_strThumbDir"]')"
[ "$(json "$g" 'd["m_strImageDir"]')" = "$home/dl/x/y/" ] || fail "the image folder did not move"
"$cli" show "$g" | grep -qF "(the thumbnail folder stays as stored" || fail "show says nothing of the kept folder"
for mode in ask all; do
  status=0
  out=$("$cli" build "$g" --overwrite=$mode </dev/null 2> "$work/climb.err") || status=$?
  [ $status = 1 ] || fail "build exited $status"
  [ -z "$out" ] || fail "printed a page: $out"
  grep -qF "The thumbnail folder $work/orig/ is missing" "$work/climb.err" || fail "said: $(cat "$work/climb.err")"
done
[ "$(cat "$home/dl/beach.html")" = "my page" ] || fail "beach.html was replaced"
[ "$(ls -A "$home/dl" | tr '\n' ' ')" = "beach.html x " ] || fail "wrote into $home/dl: $(ls -A "$home/dl")"
[ -e "$work/orig" ] && fail "made the stored folder"
# --- A photo whose name holds a backslash, which on this platform is part of a name: listed, kept
# by the build and linked as it is spelled.
mkdir -p "$work/bs"
cp "$jpeg" "$work/bs/back\\slash.jpg"
"$cli" new "$work/bs" >/dev/null
"$cli" set "$work/bs/gallery.fwd" m_nCaptionLocation=picture >/dev/null
[ "$(json "$work/bs/gallery.fwd" '[i["path"] for i in d["m_images"]]')" = "['back\\\\slash.jpg']" ] || fail "not listed"
"$cli" build "$work/bs/gallery.fwd" </dev/null >/dev/null 2> "$work/bs.err" || fail "build: $(cat "$work/bs.err")"
[ -s "$work/bs.err" ] && fail "build said: $(cat "$work/bs.err")"
page=$(find "$work/bs/thumbs" -name 'slash_th.html')
grep -qF 'SRC="../../back%5Cslash.jpg"' "$page" || fail "picture link: $(grep -o 'SRC="[^"]*"' "$page")"
echo "untrusted input: ok"
