#!/usr/bin/env bash
# The modern page style as visitors meet it: a gallery of real photos (a portrait one turned by its
# EXIF orientation, one from outside the image folder, captions with markup) and one of many pages,
# built through folioweave-cli and checked in headless Chromium at phone to desktop sizes
# (check_modern.py). The screenshots stay in the build folder's test-artefacts/modern/.
set -euo pipefail
cli=$1
src=$2
for tool in chromium chromedriver convert; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
shots=${FOLIOWEAVE_ARTEFACTS:-$(dirname "$cli")/test-artefacts}/modern
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

photos="$work/site/photos"
mkdir -p "$photos/flowers" "$work/site/elsewhere"
for name in aqua.jpg green-meadow.jpg ladybird.jpg storm.bmp flowers/fresh-flower.jpg flowers/garden.jpg \
  flowers/yellow-flower.jpg; do
  cp "$src/examples/photos/$name" "$photos/$name"
done
cp "$src/examples/photos/aqua.jpg" "$photos/été.jpg"
cp "$src/examples/photos/green-meadow.jpg" "$work/site/elsewhere/meadow.jpg"
# A phone's portrait photo: stored landscape, with an EXIF orientation that turns it.
convert "$src/examples/photos/ladybird.jpg" -resize "1600x1200!" "$work/plain.jpg"
/usr/bin/python3 - "$work/plain.jpg" "$photos/portrait.jpg" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
tiff = b"MM\x00\x2a" + struct.pack(">IH", 8, 1) + struct.pack(">HHIHH", 0x0112, 3, 1, 6, 0) + struct.pack(">I", 0)
app1 = b"\xff\xe1" + struct.pack(">H", 2 + 6 + len(tiff)) + b"Exif\x00\x00" + tiff
open(sys.argv[2], "wb").write(data[:2] + app1 + data[2:])
PY
for i in $(seq 1 9); do cp "$src/examples/photos/flowers/fresh-flower.jpg" "$photos/more-$i.jpg"; done

g="$work/site/gallery.fwd"
"$cli" new "$photos" -o "$g" >/dev/null
"$cli" add "$g" "$photos/flowers" --recursive >/dev/null
"$cli" add "$g" "$work/site/elsewhere/meadow.jpg" --caption 'A <i>meadow</i> & "sky"' >/dev/null
"$cli" caption "$g" aqua.jpg "Sea <b>blue</b>, with a caption long enough to wrap on a phone's narrow screen" \
  >/dev/null
"$cli" set "$g" m_nPageStyle=modern m_bLinkOriginals=on m_nThumbWidth=120 "m_strTitle=Summer" \
  "m_strHeading=<h1>Summer</h1>" "m_strPrevPage=http://example.org/" >/dev/null
status=0
"$cli" build "$g" --overwrite=all >/dev/null || status=$?
[ $status = 0 ] || fail "build exited $status"
thumbs="$photos/thumbs"
[ -f "$thumbs/index.html" ] || fail "no index.html"
[ ! -e "$thumbs/gallery.html" ] || fail "a classic page in a modern build"
# The portrait photo's web pictures stand upright.
[ "$(identify -format '%wx%h' "$thumbs/portrait_th_w1200.jpg")" = 1200x1600 ] || fail "the portrait photo lies down"
/usr/bin/python3 "$src/tests/e2e/check_modern.py" "$work/site" "$thumbs" "$shots"

# Many pages: each links its neighbours and the index, and everything is reached without scripts.
many="$work/many/photos"
mkdir -p "$many"
convert -size 640x480 gradient:navy-orange "$many/base.jpg"
g2="$work/many/g.fwd"
"$cli" new "$many" -o "$g2" >/dev/null
for i in $(seq 1 15); do
  cp "$many/base.jpg" "$many/p$i.jpg"
  "$cli" add "$g2" "$many/p$i.jpg" --group "Day $i" >/dev/null
done
"$cli" set "$g2" m_nPageStyle=modern m_bSeparatePages=on >/dev/null
"$cli" build "$g2" --overwrite=all >/dev/null || fail "the gallery of many pages did not build"
grep -q 'href="index.html">All pages</a>' "$many/thumbs/gallery_page3.html" || fail "no index link"
/usr/bin/python3 "$src/tests/e2e/check_modern.py" "$work/many" "$many/thumbs" "$work/many-shots"
echo "modern: ok"
