#!/usr/bin/env bash
# new, show, set and add driven through the executable, checked through show --json.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mkdir -p "$work/photos/sub"
for f in c.jpg b.BMP a.bmp d.jpeg e.JPG img10.jpg img9.png notes.txt sub/x.jpg; do echo x > "$work/photos/$f"; done

# new DIR: version 1.4, the photos of every kind in natural name order, DIR/ and DIR/thumbs/.
"$cli" new "$work/photos" >/dev/null
[ "$(json "$work/photos/gallery.fwd" 'd["version"]')" = 1.4 ] || fail version
[ "$(json "$work/photos/gallery.fwd" '" ".join(i["path"] for i in d["m_images"])')" = "a.bmp b.BMP c.jpg d.jpeg e.JPG img9.png img10.jpg" ] \
  || fail "image order"
[ "$(json "$work/photos/gallery.fwd" 'd["m_strImageDir"]')" = "$work/photos/" ] || fail image dir
[ "$(json "$work/photos/gallery.fwd" 'd["m_strThumbDir"]')" = "$work/photos/thumbs/" ] || fail thumb dir

# A relative DIR means the same folder; an existing file is kept unless --force.
(cd "$work" && "$cli" new photos -o rel.fwd --no-auto-load >/dev/null)
[ "$(json "$work/rel.fwd" 'd["m_strImageDir"]')" = "$work/photos/" ] || fail relative dir
[ "$(json "$work/rel.fwd" 'len(d["m_images"])')" = 0 ] || fail no-auto-load
before=$(md5sum < "$work/rel.fwd")
if "$cli" new "$work/photos" -o "$work/rel.fwd" 2>/dev/null; then fail "replaced without --force"; fi
[ "$(md5sum < "$work/rel.fwd")" = "$before" ] || fail "file changed"
"$cli" new "$work/photos" -o "$work/rel.fwd" --force >/dev/null

# Without DIR: the default gallery in the working directory.
(cd "$work" && HOME=/home/someone "$cli" new >/dev/null)
[ "$(json "$work/gallery.fwd" 'd["m_strImageDir"]')" = "/home/someone/" ] || fail default image dir

# set round-trips numbers, strings and colours; bad keys and values exit 2 and leave the file alone.
g="$work/photos/gallery.fwd"
"$cli" set "$g" m_nThumbWidth=100 "m_strTitle=Trip to the sea" m_crBackground=0x006400 m_nCaptionLocation=2
[ "$(json "$g" '(d["m_nThumbWidth"], d["m_strTitle"], d["m_crBackground"], d["m_nCaptionLocation"])')" \
  = "(100, 'Trip to the sea', 25600, 2)" ] || fail set
before=$(md5sum < "$g")
for bad in m_nThumbWidth=abc m_nThumbWidth= m_nThumbWidth=99999999999 "m_nThumbWidth=	7" nope=1 m_images=x \
    m_strTitle; do
  status=0; "$cli" set "$g" m_nBorder=5 "$bad" 2>/dev/null || status=$?
  [ $status = 2 ] || fail "set $bad exited $status"
done
[ "$(md5sum < "$g")" = "$before" ] || fail "a failed set changed the file"

# show --json stays valid JSON for text that is not UTF-8 (a project from an 8-bit code page).
"$cli" set "$g" "$(printf 'm_strTitle=Caf\xe9 caf\xc3\xa9')"
[ "$(json "$g" 'd["m_strTitle"]')" = "Café café" ] || fail "8-bit title in JSON"

# add: inside the image directory relative, outside absolute, duplicates skipped.
echo x > "$work/outside.jpg"
"$cli" add "$g" "$work/photos/sub/x.jpg" "$work/outside.jpg" --caption "Café" --group Trips >/dev/null
"$cli" add "$g" "$work/photos/sub/x.jpg" >/dev/null 2>&1
[ "$(json "$g" '[(i["path"], i["caption"], i["group"]) for i in d["m_images"][7:]]')" \
  = "[('sub/x.jpg', 'Café', 'Trips'), ('$work/outside.jpg', 'Café', 'Trips')]" ] || fail add

# A file that is not a project: exit 2 with a message naming it.
echo "not a gallery" > "$work/bad.fwd"
status=0; msg=$("$cli" show "$work/bad.fwd" 2>&1) || status=$?
[ $status = 2 ] || fail "bad file exited $status"
case "$msg" in *"$work/bad.fwd"*) ;; *) fail "message does not name the file: $msg" ;; esac
status=0; "$cli" frobnicate 2>/dev/null || status=$?
[ $status = 2 ] || fail "unknown command exited $status"
echo "project commands: ok"
