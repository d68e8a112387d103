#!/usr/bin/env bash
# set's value forms and range rules, keys, did-you-mean, per-command help, --version, show's groups,
# and show --json for text that is not UTF-8.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
mkdir "$work/photos"
g="$work/g.fwd"
"$cli" new "$work/photos" -o "$g" >/dev/null

# KEY=VALUE as typed -> what show --json then holds.
while read -r assignment key expected; do
  "$cli" set "$g" "$assignment" || fail "set $assignment refused"
  got=$(json "$g" "d['$key']")
  [ "$got" = "$expected" ] || fail "set $assignment stored $got, not $expected"
done <<'ROWS'
m_bUseHeight=on m_bUseHeight 1
m_bUseHeight=off m_bUseHeight 0
m_bUseHeight=YES m_bUseHeight 1
m_bUseHeight=no m_bUseHeight 0
m_bUseHeight=true m_bUseHeight 1
m_bUseHeight=False m_bUseHeight 0
m_bUseHeight=1 m_bUseHeight 1
m_nImageControl=popup m_nImageControl 2
m_nImageControl=1 m_nImageControl 1
m_nCaptionLocation=beside m_nCaptionLocation 1
m_nThumbFormat=bmp m_nThumbFormat 0
m_nPageWidthChoice=1024 m_nPageWidthChoice 2
m_nPageWidthChoice=custom m_nPageWidthChoice 3
m_nVertAlign=middle m_nVertAlign 2
m_nTitleMode=image m_nTitleMode 1
m_crBackground=#ff8000 m_crBackground 16744448
m_crLink=#0000FF m_crLink 255
m_crText=0x123456 m_crText 1193046
m_nJpegQuality=0 m_nJpegQuality 0
m_nJpegQuality=100 m_nJpegQuality 100
m_nThumbWidth=1 m_nThumbWidth 1
m_nThumbWidth=10000 m_nThumbWidth 10000
m_strThumbDir=/srv/www/trip m_strThumbDir /srv/www/trip/
m_strImageDir=/data/photos/ m_strImageDir /data/photos/
ROWS
# A relative folder means the one below the working directory.
(cd "$work" && "$cli" set g.fwd m_strThumbDir=out) && [ "$(json "$g" 'd["m_strThumbDir"]')" = "$work/out/" ] \
  || fail "relative thumbnail folder"
# The colour reaches the page as typed.
"$cli" set "$g" "m_strImageDir=$work/photos" "m_strThumbDir=$work/site" m_crBackground=#ff8000 >/dev/null
"$cli" build "$g" >/dev/null
grep -q 'BGCOLOR="ff8000"' "$work/site/gallery.html" || fail "page colour: $(grep -o 'BGCOLOR="[^"]*"' "$work/site/gallery.html")"

# Out of range, the wrong kind, unknown keys: exit 2, the file untouched, the message says why.
before=$(md5sum < "$g")
while read -r assignment words; do
  status=0; err=$("$cli" set "$g" m_nBorder=7 "$assignment" 2>&1) || status=$?
  [ $status = 2 ] || fail "set $assignment exited $status"
  [[ $err == *"$words"* ]] || fail "set $assignment said: $err"
done <<'ROWS'
m_nThumbWidth=0 must be 1 to 10000
m_nThumbWidth=-5 must be 1 to 10000
m_nThumbHeight=10001 must be 1 to 10000
m_nJpegQuality=101 must be 0 to 100
m_nJpegQuality=-1 must be 0 to 100
m_bUseWidth=2 must be 0 or 1
m_bUseWidth=maybe is not 0/1, on/off
m_nCaptionLocation=3 must be 0 below, 1 beside, 2 picture
m_nCaptionLocation=above is not 0 below, 1 beside, 2 picture
m_nImageControl=-1 must be 0 link
m_crText=#12345 is not a colour
m_crText=0x1000000 must be a colour
m_strThumbDir= must name a folder
m_bNoFrames=0 Neither frames
m_nThumbWidht=5 did you mean m_nThumbWidth?
thumbwidth=5 did you mean m_nThumbWidth?
m_nBordr=1 did you mean m_nBorder?
m_strTitle expected KEY=VALUE
ROWS
[ "$(md5sum < "$g")" = "$before" ] || fail "a refused set changed the file"
# Frames off is fine once no frames is on, set in the same command.
"$cli" set "$g" m_bFrames=1 m_bNoFrames=0 && "$cli" set "$g" m_bNoFrames=1 m_bFrames=0 || fail "page style swap"

# A project that holds a bad value anyway: set mends another key, a build reports it and exits 1.
python3 - "$g" <<'PY'
import struct, sys
path = sys.argv[1]
b = bytearray(open(path, "rb").read())
def skip_string(i):
    n = b[i]
    if n < 255: return i + 1 + n
    n = struct.unpack_from("<H", b, i + 1)[0]
    return i + 3 + n
i = 8
for _ in range(4): i = skip_string(i)
i += 4                    # m_nThumbFormat
i = skip_string(i)        # suffix
i += 8                    # height, use height
struct.pack_into("<i", b, i, 0)  # m_nThumbWidth = 0
open(path, "wb").write(b)
PY
[ "$(json "$g" 'd["m_nThumbWidth"]')" = 0 ] || fail "fixture"
"$cli" show "$g" | grep -q 'm_nThumbWidth *0 *<- not allowed' || fail "show does not flag the bad width"
"$cli" set "$g" m_strTitle=Mended >/dev/null || fail "set of another key refused"
status=0; err=$("$cli" build "$g" 2>&1 >/dev/null) || status=$?
[ $status = 1 ] || fail "build with a bad width exited $status"
[[ $err == *"m_nThumbWidth (thumbnail width) is 0; it must be 1 to 10000."* ]] || fail "build said: $err"
"$cli" set "$g" m_nThumbWidth=64 >/dev/null

# keys: every key once, under the three pages, with type, range and default.
out=$("$cli" keys)
for page in Thumbnails "Image Options" "HTML Options"; do
  grep -qx "$page" <<<"$out" || fail "keys lacks the page $page"
done
[ "$("$cli" keys --names | wc -l)" = 38 ] || fail "keys --names does not list 38 keys"
for key in $("$cli" keys --names); do
  [ "$(grep -c "^  $key  (" <<<"$out")" = 1 ] || fail "keys lists $key not once"
done
grep -q '^  m_nJpegQuality  (number; 0 to 100; default: 80)$' <<<"$out" || fail "keys line of the quality"
grep -q '^  m_crLink  (colour; #rrggbb; default: #0000ff)$' <<<"$out" || fail "keys line of the link colour"

# Help for every command on stdout with status 0; options in either form; errors name the option.
for command in new build show set keys add caption group remove move; do
  help=$("$cli" "$command" --help) || fail "$command --help failed"
  [[ $help == *"Usage: folioweave-cli $command"* ]] || fail "$command --help: $help"
  [ "$("$cli" help "$command")" = "$help" ] || fail "help $command differs"
done
"$cli" --help | grep -q "caption" || fail "--help lacks the commands"
# The version is the one project() in CMakeLists.txt gives.
version=$(sed -nE 's/^project\(Folioweave VERSION ([0-9.]+) .*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
[ "$("$cli" --version)" = "folioweave-cli $version" ] || fail "--version: $("$cli" --version)"
"$cli" build "$g" --overwrite all >/dev/null || fail "--overwrite all"
"$cli" build "$g" --overwrite=none >/dev/null || fail "--overwrite=none"
status=0; err=$("$cli" build "$g" --overwrite=maybe 2>&1) || status=$?
[ $status = 2 ] && [[ $err == *"--overwrite"*"maybe"* ]] || fail "bad --overwrite: $status $err"
status=0; err=$("$cli" show "$g" --jsn 2>&1) || status=$?
[ $status = 2 ] && [[ $err == *"--jsn"* ]] || fail "unknown option: $status $err"

# show --json is valid UTF-8 whatever bytes a text holds: bytes that start no sequence read as Latin-1.
"$cli" set "$g" "$(printf 'm_strTitle=\xf5\xf8\xff|\xe9t\xc3\xa9|\xf0\x9f\x93\xb7|\xed\xa0\x80|\xc0\xaf')"
"$cli" show "$g" --json | python3 -c '
import json, sys
raw = sys.stdin.buffer.read()
title = json.loads(raw.decode("utf-8", errors="strict"))["m_strTitle"]
assert title == "\u00f5\u00f8\u00ff|\u00e9t\u00e9|\U0001f4f7|\u00ed\u00a0\u0080|\u00c0\u00af", ascii(title)
' || fail "show --json of 8-bit bytes"

# A file that is no project: said so, with no version number made of its bytes.
printf '\xff\xd8\xff\xe0\x00\x10JFIF' > "$work/photo.fwd"
status=0; err=$("$cli" show "$work/photo.fwd" 2>&1) || status=$?
[ $status = 2 ] && [ "$err" = "$work/photo.fwd is not a Folioweave project file." ] || fail "not a project: $err"
echo "settings: ok"
