#!/usr/bin/python3
"""Opens a picture page and the gallery page in headless Chromium, over HTTP, and compares the colour
the browser draws for the thumbnail with the colour it draws for the full picture, quarter by
quarter. Browsers colour-manage both by their profiles, so a thumbnail that carries its photo's
profile (or was converted to sRGB) looks like the photo; one that lost it does not.

usage: check_colour.py ROOT PICTURE_PAGE GALLERY_PAGE THUMB_NAME same|different
'same': every quarter within 6 levels; 'different': some quarter more than 12 levels apart."""

import os
import shutil
import sys
import tempfile

from check_gallery import make_driver, start_server, wait_loaded
from check_orientation import QUARTERS


def main():
    root, picture_page, gallery_page, thumb_name, want = sys.argv[1:6]
    server = start_server(os.path.realpath(root))
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    profile = tempfile.mkdtemp()
    driver = make_driver(profile)
    try:
        driver.get(base + picture_page)
        wait_loaded(driver)
        _, _, picture = driver.execute_script(QUARTERS, driver.execute_script("return document.images[0];"))
        driver.get(base + gallery_page)
        wait_loaded(driver)
        thumb = driver.execute_script(
            "return Array.from(document.images).find(i => i.src.endsWith(arguments[0])) || null;", thumb_name)
        if thumb is None:
            print(f"FAIL: no thumbnail {thumb_name} on {gallery_page}")
            return 1
        _, _, drawn = driver.execute_script(QUARTERS, thumb)
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    worst = max(abs(a - b) for t, p in zip(drawn, picture) for a, b in zip(t, p))
    print(f"{thumb_name}: thumbnail {[[round(c) for c in q] for q in drawn]}, "
          f"picture {[[round(c) for c in q] for q in picture]}, largest difference {worst:.1f}")
    if want == "same" and worst > 6:
        print(f"FAIL: {thumb_name} is drawn in other colours than its picture")
        return 1
    if want == "different" and worst <= 12:
        print(f"FAIL: {thumb_name} without its profile is drawn like its picture; the check shows nothing")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
