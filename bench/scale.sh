#!/usr/bin/env bash
# How the cost of each command grows with the gallery: generated galleries of 1,000, 10,000 and
# 100,000 photos (300,000 on request), the per-image cost of every command, and the ratio of each size's
# per-image cost to the 10,000 gallery's (linear scaling keeps it near 1); then the desktop program's
# UI-thread time to open the list, select all, drag a row five places, the longest step of scrolling
# through it while its pictures are made, the longest step while a sort by date taken reads the photos
# (and the wait for it), Apply and its undo (bench/list_bench.cpp).
#
# The photos are hard links to a few generated 640x480 JPEGs, so 100,000 of them take no disk space;
# they live in build-bench/scale and are never committed. Usage:
#   bench/scale.sh [SIZE...]        (default 1000 10000 100000; e.g. bench/scale.sh 1000 10000 300000)
# SCALE_JOBS="1 4 16" chooses the job counts of the builds (default 1, half the cores and all of them);
# SCALE_BUILD_MAX (default 100000) skips the builds that convert every photo above that size.
# The builds after "build all" keep every thumbnail ("none", and "changed" with nothing changed): they
# take what the build record noted of each photo and thumbnail and read neither, on the build thread
# alone whatever the job count, so their rows should not grow with the jobs (a record of the first
# version costs each photo's and thumbnail's header once, in the first such build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)
cores=$(nproc)
half=$(((cores + 1) / 2))
read -r -a job_counts <<<"${SCALE_JOBS:-1 $half $cores}"
build_max=${SCALE_BUILD_MAX:-100000}

bash "$root/scripts/install-deps.sh" compare >/dev/null
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLIOWEAVE_BENCH=ON \
  -DFOLIOWEAVE_TESTS=OFF >/dev/null
cmake --build "$build" --target folioweave-cli list_bench -j 8 >/dev/null
cli=$build/folioweave-cli
work=$build/scale
mkdir -p "$work/seed"

# A few distinct photos, so that neighbouring thumbnails differ as real ones do.
for i in 0 1 2 3; do
  seed=$work/seed/p$i.jpg
  [ -f "$seed" ] || convert -seed "$i" -size 640x480 plasma:fractal -quality 90 "$seed"
done

# A gallery folder of N photos, made once and kept for reruns.
make_photos() {  # N -> prints the folder
  local n=$1 dir=$work/g$1
  if [ ! -f "$dir/.complete" ]; then
    rm -rf "$dir"
    mkdir -p "$dir/photos"
    for ((k = 0; k < n; ++k)); do printf '%s\n' "$k"; done |
      awk -v d="$dir/photos" -v s="$work/seed" '{ printf "%s/p%d.jpg %s/img%06d.jpg\n", s, $1 % 4, d, $1 }' |
      xargs -n 2 -P 4 ln -f
    touch "$dir/.complete"
  fi
  echo "$dir"
}

declare -A seconds desktop
time_it() {  # KEY COMMAND... : wall time of one run, in seconds
  local key=$1 start
  shift
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  seconds[$key]=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')
}

rows=()
for n in "${sizes[@]}"; do
  dir=$(make_photos "$n")
  g=$dir/gallery.fwd
  rm -rf "$dir/photos/thumbs" "$dir/list.fwd"
  while read -r what size ms; do desktop["$what $size"]=$ms; done < <("$build/bench/list_bench" "$n" "$dir" 2>/dev/null)
  time_it "new $n" "$cli" new "$dir/photos" -o "$g" --force
  # add: the whole folder into an empty gallery, as a person adds a card's photos.
  mkdir -p "$dir/empty"
  "$cli" new "$dir/empty" -o "$dir/list.fwd" --no-auto-load --force >/dev/null
  time_it "add $n" "$cli" add "$dir/list.fwd" "$dir/photos"
  time_it "show $n" "$cli" show "$g"
  time_it "set $n" "$cli" set "$g" m_nThumbWidth=64
  time_it "caption $n" "$cli" caption "$g" "$n" "The last one"
  time_it "move $n" "$cli" move "$g" 1 2 3 --to "$((n / 2))"
  if [ "$n" -le "$build_max" ]; then
    for j in "${job_counts[@]}"; do
      time_it "build all j$j $n" "$cli" build "$g" --overwrite=all --jobs "$j"
    done
    for j in "${job_counts[@]}"; do
      time_it "build none j$j $n" "$cli" build "$g" --overwrite=none --jobs "$j"
      time_it "build changed j$j $n" "$cli" build "$g" --overwrite=changed --jobs "$j"
    done
  fi
done

commands=(new add show set caption move)
for j in "${job_counts[@]}"; do commands+=("build all j$j" "build none j$j" "build changed j$j"); done
echo "$cores cores, load $(cut -d' ' -f1-3 /proc/loadavg); per-image cost in microseconds (ratio to 10000)"
printf '%-20s' command
for n in "${sizes[@]}"; do printf '%18s' "$n"; done
printf '\n'
for c in "${commands[@]}"; do
  printf '%-20s' "$c"
  ref=${seconds["$c 10000"]:-}
  for n in "${sizes[@]}"; do
    s=${seconds["$c $n"]:-}
    if [ -z "$s" ]; then printf '%18s' -; continue; fi
    us=$(awk -v s="$s" -v n="$n" 'BEGIN { print s * 1000000 / n }')
    if [ -n "$ref" ]; then
      ratio=$(awk -v u="$us" -v r="$ref" 'BEGIN { print u / (r * 100) }')
      printf '%11.1f (%4.2f)' "$us" "$ratio"
    else
      printf '%18.1f' "$us"
    fi
  done
  printf '\n'
done

echo "desktop list, UI-thread milliseconds (offscreen)"
printf '%-20s' action
for n in "${sizes[@]}"; do printf '%18s' "$n"; done
printf '\n'
for a in open select-all drag scroll-worst-step sort-date-worst-step sort-date-wait apply undo-apply; do
  printf '%-20s' "$a"
  for n in "${sizes[@]}"; do printf '%18s' "${desktop["$a $n"]:--}"; done
  printf '\n'
done
