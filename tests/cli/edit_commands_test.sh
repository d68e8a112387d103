#!/usr/bin/env bash
# caption, group, remove and move; add's checks and folders; new's messages. Every refused command
# leaves the project file as it was.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
rows() { json "$g" '" ".join(i["path"] + ("[" + i["group"] + "]" if i["group"] else "") + ("=" + i["caption"] if i["caption"] else "") for i in d["m_images"])'; }
refused() {  # refused WORDS COMMAND...: exit 2, a message holding WORDS, the file untouched
  local words=$1 before status=0 err
  shift
  before=$(md5sum < "$g")
  err=$("$cli" "$@" 2>&1 >/dev/null) || status=$?
  [ $status = 2 ] || fail "'$*' exited $status"
  [[ $err == *"$words"* ]] || fail "'$*' said: $err"
  [ "$(md5sum < "$g")" = "$before" ] || fail "'$*' changed the file"
}

mkdir -p "$work/photos"
for f in a b c d e; do echo x > "$work/photos/$f.jpg"; done
g="$work/photos/gallery.fwd"
"$cli" new "$work/photos" >/dev/null
[ "$(rows)" = "a.jpg b.jpg c.jpg d.jpg e.jpg" ] || fail "start: $(rows)"

# An image by path or by position.
"$cli" caption "$g" b.jpg "Beach at noon" >/dev/null
"$cli" caption "$g" 3 "<B>Cliffs</B>" >/dev/null
[ "$(rows)" = "a.jpg b.jpg=Beach at noon c.jpg=<B>Cliffs</B> d.jpg e.jpg" ] || fail "caption: $(rows)"
"$cli" caption "$g" c.jpg "" >/dev/null
"$cli" group "$g" Trip a.jpg 4 >/dev/null
[ "$(rows)" = "a.jpg[Trip] b.jpg=Beach at noon c.jpg d.jpg[Trip] e.jpg" ] || fail "group: $(rows)"
"$cli" group "$g" "" 1 >/dev/null
[ "$(rows)" = "a.jpg b.jpg=Beach at noon c.jpg d.jpg[Trip] e.jpg" ] || fail "ungroup: $(rows)"

# move: the images keep their order among themselves, side by side, the first at position N.
while IFS='|' read -r args expected; do
  "$cli" new "$work/photos" --force >/dev/null
  # shellcheck disable=SC2086
  "$cli" move "$g" $args >/dev/null
  [ "$(rows)" = "$expected" ] || fail "move $args: $(rows)"
done <<'ROWS'
e.jpg --to 1|e.jpg a.jpg b.jpg c.jpg d.jpg
a.jpg --to 5|b.jpg c.jpg d.jpg e.jpg a.jpg
a.jpg --to 99|b.jpg c.jpg d.jpg e.jpg a.jpg
d.jpg b.jpg --to=1|b.jpg d.jpg a.jpg c.jpg e.jpg
1 5 3 --to 2|b.jpg a.jpg c.jpg e.jpg d.jpg
c.jpg c.jpg --to 1|c.jpg a.jpg b.jpg d.jpg e.jpg
ROWS

"$cli" remove "$g" b.jpg 4 >/dev/null
[ "$(rows)" = "c.jpg a.jpg e.jpg" ] || fail "remove by path and position: $(rows)"
[ -f "$work/photos/b.jpg" ] || fail "remove deleted the photo"

# A name that matches nothing, a position past the end, bad --to: refused.
refused 'no image "zz.jpg"' caption "$g" zz.jpg text
refused "there is no image 4; the gallery has 3" caption "$g" 4 text
refused "there is no image 0" remove "$g" 0
refused 'no image "zz.jpg"' group "$g" Trip a.jpg zz.jpg
refused 'no image "zz.jpg"' remove "$g" a.jpg zz.jpg
refused 'no image "zz.jpg"' move "$g" a.jpg zz.jpg --to 1
refused "--to takes a position from 1 on" move "$g" a.jpg --to 0
refused "--to" move "$g" a.jpg
refused "IMAGE" remove "$g"

# add refuses what the Add dialog cannot choose.
echo x > "$work/notes.txt"
mkfifo "$work/pipe.jpg"
refused "nothing.jpg: no such file" add "$g" "$work/photos/a.jpg" "$work/nothing.jpg"
refused "is not a BMP, JPEG, PNG, WebP, TIFF or HEIF file (its name must end in .bmp, .jpg, .jpeg, .png, .webp, .tif, .tiff, .heic, .heif, .hif or .avif)" add "$g" "$work/notes.txt"
refused "is not a regular file" add "$g" "$work/pipe.jpg"
refused "excludes" add "$g" "$work/photos" --group X --group-by-folder

# add DIR: the folder's images in name order; --recursive descends; --group-by-folder names groups.
mkdir -p "$work/trip/day2/evening" "$work/trip/day1"
for f in day1/b.JPG day1/a.jpeg day2/c.bmp day2/evening/d.jpg day2/skip.txt z.jpg; do echo x > "$work/trip/$f"; done
ln -s "$work/trip" "$work/trip/day1/loop"
"$cli" new "$work/photos" --no-auto-load --force >/dev/null
"$cli" add "$g" "$work/trip" >/dev/null
[ "$(rows)" = "$work/trip/z.jpg" ] || fail "add DIR: $(rows)"
"$cli" add "$g" "$work/trip" --recursive --group-by-folder >/dev/null 2>&1
[ "$(rows)" = "$work/trip/z.jpg $work/trip/day1/a.jpeg[day1] $work/trip/day1/b.JPG[day1] $work/trip/day2/c.bmp[day2] $work/trip/day2/evening/d.jpg[evening]" ] \
  || fail "add DIR --recursive --group-by-folder: $(rows)"
# The order is File > New's natural name order, for photos and subfolders alike, not byte order.
mkdir -p "$work/order/shot10" "$work/order/shot9"
for f in img10.jpg img9.jpg Beach.jpg apple.jpg shot10/a.jpg shot9/a.jpg; do echo x > "$work/order/$f"; done
"$cli" new "$work/photos" --no-auto-load --force >/dev/null
"$cli" add "$g" "$work/order" --recursive >/dev/null
o=$work/order
[ "$(rows)" = "$o/apple.jpg $o/Beach.jpg $o/img9.jpg $o/img10.jpg $o/shot9/a.jpg $o/shot10/a.jpg" ] \
  || fail "add DIR in natural order: $(rows)"

# new: a missing folder is named as such; --no-auto-load reads as what was asked for.
status=0; err=$("$cli" new "$work/nowhere" 2>&1) || status=$?
[ $status = 2 ] && [ "$err" = "folioweave-cli: new: $work/nowhere: no such folder" ] || fail "new nowhere: $err"
status=0; err=$("$cli" new "$work/photos" -o "$work/nowhere/g.fwd" 2>&1) || status=$?
[ $status = 2 ] && [[ $err == *"the folder $work/nowhere does not exist"* ]] || fail "new -o nowhere: $err"
out=$("$cli" new "$work/photos" -o "$work/empty.fwd" --no-auto-load)
[ "$out" = "$work/empty.fwd: new gallery of $work/photos/, images not loaded as asked (folioweave-cli add $work/empty.fwd IMAGE... adds some)" ] \
  || fail "new --no-auto-load said: $out"
out=$("$cli" new "$work/photos" -o "$work/full.fwd")
[ "$out" = "$work/full.fwd: new gallery of 5 images from $work/photos/" ] || fail "new said: $out"
echo "edit commands: ok"
