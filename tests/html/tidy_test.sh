#!/bin/bash
# Checks the expected pages of golden galleries with HTML Tidy: no errors allowed. Warnings are
# printed; the markup of the pages implies some (COLS on TABLE, HEIGHT on TR, no ALT on the
# heading image, tables without SUMMARY, spaces in JavaScript links).
# Usage: bash tidy_test.sh CLI-EXECUTABLE SOURCE-DIR   (exit 77: tidy is not installed)
set -u
source_dir=$2
command -v tidy >/dev/null || { echo "tidy not installed"; exit 77; }

golden=$source_dir/tests/html/golden
cases=(
  three_pages_named_window_caption_beside    # unframed
  frames_only_one_page_heading_image         # framed, heading image, picture pages
  both_layouts_two_pages_colours_background  # both, with menu index
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
for name in "${cases[@]}"; do
  while IFS= read -r -d '' page; do
    # The writers emit CR LF; check the bytes they write, not the LF copies in the repository.
    sed 's/$/\r/' "$page" > "$work/page.html"
    tidy -q -e --doctype auto "$work/page.html" > "$work/report" 2>&1
    status=$?
    sed "s|^|${page#"$golden"/}: |" "$work/report"
    if [ "$status" -ge 2 ]; then
      echo "FAIL: tidy found errors in ${page#"$golden"/}"
      failed=1
    fi
  done < <(find "$golden/$name/expected" -name '*.html' -print0 | sort -z)
done
exit $failed
