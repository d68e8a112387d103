#!/usr/bin/env bash
# Photos that cost far more than their size: refused or bounded, with a message naming the file, and
# the build's peak memory measured. A damaged photo still gets its thumbnail, is named, and sets
# status 1.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
photos="$work/photos"
mkdir -p "$photos"

# Progressive JPEGs that are nearly all header: 26000 x 26000 in full colour (4 GB of coefficients),
# twice, and a grey 8192 x 8192 one with 990 empty scans.
python3 - "$photos" <<'PY'
import struct, sys
def segment(marker, body):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body
def bomb(width, height, components, scans):
    f = b"\xff\xd8" + segment(0xDB, b"\x00" + b"\x01" * 64)
    sof = struct.pack(">BHHB", 8, height, width, components)
    sof += b"".join(bytes([c, 0x11, 0]) for c in range(1, components + 1))
    f += segment(0xC2, sof) + segment(0xC4, b"\x00\x01" + b"\x00" * 15 + b"\x00")
    sos = bytes([components]) + b"".join(bytes([c, 0]) for c in range(1, components + 1)) + b"\x00\x00\x00"
    return f + segment(0xDA, sos) * scans + b"\xff\xd9"
d = sys.argv[1]
for name in ("bomb1.jpg", "bomb2.jpg"):
    open(f"{d}/{name}", "wb").write(bomb(26000, 26000, 3, 1).ljust(1918, b"\0") + b"\xff\xd9")
open(f"{d}/scans.jpg", "wb").write(bomb(8192, 8192, 1, 990))
# RLE8, 1 x 170000: one pixel and an end of line a row.
rows = b"\x01\x07\x00\x00" * 170000
table = b"".join(bytes([i, i, i, 0]) for i in range(256))
header = struct.pack("<IiiHHIIiiII", 40, 1, 170000, 1, 8, 1, len(rows), 0, 0, 0, 0)
offset = 14 + len(header) + len(table)
open(f"{d}/tall.bmp", "wb").write(b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + header + table + rows)
PY
cp "$src/tests/data/jpeg_progressive_colour_24x16.jpg" "$photos/fine.jpg"
g="$work/g.fwd"
"$cli" new "$photos" -o "$g" >/dev/null

# Peak resident memory of one command, in MB.
peak() {
  python3 -c 'import resource, subprocess, sys
status = subprocess.call(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024, status)' "$@"
}

status=0
err=$("$cli" build "$g" --jobs 2 2>&1 >/dev/null) || status=$?
[ $status = 1 ] || fail "bombs exited $status"
for bomb in bomb1 bomb2; do
  grep -qxF "Cannot open image file $photos/$bomb.jpg: Decoding its 26000 x 26000 pixels needs 3.8 GB of memory, more than the 2.0 GB one photo may use" <<<"$err" \
    || fail "no refusal for $bomb: $err"
done
grep -qF "Cannot open image file $photos/scans.jpg" <<<"$err" || fail "no refusal for the scans: $err"
[ -f "$photos/thumbs/fine_th.jpg" ] || fail "the fine photo lost its thumbnail"
# The tall bitmap's thumbnail stops at the largest height a thumbnail may be set to.
python3 - "$photos/thumbs/tall_th.jpg" <<'PY' || fail "tall thumbnail"
import struct, sys
data = open(sys.argv[1], "rb").read()
i = 2
while data[i + 1] not in (0xC0, 0xC2):
    i += 2 + struct.unpack(">H", data[i + 2:i + 4])[0]
h, w = struct.unpack(">HH", data[i + 5:i + 9])
assert (w, h) == (64, 10000), (w, h)
PY

# The same build's memory, measured: before, the two bombs at two jobs took 7.9 GB and the tall
# bitmap 4.7 GB.
read -r mb status < <(peak "$cli" build "$g" --jobs 2 --overwrite=all)
[ "$status" = 1 ] || fail "measured build exited $status"
[ "$mb" -lt 700 ] || fail "the build took $mb MB"
echo "peak memory of the build: $mb MB"

# A photo cut to 29 % of its size: a thumbnail all the same, a message naming it, status 1.
rm -f "$photos"/bomb*.jpg "$photos/scans.jpg" "$photos/tall.bmp"
cp "$src/examples/photos/aqua.jpg" "$work/whole.jpg"
size=$(stat -c %s "$work/whole.jpg")
head -c $((size * 29 / 100)) "$work/whole.jpg" > "$photos/cut.jpg"
"$cli" new "$photos" -o "$g" --force >/dev/null
status=0
err=$("$cli" build "$g" --overwrite=all 2>&1 >/dev/null) || status=$?
[ $status = 1 ] || fail "a damaged photo exited $status"
[ "$err" = "The image file $photos/cut.jpg is damaged (Premature end of JPEG file); its thumbnail shows what could be read" ] \
  || fail "damage message: $err"
[ -f "$photos/thumbs/cut_th.jpg" ] || fail "no thumbnail for the damaged photo"
echo "image bombs: ok"
