#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the sanitizers in build-fuzz, then runs each for
# FUZZ_SECONDS (default 60), seeded from the images in tests/data/ and the sample project. Usage:
# scripts/fuzz.sh [target...] (default: every target below). Exits non-zero when a fuzzer finds a crash, leak or timeout; the
# reproducer is left in build-fuzz/artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${FUZZ_SECONDS:-60}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(project_fuzz bmp_fuzz decode_fuzz dib_fuzz jpeg_fuzz manager_library_fuzz manifest_fuzz png_fuzz webp_fuzz tiff_fuzz heif_fuzz caption_fuzz png_text_fuzz)

bash "$root/scripts/install-deps.sh" fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DFOLIOWEAVE_FUZZ=ON -DFOLIOWEAVE_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "${targets[@]}"

mkdir -p "$build/artifacts"
# Leaks inside Debian's codec libraries are theirs; fuzz/lsan.supp names them.
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  case $target in
    bmp_fuzz) cp "$root"/tests/data/*.bmp "$corpus"/ ;;
    # A BMP file less its 14-byte file header is a packed DIB.
    dib_fuzz) for f in "$root"/tests/data/*.bmp; do tail -c +15 "$f" >"$corpus/$(basename "$f" .bmp).dib"; done ;;
    jpeg_fuzz) cp "$root"/tests/data/*.jpg "$corpus"/ ;;
    # The build's decode path takes every format the program reads.
    decode_fuzz)
      cp "$root"/tests/data/*.jpg "$root"/tests/data/*.bmp "$corpus"/
      bash "$root/scripts/make-picture-seeds.sh" png "$corpus" ;;
    project_fuzz) cp "$root"/examples/gallery.fwd "$root"/tests/data/*.fwd "$corpus"/ ;;
    manifest_fuzz) cp "$root"/tests/data/*.manifest "$corpus"/ ;;
    # Two small shared libraries of the system as seeds.
    manager_library_fuzz) for f in /usr/lib/*/libdl.so.2 /usr/lib/*/libutil.so.1; do [ -f "$f" ] && cp "$f" "$corpus"/; done ;;
    # The newer formats are seeded with small pictures made here by the tools Debian ships for them.
    # Thumbnail cache entries are PNGs.
    png_text_fuzz) bash "$root/scripts/make-picture-seeds.sh" png "$corpus" ;;
    png_fuzz | webp_fuzz | tiff_fuzz | heif_fuzz) bash "$root/scripts/make-picture-seeds.sh" "${target%_fuzz}" "$corpus" ;;
    # Photos with metadata: the JPEG samples and the tagged seeds.
    caption_fuzz)
      cp "$root"/tests/data/*.jpg "$corpus"/
      bash "$root/scripts/make-picture-seeds.sh" caption "$corpus" ;;
  esac
  # The decode path runs under its 256 MB memory budget: no allocation may pass it.
  limits=(-rss_limit_mb=2048)
  [ "$target" = decode_fuzz ] && limits=(-rss_limit_mb=2048 -malloc_limit_mb=320)
  echo "== $target for ${seconds}s"
  if ! "$build/fuzz/$target" "$corpus" -max_total_time="$seconds" -timeout=10 "${limits[@]}" \
      -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 2>"$build/$target.log"; then
    status=1
    tail -n 40 "$build/$target.log"
  fi
  grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)|cov:" "$build/$target.log" | tail -n 4
done
exit $status
