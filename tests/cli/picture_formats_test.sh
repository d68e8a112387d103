#!/usr/bin/env bash
# Photos as phones, editors and scanners make them (PNG, WebP, TIFF, HEIC) through new, add and
# build as a user runs them: every one gets a thumbnail, TIFF and HEIC a JPEG copy that the picture
# page shows, a damaged one a clear message while the rest are built, and add --caption-from takes
# captions from the photos' metadata without touching a typed one.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
command -v convert >/dev/null || { echo "skipped: ImageMagick is not installed"; exit 77; }
photos="$work/photos"
mkdir -p "$photos"
convert -size 320x240 gradient:red-blue "$photos/screen.PNG"
convert -size 320x240 gradient:red-blue \( -size 240x320 gradient:white-black -rotate -90 \) -alpha off \
  -compose copy_opacity -composite "PNG32:$photos/clear.png"
convert -size 320x240 gradient:orange-navy -compress lzw "$photos/scan.tif"
have_webp=0 have_heic=0
if command -v cwebp >/dev/null; then
  cwebp -quiet -q 80 "$photos/screen.PNG" -o "$photos/edit.webp"
  have_webp=1
fi
if command -v heif-enc >/dev/null; then
  convert -size 320x240 gradient:green-yellow "$work/phone.jpg"
  heif-enc -q 60 "$work/phone.jpg" -o "$photos/IMG_0001.HEIC" >/dev/null
  have_heic=1
fi
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\1\0\0\0\1\0\10\2\0\0\0cut short' >"$photos/cut.png"

g="$work/g.fwd"
out=$("$cli" new "$photos" -o "$g")
want=$((4 + have_webp + have_heic))
echo "$out" | grep -q "new gallery of $want images" || fail "new listed: $out"
"$cli" set "$g" m_nImageControl=2 m_nThumbWidth=80 >/dev/null
status=0
err=$("$cli" build "$g" --overwrite=all 2>&1 >/dev/null) || status=$?
[ $status = 1 ] || fail "a damaged photo: build exited $status"
echo "$err" | grep -q "cut.png" || fail "the damaged photo is not named: $err"
thumbs="$photos/thumbs"
for t in screen_th clear_th scan_th $([ $have_webp = 1 ] && echo edit_th) $([ $have_heic = 1 ] && echo IMG_0001_th); do
  [ "$(head -c 3 "$thumbs/$t.jpg" | od -An -tx1 | tr -d ' ')" = ffd8ff ] || fail "$t.jpg is no JPEG"
  grep -q "WIDTH=320 HEIGHT=240" "$thumbs/$t.html" || fail "$t.html has not the picture's size"
done
[ ! -e "$thumbs/cut_th.jpg" ] || fail "a thumbnail for the damaged photo"
# TIFF and HEIC: the picture page shows a JPEG copy of full size; PNG and WebP are shown as they are.
grep -q 'IMG SRC="scan_th_w320.jpg"' "$thumbs/scan_th.html" || fail "scan_th.html: $(grep SRC "$thumbs/scan_th.html")"
[ "$(head -c 3 "$thumbs/scan_th_w320.jpg" | od -An -tx1 | tr -d ' ')" = ffd8ff ] || fail "the TIFF's copy is no JPEG"
if [ $have_heic = 1 ]; then
  grep -q 'IMG SRC="IMG_0001_th_w320.jpg"' "$thumbs/IMG_0001_th.html" || fail "the HEIC's page"
fi
grep -q 'IMG SRC="../screen.PNG"' "$thumbs/screen_th.html" || fail "screen_th.html: $(grep SRC "$thumbs/screen_th.html")"
[ ! -e "$thumbs/screen_th_w320.jpg" ] || fail "a copy of a PNG"
# A build that keeps the thumbnails keeps the copies; a lost copy is made again.
rm "$photos/cut.png"
stamp=$(stat -c %Y.%y "$thumbs/scan_th_w320.jpg")
"$cli" build "$g" --overwrite=changed >/dev/null 2>&1 || true  # the gone photo is named, status 1
[ "$(stat -c %Y.%y "$thumbs/scan_th_w320.jpg")" = "$stamp" ] || fail "a current copy was written again"
rm "$thumbs/scan_th_w320.jpg"
"$cli" build "$g" --overwrite=changed >/dev/null 2>&1 || true
[ -s "$thumbs/scan_th_w320.jpg" ] || fail "a lost copy was not made again"
# A clean build that keeps the thumbnails keeps the copies their pages show.
"$cli" build "$g" --overwrite=none --clean >/dev/null 2>&1 || true
[ -s "$thumbs/scan_th_w320.jpg" ] || fail "a clean build removed the TIFF's copy"
if [ $have_heic = 1 ]; then [ -s "$thumbs/IMG_0001_th_w320.jpg" ] || fail "a clean build removed the HEIC's copy"; fi

# Captions from metadata, never over a typed one.
if command -v exiftool >/dev/null; then
  mkdir -p "$work/more"
  convert -size 64x48 xc:teal "$work/more/harbour.jpg"
  exiftool -q -q -overwrite_original -ImageDescription='The harbour & the <boats>' "$work/more/harbour.jpg"
  convert -size 64x48 xc:olive "$work/more/typed.jpg"
  exiftool -q -q -overwrite_original -ImageDescription='Not this' "$work/more/typed.jpg"
  convert -size 64x48 xc:olive "$work/more/dated.jpg"
  exiftool -q -q -overwrite_original '-DateTimeOriginal=2024:05:01 09:15:00' "$work/more/dated.jpg"
  "$cli" add "$g" "$work/more/harbour.jpg" --caption-from=description >/dev/null
  "$cli" add "$g" "$work/more/typed.jpg" --caption "Mine" --caption-from=description >/dev/null
  "$cli" add "$g" "$work/more/dated.jpg" --caption-from=date >/dev/null
  "$cli" add "$g" "$work/more/harbour.jpg" --caption-from=date 2>/dev/null >/dev/null  # already listed
  caption() { json "$g" "[i['caption'] for i in d['m_images'] if i['path'].endswith('$1')][0]"; }
  [ "$(caption harbour.jpg)" = "The harbour &amp; the &lt;boats&gt;" ] || fail "description: $(caption harbour.jpg)"
  [ "$(caption typed.jpg)" = "Mine" ] || fail "a typed caption was replaced: $(caption typed.jpg)"
  [ "$(caption dated.jpg)" = "2024-05-01" ] || fail "date: $(caption dated.jpg)"
  "$cli" add "$g" "$work/more/typed.jpg" --caption-from=colour >/dev/null 2>&1 && fail "a bad --caption-from"
fi
echo "picture formats: ok"
