#!/usr/bin/env bash
# Draws the splash picture and the application icon with ImageMagick and writes them into data/.
# The PNGs are committed; run this again after changing the drawing:
#   bash scripts/render-artwork.sh
# Needs ImageMagick and the DejaVu fonts (fonts-dejavu-core).
set -euo pipefail
cd "$(dirname "$0")/.."
im=/usr/bin/convert
fonts=/usr/share/fonts/truetype/dejavu
serif=$fonts/DejaVuSerif-Bold.ttf
sans=$fonts/DejaVuSans.ttf
for f in "$serif" "$sans"; do [ -f "$f" ] || { echo "missing font $f" >&2; exit 1; }; done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One photograph: a white print with a small landscape (sky, sun, two hills), drawn at 0,0.
photo() {  # width height sky hill1 hill2
  local w=$1 h=$2 sky=$3 h1=$4 h2=$5 m=$(( $1 / 12 ))
  local iw=$(( w - 2 * m )) ih=$(( h - 2 * m - h / 6 ))
  echo "fill white stroke '#2b2b2b' stroke-width 1.5 roundrectangle 0,0 $w,$h 3,3
        stroke none fill '$sky' rectangle $m,$m $(( m + iw )),$(( m + ih ))
        fill '#ffd84a' circle $(( m + iw * 3 / 4 )),$(( m + ih / 4 )) $(( m + iw * 3 / 4 + ih / 9 )),$(( m + ih / 4 ))
        fill '$h1' polygon $m,$(( m + ih )) $(( m + iw / 3 )),$(( m + ih / 2 )) $(( m + iw * 2 / 3 )),$(( m + ih ))
        fill '$h2' polygon $(( m + iw / 3 )),$(( m + ih )) $(( m + iw * 2 / 3 )),$(( m + ih * 3 / 5 )) $(( m + iw )),$(( m + ih * 4 / 5 )) $(( m + iw )),$(( m + ih ))"
}

# Splash: 520 by 316, a dusk gradient, the fanned prints, a woven band and the name. The program paints
# its version line at 34,44 (bold sans, 13 pixels, #ffd84a), so the picture leaves that place empty.
"$im" -size 520x316 gradient:'#1d3b53-#0e1a2b' \
  -draw "stroke none
         fill '#8a5a2b' rectangle 0,262 520,316
         fill '#c79a5d' rectangle 0,270 520,276 rectangle 0,286 520,292 rectangle 0,302 520,308
         fill '#6b4420' $(for x in $(seq 10 40 510); do echo "rectangle $x,262 $((x + 14)),316"; done)
         fill '#d9b27a' $(for x in $(seq 30 40 510); do echo "rectangle $x,276 $((x + 14)),286"; done)" \
  -draw "push graphic-context translate 250,38 rotate -10 $(photo 110 130 '#7fb7e0' '#3c8a3c' '#2f6e2f') pop graphic-context" \
  -draw "push graphic-context translate 372,22 rotate 9 $(photo 100 120 '#f0a868' '#8a6f3c' '#6e5a2f') pop graphic-context" \
  -draw "push graphic-context translate 306,12 $(photo 104 136 '#5aa0d8' '#4b9a4b' '#347a34') pop graphic-context" \
  -font "$sans" -pointsize 13 -fill '#c9d8e6' -annotate +34+62 'Quillmoor Labs' \
  -font "$serif" -pointsize 46 -fill white -annotate +30+206 'Folioweave' \
  -font "$sans" -pointsize 15 -fill '#c9d8e6' -annotate +34+236 'Web galleries from your photographs' \
  "$tmp/splash.png"
# The splash is a 256-colour picture.
"$im" "$tmp/splash.png" -dither FloydSteinberg -colors 256 PNG8:data/splash.png

# Icon: drawn at 256 pixels (four times the 64-pixel design) and scaled down for each size.
"$im" -size 256x256 xc:none \
  -draw "scale 4,4 stroke none
         fill '#8a5a2b' roundrectangle 4,44 60,58 3,3
         stroke '#c79a5d' stroke-width 2 line 8,47 56,47 line 8,51 56,51 line 8,55 56,55
         stroke '#6b4420' line 14,44 14,58 line 24,44 24,58 line 34,44 34,58 line 44,44 44,58 line 54,44 54,58" \
  -draw "scale 4,4 push graphic-context translate 6,14 rotate -12 $(photo 22 28 '#f0a868' '#8a6f3c' '#6e5a2f') pop graphic-context" \
  -draw "scale 4,4 push graphic-context translate 38,10 rotate 12 $(photo 22 28 '#7fb7e0' '#3c8a3c' '#2f6e2f') pop graphic-context" \
  -draw "scale 4,4 push graphic-context translate 20,6 $(photo 24 32 '#5aa0d8' '#4b9a4b' '#347a34') pop graphic-context" \
  "$tmp/icon.png"
for s in 16 32 48 64 128; do
  "$im" "$tmp/icon.png" -filter Lanczos -resize ${s}x${s} "data/folioweave-$s.png"
done
echo "wrote data/splash.png and data/folioweave-{16,32,48,64,128}.png"
