#!/usr/bin/env bash
# A phone photo tagged Display P3: its thumbnail must look like the photo in Chromium, whether it
# carries the profile (the default) or was converted to sRGB (m_bConvertToSrgb=1). The same photo
# with its profile stripped shows that the comparison can fail.
set -euo pipefail
cli=$1
src=$2
for tool in chromium chromedriver convert; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Saturated red and green halves, which P3 and sRGB tell apart.
photo() {
  convert -size 96x64 xc:'rgb(230,30,30)' -fill 'rgb(30,210,60)' -draw 'rectangle 48,0 95,63' "$@"
}
run() {  # NAME [SET...]: a gallery of one photo, built
  local site=$work/$1/photos
  mkdir -p "$site"
  cp "$work/$1.jpg" "$site/swatch.jpg"
  "$cli" new "$site" -o "$work/$1/g.fwd" >/dev/null
  "$cli" set "$work/$1/g.fwd" m_nImageControl=2 m_nThumbWidth=48 m_nJpegQuality=95 "${@:2}" >/dev/null
  "$cli" build "$work/$1/g.fwd" --overwrite=all >/dev/null
}
photo -profile "$src/tests/data/display_p3.icc" -quality 95 "$work/kept.jpg"
cp "$work/kept.jpg" "$work/converted.jpg"
photo -quality 95 "$work/stripped.jpg"
run kept
run converted m_bConvertToSrgb=1
run stripped

icc() { grep -c ICC_PROFILE "$1" || true; }
[ "$(icc "$work/kept/photos/thumbs/swatch_th.jpg")" -ge 1 ] || { echo "FAIL: the thumbnail lost the P3 profile"; exit 1; }
[ "$(icc "$work/converted/photos/thumbs/swatch_th.jpg")" = 0 ] ||
  { echo "FAIL: the sRGB thumbnail still carries a profile"; exit 1; }

check() {
  /usr/bin/python3 "$src/tests/e2e/check_colour.py" "$work/$1" photos/thumbs/swatch_th.html \
    photos/thumbs/gallery.html swatch_th.jpg "$2"
}
check kept same
check converted same
# The photo's profile taken away from the thumbnail alone: the stripped thumbnail, shown beside the
# tagged photo, must look different, or the checks above prove nothing.
cp "$work/stripped/photos/thumbs/swatch_th.jpg" "$work/kept/photos/thumbs/swatch_th.jpg"
check kept different
echo "colour profiles: ok"
