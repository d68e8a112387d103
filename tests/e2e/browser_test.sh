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
echo "browser: ok"
