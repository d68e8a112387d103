#!/usr/bin/env bash
# Builds one corpus of real photographs with folioweave-cli and with peer tools, in interleaved rounds,
# and prints median times, the goal ratios, peak memory on the largest photograph and the cost of a
# rebuild that keeps every thumbnail.
#
# The photographs come from Debian's wallpaper packages, installed through apt; they are copied into
# build-bench/corpus and never committed. Usage:
#   bench/compare.sh [ROUNDS]        (default 5; BENCH_JOBS overrides the core count)
# Peers: djpeg one process per file; every file decoded by libjpeg in one process (jpeg_stream_peer);
# vipsthumbnail (shrink-on-load); ImageMagick with and without the -define jpeg:size= hint. Every tool
# runs single-threaded; "all cores" runs N processes through xargs -P N (folioweave-cli uses --jobs N).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
rounds=${1:-5}
cores=$(nproc)
jobs=${BENCH_JOBS:-$cores}
corpus_packages=(mate-backgrounds ukui-wallpapers lomiri-wallpapers-16.04 lomiri-wallpapers-20.04
                 plasma-workspace-wallpapers)
thumb=64  # the default thumbnail width; heights follow the aspect
quality=80

bash "$root/scripts/install-deps.sh" compare
missing=()
for p in "${corpus_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing the photographs: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLIOWEAVE_BENCH=ON \
  -DFOLIOWEAVE_TESTS=OFF >/dev/null
cmake --build "$build" --target folioweave-cli jpeg_stream_peer >/dev/null
cli=$build/folioweave-cli
peer=$build/bench/jpeg_stream_peer

# The corpus: each distinct JPEG of at least one megapixel in those packages, once (the KDE wallpapers
# ship one picture under many names), named by its content so that reruns find the same set.
work=$build/corpus
photos=$work/photos
if [ ! -f "$work/.complete" ]; then
  rm -rf "$work"
  mkdir -p "$photos"
  for p in "${corpus_packages[@]}"; do dpkg -L "$p"; done | grep -iE '\.jpe?g$' | while read -r f; do
    [ -f "$f" ] && [ ! -L "$f" ] || continue
    size=$(identify -format '%w %h' "$f" 2>/dev/null) || continue
    read -r w h <<<"$size"
    [ $((w * h)) -ge 1000000 ] || continue
    sum=$(md5sum <"$f" | cut -c1-12)
    [ -e "$photos/$sum.jpg" ] || cp "$f" "$photos/$sum.jpg"
  done
  touch "$work/.complete"
fi
mapfile -t files < <(find "$photos" -maxdepth 1 -name '*.jpg' | sort)
[ ${#files[@]} -gt 0 ] || { echo "no photographs found" >&2; exit 1; }

# Describe the corpus and find its largest baseline and progressive files.
megapixels=0 progressive=0 grey=0 largest="" largest_px=0 largest_prog="" largest_prog_px=0
while read -r w h interlace space name; do
  px=$((w * h))
  megapixels=$((megapixels + px))
  [ "$space" = Gray ] && grey=$((grey + 1))
  if [ "$interlace" = JPEG ]; then
    progressive=$((progressive + 1))
    [ $px -gt $largest_prog_px ] && largest_prog=$name largest_prog_px=$px
  elif [ $px -gt $largest_px ]; then
    largest=$name largest_px=$px
  fi
done < <(for f in "${files[@]}"; do identify -format "%w %h %[interlace] %[colorspace] $f\n" "$f" 2>/dev/null; done)

# One-image projects for the memory and tiny-image rows.
single_project() {  # NAME SOURCE-FILE -> prints the project path
  local dir=$work/$1
  rm -rf "$dir"
  mkdir -p "$dir/photos"
  cp "$2" "$dir/photos/"
  "$cli" new "$dir/photos" -o "$dir/gallery.fwd" --force >/dev/null
  echo "$dir/gallery.fwd"
}
"$cli" new "$photos" -o "$work/gallery.fwd" --force >/dev/null
# The same photos in the modern page style (same thumbnail size), written to a folder of its own.
"$cli" new "$photos" -o "$work/modern.fwd" --force >/dev/null
"$cli" set "$work/modern.fwd" m_nPageStyle=modern m_bLinkOriginals=on "m_strThumbDir=$work/modern-thumbs/" >/dev/null
convert -size 32x24 gradient:red-blue "$work/tiny.jpg"
tiny_project=$(single_project tiny "$work/tiny.jpg")
large_project=$(single_project large "$largest")
[ -n "$largest_prog" ] && prog_project=$(single_project largeprog "$largest_prog")

# Options the build may not have yet: probed on the tiny project, and left out of the table if refused.
have_option() { "$cli" build "$tiny_project" --overwrite=all "$@" >/dev/null 2>&1; }
one_job=() all_jobs=() fast=""
if have_option --jobs=1; then
  one_job=(--jobs=1) all_jobs=(--jobs="$jobs")
elif have_option --jobs 1; then
  one_job=(--jobs 1) all_jobs=(--jobs "$jobs")
fi
have_option --fast && fast=--fast

export OMP_NUM_THREADS=1 MAGICK_THREAD_LIMIT=1 VIPS_CONCURRENCY=1
out=$work/out
mkdir -p "$out"
list=$work/files.txt
printf '%s\n' "${files[@]}" >"$list"

# Each variant is a function; its wall time is taken around the call.
fw_one() { "$cli" build "$work/gallery.fwd" --overwrite=all "${one_job[@]}" >/dev/null; }
fw_all() { "$cli" build "$work/gallery.fwd" --overwrite=all "${all_jobs[@]}" >/dev/null; }
fw_fast() { "$cli" build "$work/gallery.fwd" --overwrite=all "${all_jobs[@]}" $fast >/dev/null; }
fw_modern_one() { "$cli" build "$work/modern.fwd" --overwrite=all "${one_job[@]}" >/dev/null; }
fw_modern_all() { "$cli" build "$work/modern.fwd" --overwrite=all "${all_jobs[@]}" >/dev/null; }
fw_keep() { "$cli" build "$work/gallery.fwd" --overwrite=none "${one_job[@]}" >/dev/null; }
fw_tiny() { "$cli" build "$tiny_project" --overwrite=all >/dev/null; }
djpeg_one() { xargs -P 1 -I{} djpeg -dct int -outfile /dev/null {} <"$list"; }
djpeg_all() { xargs -P "$jobs" -I{} djpeg -dct int -outfile /dev/null {} <"$list"; }
stream_one() { "$peer" "${files[@]}" >/dev/null; }
# The peers' warnings about the photographs' metadata are of no interest here.
vips_one() { vipsthumbnail -s "${thumb}x" -o "$out/%s_vips.jpg[Q=$quality,strip]" "${files[@]}" 2>/dev/null; }
vips_all() {
  xargs -P "$jobs" -I{} vipsthumbnail -s "${thumb}x" -o "$out/%s_vips.jpg[Q=$quality,strip]" {} <"$list" 2>/dev/null
}
im_cmd='convert "$1" -thumbnail '$thumb'x -quality '$quality' -strip "$2/$(basename "$1" .jpg)_im.jpg"'
imhint_cmd='convert -define jpeg:size='$((2 * thumb))'x'$((2 * thumb))' "$1" -thumbnail '$thumb'x -quality '$quality' -strip "$2/$(basename "$1" .jpg)_imh.jpg"'
im_one() { xargs -P 1 -I{} sh -c "$im_cmd" sh {} "$out" <"$list" 2>/dev/null; }
im_all() { xargs -P "$jobs" -I{} sh -c "$im_cmd" sh {} "$out" <"$list" 2>/dev/null; }
imhint_one() { xargs -P 1 -I{} sh -c "$imhint_cmd" sh {} "$out" <"$list" 2>/dev/null; }
imhint_all() { xargs -P "$jobs" -I{} sh -c "$imhint_cmd" sh {} "$out" <"$list" 2>/dev/null; }

variants=(fw_one fw_modern_one djpeg_one stream_one vips_one im_one imhint_one fw_keep fw_tiny djpeg_all vips_all im_all
          imhint_all)
[ ${#all_jobs[@]} -gt 0 ] && variants+=(fw_all fw_modern_all)
[ ${#all_jobs[@]} -gt 0 ] && [ -n "$fast" ] && variants+=(fw_fast)

cat "${files[@]}" >/dev/null  # warm the page cache
fw_one                         # the keep rebuild needs every thumbnail in place
declare -A times
echo "${#files[@]} photographs, $((megapixels / 1000000)) MP, $progressive progressive, $grey greyscale;" \
  "$cores cores, load $(cut -d' ' -f1-3 /proc/loadavg) before; $rounds rounds"
for ((r = 1; r <= rounds; ++r)); do
  for v in "${variants[@]}"; do
    start=$EPOCHREALTIME
    "$v"
    end=$EPOCHREALTIME
    times[$v]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') "
  done
  printf 'round %d done\r' "$r" >&2
done
echo >&2

median() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -g | awk '{ a[NR] = $1 } END {
  print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
declare -A med
for v in "${variants[@]}"; do med[$v]=$(median "$v"); done

# Peak resident memory (KiB) of one run.
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
mem_fw=$(peak "$cli" build "$large_project" --overwrite=all "${one_job[@]}")
mem_fw_tiny=$(peak "$cli" build "$tiny_project" --overwrite=all "${one_job[@]}")
mem_djpeg=$(peak djpeg -dct int -outfile /dev/null "$largest")
mem_vips=$(peak vipsthumbnail -s "${thumb}x" -o "$out/%s_mem.jpg[Q=$quality,strip]" "$largest")
mem_imhint=$(peak sh -c "$imhint_cmd" sh "$largest" "$out")
if [ -n "$largest_prog" ]; then
  memp_fw=$(peak "$cli" build "$prog_project" --overwrite=all "${one_job[@]}")
  memp_djpeg=$(peak djpeg -dct int -outfile /dev/null "$largest_prog")
fi

row() { printf '| %-64s | %9s |\n' "$1" "$2"; }
ms() { awk -v s="${med[$1]}" 'BEGIN { printf "%.0f ms", s * 1000 }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
echo
row "whole corpus, median of $rounds" "wall"
row "---" "---:"
row "folioweave-cli, one job" "$(ms fw_one)"
row "folioweave-cli, modern style (2x thumbnails, web pictures), one job" "$(ms fw_modern_one)"
row "djpeg, one process per file, one at a time" "$(ms djpeg_one)"
row "libjpeg streaming decode of every file in one process" "$(ms stream_one)"
row "vipsthumbnail, one process" "$(ms vips_one)"
row "ImageMagick, one at a time" "$(ms im_one)"
row "ImageMagick with jpeg:size hint, one at a time" "$(ms imhint_one)"
if [ ${#all_jobs[@]} -gt 0 ]; then
  row "folioweave-cli --jobs $jobs" "$(ms fw_all)"
  row "folioweave-cli, modern style, --jobs $jobs" "$(ms fw_modern_all)"
else
  row "folioweave-cli --jobs $jobs" "no --jobs"; fi
if [ -n "$fast" ] && [ ${#all_jobs[@]} -gt 0 ]; then row "folioweave-cli --fast --jobs $jobs" "$(ms fw_fast)"; else
  row "folioweave-cli --fast --jobs $jobs" "no --fast"; fi
row "djpeg, $jobs processes" "$(ms djpeg_all)"
row "vipsthumbnail, $jobs processes" "$(ms vips_all)"
row "ImageMagick, $jobs processes" "$(ms im_all)"
row "ImageMagick with jpeg:size hint, $jobs processes" "$(ms imhint_all)"
row "folioweave-cli rebuild keeping every thumbnail" "$(ms fw_keep)"
row "folioweave-cli, one tiny image" "$(ms fw_tiny)"
echo
row "peak memory, largest baseline photo ($((largest_px / 1000000)) MP)" "RSS"
row "---" "---:"
row "folioweave-cli" "$(mib "$mem_fw")"
row "folioweave-cli on a 32x24 photo (the program's own footprint)" "$(mib "$mem_fw_tiny")"
row "djpeg" "$(mib "$mem_djpeg")"
row "vipsthumbnail" "$(mib "$mem_vips")"
row "ImageMagick with jpeg:size hint" "$(mib "$mem_imhint")"
if [ -n "$largest_prog" ]; then
  row "folioweave-cli, largest progressive ($((largest_prog_px / 1000000)) MP)" "$(mib "$memp_fw")"
  row "djpeg, largest progressive" "$(mib "$memp_djpeg")"
fi

# The goals: each ratio, its bound, and whether this run met it.
goal() {  # TEXT RATIO-EXPRESSION BOUND
  awk -v t="$1" -v r="$2" -v b="$3" 'BEGIN { printf "| %-64s | %6.2f | %-14s |\n", t, r, (r <= b ? "met" : "missed") " (<= " b ")" }'
}
unavailable() { printf '| %-64s | %6s | %-14s |\n' "$1" "-" "$2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
echo
printf '| %-64s | %6s | %-14s |\n' "goal" "ratio" "result"
printf '| %-64s | %6s | %-14s |\n' "---" "---:" "---"
goal "exact, one job / libjpeg streaming decode" "$(ratio "${med[fw_one]}" "${med[stream_one]}")" 1.1
if [ ${#all_jobs[@]} -gt 0 ]; then
  goal "exact, $jobs jobs / $jobs djpeg processes" "$(ratio "${med[fw_all]}" "${med[djpeg_all]}")" 1.3
  goal "exact, $jobs jobs / vipsthumbnail x $jobs" "$(ratio "${med[fw_all]}" "${med[vips_all]}")" 1.0
else
  unavailable "exact, all cores / $jobs djpeg processes" "no --jobs yet"
  unavailable "exact, all cores / vipsthumbnail x $jobs" "no --jobs yet"
fi
if [ -n "$fast" ] && [ ${#all_jobs[@]} -gt 0 ]; then
  goal "fast, $jobs jobs / ImageMagick with hint x $jobs" "$(ratio "${med[fw_fast]}" "${med[imhint_all]}")" 1.0
else
  unavailable "fast, all cores / ImageMagick with hint x $jobs" "no --fast yet"
fi
goal "peak memory, largest baseline / djpeg's" "$(ratio "$mem_fw" "$mem_djpeg")" 2
goal "  the photo's own share (over the 32x24 build) / djpeg's whole" "$(ratio "$((mem_fw - mem_fw_tiny))" "$mem_djpeg")" 2
goal "modern style, one job / classic, one job" "$(ratio "${med[fw_modern_one]}" "${med[fw_one]}")" 1.3
if [ ${#all_jobs[@]} -gt 0 ]; then
  goal "modern style, $jobs jobs / classic, $jobs jobs" "$(ratio "${med[fw_modern_all]}" "${med[fw_all]}")" 1.3
fi
goal "rebuild keeping every thumbnail / full build" "$(ratio "${med[fw_keep]}" "${med[fw_one]}")" 0.05
echo "load $(cut -d' ' -f1-3 /proc/loadavg) after"
# The modern pages' weight, at scale 2, as a visitor's browser loads them (when Chromium is here).
if command -v chromium >/dev/null && command -v chromedriver >/dev/null; then
  echo
  /usr/bin/python3 "$root/tests/e2e/check_modern.py" "$work" "$work/modern-thumbs" "$work/modern-shots" \
    --max-first-page-kb 300 --max-picture-share 0.2 2>&1 | grep -E "page weight|FAIL: .*(weigh|loads)" || true
fi
