#!/usr/bin/env bash
# Writes a few small pictures of one format into a folder, as seeds for its fuzz target:
# scripts/make-picture-seeds.sh png|webp|tiff|heif|caption DIR (caption: photos with EXIF, XMP and
# IPTC text, made with exiftool). A seed whose tool is missing is left out.
set -euo pipefail
format=$1
out=$2
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
have() { command -v "$1" >/dev/null 2>&1; }
have convert || { echo "make-picture-seeds: ImageMagick's convert is missing; no seeds" >&2; exit 0; }
convert -size 24x16 gradient:red-blue "$tmp/rgb.png"
convert -size 24x16 gradient:red-blue \( -size 24x16 gradient:white-black \) -alpha off \
  -compose copy_opacity -composite "PNG32:$tmp/rgba.png"
case $format in
  png)
    cp "$tmp/rgb.png" "$out/rgb.png"
    cp "$tmp/rgba.png" "$out/rgba.png"
    convert "$tmp/rgb.png" -depth 16 "PNG48:$out/deep.png"
    convert "$tmp/rgb.png" -colors 16 "PNG8:$out/palette.png"
    convert "$tmp/rgb.png" -interlace PNG "$out/interlaced.png"
    ;;
  webp)
    if have cwebp; then
      cwebp -quiet -q 80 "$tmp/rgb.png" -o "$out/lossy.webp"
      cwebp -quiet -lossless "$tmp/rgba.png" -o "$out/lossless_alpha.webp"
    fi
    ;;
  tiff)
    convert "$tmp/rgb.png" -compress none "TIFF:$out/rgb.tif"
    convert "$tmp/rgb.png" -compress lzw -depth 16 "TIFF:$out/lzw16.tif"
    convert "$tmp/rgba.png" -compress zip "TIFF:$out/alpha.tif"
    convert "$tmp/rgb.png" -colorspace gray -orient RightTop "TIFF:$out/grey_turned.tif"
    ;;
  heif)
    if have heif-enc; then
      convert "$tmp/rgb.png" "$tmp/rgb.jpg"
      heif-enc -q 50 "$tmp/rgb.jpg" -o "$out/small.heic" >/dev/null
      heif-enc -q 50 -A "$tmp/rgb.jpg" -o "$out/small.avif" >/dev/null
    fi
    ;;
  caption)
    if have exiftool; then
      convert "$tmp/rgb.png" "$out/tagged.jpg"
      exiftool -q -q -overwrite_original '-ImageDescription=Café' '-XMP-dc:Title=Old town' \
        '-IPTC:Caption-Abstract=Harbour' '-DateTimeOriginal=2023:07:14 18:32:05' "$out/tagged.jpg"
      cp "$tmp/rgb.png" "$out/tagged.png"
      exiftool -q -q -overwrite_original '-XMP-dc:Description=Screen' "$out/tagged.png"
    fi
    ;;
  *) echo "usage: $0 png|webp|tiff|heif|caption DIR" >&2; exit 2 ;;
esac
