#!/bin/bash
# Checks the expected pages of golden galleries with HTML Tidy: no errors allowed. Warnings are
# printed; the markup of the pages implies some (COLS on TABLE, HEIGHT on TR, no ALT on the
# heading image, tables without SUMMARY, spaces in JavaScript links).
# The modern style's pages, built by the CLI, must give neither errors nor warnings.
# Usage: bash tidy_test.sh CLI-EXECUTABLE SOURCE-DIR   (exit 77: tidy is not installed)
set -u
cli=$1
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

# Modern pages: one page with captions of every kind, and two pages (the index of pages).
for layout in "m_nCaptionLocation=below" "m_nCaptionLocation=beside m_bSeparatePages=on"; do
  rm -rf "$work/modern"
  mkdir -p "$work/modern/photos/day2"
  cp "$source_dir/examples/photos/aqua.jpg" "$source_dir/examples/photos/storm.bmp" "$work/modern/photos/"
  cp "$source_dir/examples/photos/ladybird.jpg" "$work/modern/photos/day2/"
  g="$work/modern/g.fwd"
  "$cli" new "$work/modern/photos" -o "$g" >/dev/null
  "$cli" add "$g" "$work/modern/photos/day2/ladybird.jpg" --group "Day <2>" --caption 'A <b>bug</b> & "leaf"' \
    >/dev/null
  "$cli" caption "$g" aqua.jpg "Fish &amp; chips" >/dev/null
  # shellcheck disable=SC2086
  "$cli" set "$g" m_nPageStyle=modern m_bLinkOriginals=on "m_strPrevPage=../index.html" $layout >/dev/null
  "$cli" build "$g" --overwrite=all >/dev/null || { echo "FAIL: the modern gallery ($layout) did not build"; failed=1; }
  while IFS= read -r -d '' page; do
    tidy -q -e "$page" > "$work/report" 2>&1
    status=$?
    sed "s|^|modern ($layout) ${page#"$work/modern/photos/thumbs/"}: |" "$work/report"
    if [ "$status" -ne 0 ]; then
      echo "FAIL: tidy found errors or warnings in the modern page ${page#"$work/modern/photos/thumbs/"}"
      failed=1
    fi
  done < <(find "$work/modern/photos/thumbs" -name '*.html' -print0 | sort -z)
done
exit $failed
