#!/usr/bin/env bash
# The sample gallery, copied elsewhere as a whole, is relocated there and builds without a failure.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cp -r "$src/examples" "$work/copy"
rm -rf "$work/copy/photos/thumbs"
out=$("$cli" build "$work/copy/gallery.fwd" --overwrite=all </dev/null)
[ "$out" = "$work/copy/photos/thumbs/gallery_page0.html" ] || fail "printed $out"
moved=$("$cli" show "$work/copy/gallery.fwd" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)["m_bImagesMoved"])')
[ "$moved" = 1 ] || fail "the copy was not seen as moved"
for f in gallery_page0.html gallery_page1.html gallery_frames.html gallery_menu.html storm_th.jpg \
    flowers/garden_th.jpg flowers/garden_th.html; do
  [ -s "$work/copy/photos/thumbs/$f" ] || fail "missing $f"
done
# --save writes the relocated directories back; opened again, nothing has moved.
"$cli" build "$work/copy/gallery.fwd" --save >/dev/null </dev/null
dirs=$("$cli" show "$work/copy/gallery.fwd" --json |
  python3 -c 'import json,sys; d=json.load(sys.stdin); print(d["m_bImagesMoved"], d["m_strImageDir"])')
[ "$dirs" = "0 $work/copy/photos/" ] || fail "after --save: $dirs"
echo "sample gallery: ok"
