#!/usr/bin/python3
"""Opens a gallery's page and the picture page of one photo in headless Chromium, over HTTP, and
checks that the thumbnail shows the photo as the browser shows the full picture: the same way up
(the colour of each quarter agrees) and in the same proportions, and that the picture page's WIDTH
and HEIGHT are the picture's size as the browser shows it (browsers turn photos by their EXIF
orientation).

usage: check_orientation.py ROOT GALLERY_PAGE [PICTURE_PAGE THUMB_NAME]...
GALLERY_PAGE and PICTURE_PAGE are paths below ROOT; THUMB_NAME ends the thumbnail's SRC."""

import os
import shutil
import sys
import tempfile

from check_gallery import make_driver, start_server, wait_loaded

# The average colour of each quarter (top left, top right, bottom left, bottom right) of an image,
# as drawn by the browser, with its drawn size.
QUARTERS = """
const img = arguments[0];
const w = img.naturalWidth, h = img.naturalHeight;
const canvas = document.createElement('canvas');
canvas.width = w; canvas.height = h;
const ctx = canvas.getContext('2d');
ctx.drawImage(img, 0, 0);
const out = [];
for (const [x, y] of [[0, 0], [1, 0], [0, 1], [1, 1]]) {
  const qw = Math.floor(w / 2), qh = Math.floor(h / 2);
  // The middle of the quarter, away from the edges the resampler blends.
  const d = ctx.getImageData(x * qw + Math.floor(qw / 4), y * qh + Math.floor(qh / 4),
                             Math.max(1, Math.floor(qw / 2)), Math.max(1, Math.floor(qh / 2))).data;
  let r = 0, g = 0, b = 0;
  for (let i = 0; i < d.length; i += 4) { r += d[i]; g += d[i + 1]; b += d[i + 2]; }
  const n = d.length / 4;
  out.push([r / n, g / n, b / n]);
}
return [w, h, out];
"""


def near(a, b):
    return all(abs(x - y) < 48 for x, y in zip(a, b))


def check_photo(driver, base, gallery_page, picture_page, thumb_name):
    problems = []
    driver.get(base + picture_page)
    wait_loaded(driver)
    picture = driver.execute_script("return document.images[0];")
    attrs = driver.execute_script(
        "const i = arguments[0]; return [i.getAttribute('width'), i.getAttribute('height')];", picture)
    pw, ph, picture_quarters = driver.execute_script(QUARTERS, picture)
    if attrs != [str(pw), str(ph)]:
        problems.append(f"{picture_page} says {attrs[0]} x {attrs[1]}, the browser shows {pw} x {ph}")

    driver.get(base + gallery_page)
    wait_loaded(driver)
    thumb = driver.execute_script(
        "return Array.from(document.images).find(i => i.src.endsWith(arguments[0])) || null;", thumb_name)
    if thumb is None:
        return problems + [f"no thumbnail {thumb_name} on {gallery_page}"]
    tw, th, thumb_quarters = driver.execute_script(QUARTERS, thumb)
    if (tw > th) != (pw > ph):
        problems.append(f"{thumb_name} is {tw} x {th}, its picture {pw} x {ph}")
    for name, t, p in zip(["top left", "top right", "bottom left", "bottom right"], thumb_quarters,
                          picture_quarters):
        if not near(t, p):
            problems.append(f"{thumb_name}, {name}: the thumbnail shows {t}, the picture {p}")
    return problems


def main():
    root, gallery_page = sys.argv[1:3]
    pairs = list(zip(sys.argv[3::2], sys.argv[4::2]))
    server = start_server(os.path.realpath(root))
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    profile = tempfile.mkdtemp()
    driver = make_driver(profile)
    problems = []
    try:
        for picture_page, thumb_name in pairs:
            problems += check_photo(driver, base, gallery_page, picture_page, thumb_name)
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    for text in problems:
        print("FAIL:", text, file=sys.stderr)
    if not problems:
        print("orientation: ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
