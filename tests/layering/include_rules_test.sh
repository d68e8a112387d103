#!/usr/bin/env bash
# The library's layers, checked on the sources: which folder of src/ may include which, and the few
# system headers and calls that belong to one place. Usage: bash include_rules_test.sh CLI SOURCE-DIR
set -euo pipefail
src=$2/src
failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

# Folders of src/ each folder may include from (itself included). folioweave_core is base to
# pipeline and twain; the front ends and the scanner's manager library sit above it.
declare -A allowed=(
  [base]="base"
  [image]="base image"
  [document]="base document image"
  [html]="base document image html"
  [pipeline]="base document html image pipeline"
  [twain]="base image twain"
  [sane_manager]="base document image twain sane_manager"
  [cli]="base document html image pipeline twain cli"
  [app]="base document html image pipeline twain sane_manager app ui"
  [ui]="base document html image pipeline twain sane_manager app ui"
)

for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [[ -z ${allowed[$folder]+set} ]]; then
    fail "src/$folder/ has no entry in the layer table of $0"
    continue
  fi
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$line")
    [[ $included == "$line" ]] && continue  # an include without a folder
    if [[ " ${allowed[$folder]} " != *" $included "* ]]; then
      fail "${file#"$2"/}: src/$folder/ may not include $included/ headers"
    fi
  done < <(grep -HE '^\s*#\s*include "' -r "$dir" --include='*.h' --include='*.cpp' || true)
done

# libjpeg and its setjmp stay inside the JPEG codec's .cpp files and its private error header.
while IFS= read -r file; do
  case ${file#"$src"/} in
    image/*.cpp | image/jpeg_error.h) ;;
    *) fail "${file#"$2"/}: only src/image/*.cpp may include <jpeglib.h> or <csetjmp>" ;;
  esac
done < <(grep -lE '#\s*include <(jpeglib\.h|csetjmp|setjmp\.h)>' -r "$src" || true)
while IFS= read -r file; do
  case ${file#"$src"/} in
    image/*.cpp) ;;
    *) fail "${file#"$2"/}: only src/image/*.cpp may include image/jpeg_error.h" ;;
  esac
done < <(grep -lE '#\s*include "image/jpeg_error\.h"' -r "$src" || true)

# SANE is linked by the scanner's manager library alone.
while IFS= read -r file; do
  case ${file#"$src"/} in
    sane_manager/*) ;;
    *) fail "${file#"$2"/}: only src/sane_manager/ may include SANE headers" ;;
  esac
done < <(grep -lE '#\s*include <sane/' -r "$src" || true)

# Paths reach the operating system in native form through the base layer only.
while IFS= read -r file; do
  case ${file#"$src"/} in
    base/*) ;;
    *) fail "${file#"$2"/}: only src/base/ may call NativePath" ;;
  esac
done < <(grep -lE '\bNativePath\(' -r "$src" || true)

# Paths reach the file system through src/base too: nowhere else <filesystem> or the stat family.
fs_calls='std::filesystem|#\s*include <filesystem>|\b(stat|lstat|fstatat|statx|statvfs|realpath)\s*\('
while IFS= read -r file; do
  case ${file#"$src"/} in
    base/*) ;;
    *) fail "${file#"$2"/}: only src/base/ may use std::filesystem, stat or realpath" ;;
  esac
done < <(grep -lE "$fs_calls" -r "$src" --include='*.h' --include='*.cpp' || true)

if ((failures > 0)); then
  echo "$failures include rule(s) broken"
  exit 1
fi
echo "include rules hold"
