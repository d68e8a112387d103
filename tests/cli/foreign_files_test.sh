# A downloaded project whose thumbnail folder is a folder of the user's own, with their beach.html and
# beach.bmp where its picture page and BMP thumbnail go: no overwrite mode but an explicit yes replaces
# them. And --clean removes what an earlier build wrote that this one did not, and nothing else.
source "$(dirname "$0")/common.sh"

home=$work/home
mkdir -p "$home" "$work/download/photos"
printf '<p>my own page</p>\n' > "$home/beach.html"
cp "$src/tests/data/bmp_24bit_7x3.bmp" "$home/beach.bmp"
cp "$home/beach.html" "$work/page.orig"
cp "$home/beach.bmp" "$work/picture.orig"
cp "$src/examples/photos/aqua.jpg" "$work/download/photos/beach.jpg"
g=$work/download/gallery.fwd
"$cli" new "$work/download/photos" -o "$g" >/dev/null
"$cli" set "$g" "m_strThumbDir=$home" m_strThumbSuffix= m_nThumbFormat=bmp m_bFrames=1 >/dev/null

for mode in ask none changed; do
  status=0; err=$("$cli" build "$g" --overwrite=$mode 2>&1 >/dev/null) || status=$?
  [ $status = 1 ] || fail "--overwrite=$mode exited $status"
  cmp -s "$home/beach.html" "$work/page.orig" || fail "--overwrite=$mode replaced the user's beach.html"
  cmp -s "$home/beach.bmp" "$work/picture.orig" || fail "--overwrite=$mode replaced the user's beach.bmp"
  [[ $err == *"since this gallery did not write"*"$home/beach.html"* ]] || fail "--overwrite=$mode said: $err"
  [[ $err == *"--overwrite=all replaces files this gallery did not write"* ]] || fail "no hint: $err"
  [ -f "$home/gallery.html" ] || fail "--overwrite=$mode wrote no gallery page"
done
# A page the gallery wrote itself is its own from then on; the user's files are not.
grep -q "gallery.html" "$home/.folioweave-manifest" || fail "the record lacks the gallery page"
! grep -q "beach" "$home/.folioweave-manifest" || fail "the record claims the user's files"

status=0; "$cli" build "$g" --overwrite=all >/dev/null 2>&1 || status=$?
[ $status = 0 ] || fail "--overwrite=all exited $status"
head -c 27 "$home/beach.html" | grep -q "<!-- File: beach.html -->" || fail "--overwrite=all left beach.html"
cmp -s "$home/beach.bmp" "$work/picture.orig" && fail "--overwrite=all left beach.bmp"

# --clean: a photo taken out and a layout switched off.
trip=$work/trip
mkdir -p "$trip"
for name in a b; do cp "$src/examples/photos/aqua.jpg" "$trip/$name.jpg"; done
"$cli" new "$trip" >/dev/null
"$cli" set "$trip/gallery.fwd" m_bFrames=1 >/dev/null
"$cli" build "$trip/gallery.fwd" >/dev/null
printf 'mine\n' > "$trip/thumbs/notes.txt"
"$cli" remove "$trip/gallery.fwd" b.jpg >/dev/null
"$cli" build "$trip/gallery.fwd" --overwrite=none >/dev/null 2>&1
[ -f "$trip/thumbs/b_th.jpg" ] || fail "a build without --clean removed a file"
"$cli" set "$trip/gallery.fwd" m_bFrames=0 >/dev/null
err=$("$cli" build "$trip/gallery.fwd" --overwrite=none --clean 2>&1 >/dev/null)
for name in b_th.jpg b_th.html a_th.html gallery_frames.html gallery_menu.html gallery_header.html gallery_blank.html; do
  [ ! -e "$trip/thumbs/$name" ] || fail "--clean left $name"
done
for name in a_th.jpg gallery.html notes.txt; do
  [ -f "$trip/thumbs/$name" ] || fail "--clean removed $name"
done
[ -f "$trip/b.jpg" ] || fail "--clean removed a photo"
[[ $err == "Removed 7 files that an earlier build wrote and this one did not: "* ]] || fail "--clean said: $err"
echo "foreign files: ok"
