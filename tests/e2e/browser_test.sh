#!/usr/bin/env bash
# Builds a gallery of real JPEG and BMP files, with non-ASCII and awkward names, through
# folioweave-cli and opens every page in headless Chromium, from disk and over HTTP.
set -euo pipefail
cli=$1
src=$2
for tool in chromium chromedriver; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

photos="$work/site/photos"
mkdir -p "$photos/flowers"
cp "$src/examples/photos/storm.bmp" "$photos/storm.bmp"
cp "$src/examples/photos/aqua.jpg" "$photos/été.jpg"
cp "$src/examples/photos/ladybird.jpg" "$photos/a#b.jpg"
cp "$src/examples/photos/flowers/garden.jpg" "$photos/flowers/it's 100%.jpg"
mkdir -p "$work/site/elsewhere"
cp "$src/examples/photos/green-meadow.jpg" "$work/site/elsewhere/meadow.jpg"

g="$work/site/gallery.fwd"
"$cli" new "$photos" -o "$g" >/dev/null
"$cli" add "$g" "$photos/flowers/it's 100%.jpg" --caption "Café" --group Flowers >/dev/null
"$cli" add "$g" "$work/site/elsewhere/meadow.jpg" --caption 'Say "cheese"' >/dev/null
"$cli" set "$g" m_nImageControl=2 m_bFrames=1 m_bNoFrames=1 m_bSeparatePages=1 m_nThumbWidth=96 \
  "m_strPrevPage=http://example.org/" >/dev/null

status=0
"$cli" build "$g" --overwrite=all >/dev/null || status=$?
[ $status = 0 ] || { echo "FAIL: build exited $status"; exit 1; }
/usr/bin/python3 "$src/tests/e2e/check_gallery.py" "$work/site" "$photos/thumbs" --caption "Café" \
  --caption 'Say "cheese"'

# The picture pages (one per image) were written next to their thumbnails.
for page in storm_th été_th "a#b_th" "flowers/it's 100%_th" meadow_th; do
  [ -f "$photos/thumbs/$page.html" ] || { echo "FAIL: no picture page $page.html"; exit 1; }
done
# File names that try to become markup: each would set window.__injected if it did. The "&" image
# must load all the same.
hostile="$work/site2/photos"
mkdir -p "$hostile/t<"
cp "$src/examples/photos/aqua.jpg" "$hostile/a&amp;b.jpg"
cp "$src/examples/photos/ladybird.jpg" "$hostile/x --><img src=x onerror=window.__injected=1>.jpg"
cp "$src/examples/photos/storm.bmp" "$hostile/t</TITLE><img src=x onerror=window.__injected=2>.bmp"
g2="$work/site2/gallery.fwd"
"$cli" new "$hostile" -o "$g2" >/dev/null
"$cli" add "$g2" "$hostile/t</TITLE><img src=x onerror=window.__injected=2>.bmp" >/dev/null
"$cli" set "$g2" m_nImageControl=2 m_bFrames=1 m_bNoFrames=1 >/dev/null
status=0
"$cli" build "$g2" --overwrite=all >/dev/null || status=$?
[ $status = 0 ] || { echo "FAIL: the gallery of hostile names exited $status"; exit 1; }
grep -q 'SRC="a%26amp;b_th.jpg"' "$hostile/thumbs/gallery.html" || { echo "FAIL: the & image"; exit 1; }
/usr/bin/python3 "$src/tests/e2e/check_gallery.py" "$work/site2" "$hostile/thumbs"

# A folder "http:" reached with "//" makes a path that looks like a web address. (Links only: a
# picture page below "http://" is reached by two different URLs, which climb differently.)
site3="$work/site3/photos"
mkdir -p "$site3/http:"
cp "$src/examples/photos/aqua.jpg" "$site3/http:/q\" onerror=\"window.__injected=3\" x=\".jpg"
"$cli" new "$site3" -o "$work/site3/g.fwd" >/dev/null
"$cli" add "$work/site3/g.fwd" "$site3/http://q\" onerror=\"window.__injected=3\" x=\".jpg" >/dev/null
"$cli" build "$work/site3/g.fwd" --overwrite=all >/dev/null
grep -q 'SRC="./http://q%22' "$site3/thumbs/gallery.html" || { echo "FAIL: the web-address-like path"; exit 1; }
/usr/bin/python3 "$src/tests/e2e/check_gallery.py" "$work/site3" "$site3/thumbs" --no-javascript
# Photos turned by their EXIF orientation (as phones write them): the thumbnail must show each the
# way the browser shows the full picture. As stored, each has a red quarter at the top left and a
# green one at the bottom right.
site4="$work/site4/photos"
mkdir -p "$site4"
convert -size 96x48 xc:'#2040e0' -fill '#e02020' -draw 'rectangle 0,0 47,23' \
  -fill '#20c020' -draw 'rectangle 48,24 95,47' "$work/plain.jpg"
pairs=()
for n in 1 2 3 4 5 6 7 8; do
  # An APP1 block right after the start marker, holding only the Orientation tag.
  /usr/bin/python3 - "$work/plain.jpg" "$site4/turned$n.jpg" $n <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
tiff = b"MM\x00\x2a" + struct.pack(">IH", 8, 1) + struct.pack(">HHIHH", 0x0112, 3, 1, int(sys.argv[3]), 0)
tiff += struct.pack(">I", 0)
app1 = b"\xff\xe1" + struct.pack(">H", 2 + 6 + len(tiff)) + b"Exif\x00\x00" + tiff
open(sys.argv[2], "wb").write(data[:2] + app1 + data[2:])
PY
  pairs+=("photos/thumbs/turned${n}_th.html" "turned${n}_th.jpg")
done
"$cli" new "$site4" -o "$work/site4/g.fwd" >/dev/null
"$cli" set "$work/site4/g.fwd" m_nImageControl=2 m_nThumbWidth=32 >/dev/null
"$cli" build "$work/site4/g.fwd" --overwrite=all >/dev/null
/usr/bin/python3 "$src/tests/e2e/check_orientation.py" "$work/site4" photos/thumbs/gallery.html "${pairs[@]}"
echo "browser: ok"
