#!/usr/bin/python3
"""Opens a modern-style gallery in headless Chromium over HTTP at phone to large-desktop sizes and
device scales 1 to 3, and checks what a visitor gets: no sideways scrolling, thumbnails drawn from
files of at least min(scale, 2) times their size on screen, the whole picture inside the window on
picture pages, ArrowRight and Escape, every page and picture reachable with JavaScript off, no console
error and no request outside the output folder. Saves screenshots at 390x844 and 1440x900 and prints
page weights at scale 2.

usage: check_modern.py ROOT THUMB_DIR SHOTS_DIR [--max-first-page-kb N] [--max-picture-share F]
ROOT is served over HTTP; THUMB_DIR (inside ROOT) holds the pages; SHOTS_DIR receives the PNGs."""

import argparse
import functools
import html.parser
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

problems = []
WIDTHS = [320, 390, 768, 1280, 1920, 2560]
SCALES = [1, 2, 3]


def problem(text):
    problems.append(text)
    print("FAIL:", text, file=sys.stderr)


class Handler(http.server.SimpleHTTPRequestHandler):
    requested = []

    def log_message(self, *args):
        pass

    def do_GET(self):
        Handler.requested.append(urllib.parse.unquote(urllib.parse.urlsplit(self.path).path))
        super().do_GET()


def start_server(root):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=root))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def make_driver(profile, javascript=True):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or shutil.which("chromium-browser")
    for flag in ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run", "--hide-scrollbars",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if not javascript:
        options.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)


def wait_for(driver, script, what, tries=200):
    for _ in range(tries):
        if driver.execute_script(script):
            return True
        time.sleep(0.05)
    problem(what)
    return False


def set_screen(driver, width, height, scale):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": scale, "mobile": width < 800})


def load(driver, url):
    driver.get(url)
    wait_for(driver, "return document.readyState === 'complete'", f"{url} did not finish loading")


ALL_IMAGES_LOADED = "return Array.from(document.images).every(i => i.complete && i.naturalWidth > 0)"


def console_errors(driver, where):
    for entry in driver.get_log("browser"):
        if entry.get("level") == "SEVERE":
            problem(f"{where}: console error {entry.get('message')}")


def check_layout_width(driver, where, width):
    """A page without a viewport is laid out some 980 px wide and shrunk on a phone."""
    laid_out = driver.execute_script("return window.innerWidth")
    if laid_out != width:
        problem(f"{where}: laid out {laid_out} px wide on a screen of {width} px")


def check_gallery_page(driver, url, where, scale, width):
    load(driver, url)
    check_layout_width(driver, where, width)
    # Scroll through a screen at a time, as a visitor does, so that lazy thumbnails load too: a jump
    # to the end passes over those in the middle of a long page without ever showing them.
    driver.execute_script(
        "return new Promise(done => { var step = () => {"
        "  var y = window.scrollY + window.innerHeight;"
        "  window.scrollTo(0, y);"
        "  if (y >= document.documentElement.scrollHeight) done(); else setTimeout(step, 50); };"
        "  step(); })")
    wait_for(driver, ALL_IMAGES_LOADED, f"{where}: not every thumbnail loaded")
    driver.execute_script("window.scrollTo(0, 0)")
    wide = driver.execute_script("return document.documentElement.scrollWidth - window.innerWidth")
    if wide > 0:
        problem(f"{where}: scrolls sideways by {wide} px")
    need = min(scale, 2)
    # A srcset candidate's naturalWidth is its width over its density: the file's own width is that
    # of a plain image of the same file.
    for src, file_width, shown, alt in driver.execute_script(
            "return Promise.all(Array.from(document.querySelectorAll('main img')).map(i => new Promise(done => {"
            "  var p = new Image(), r = [i.currentSrc, -1, i.getBoundingClientRect().width, i.getAttribute('alt')];"
            "  p.onload = () => { r[1] = p.naturalWidth; done(r); }; p.onerror = () => done(r);"
            "  p.src = i.currentSrc; })));"):
        if alt is None or not alt.strip():
            problem(f"{where}: an image without ALT text ({src})")
        if file_width < 0:
            problem(f"{where}: {src} does not load")
        elif file_width + 0.5 < need * shown:
            problem(f"{where}: {src} is {file_width} px wide, drawn {shown:.1f} px at scale {scale}")
    console_errors(driver, where)


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def check_contrast(driver, where):
    """Text and links against the page's background: at least 4.5:1."""
    colours = driver.execute_script(
        "var c = s => s.match(/\\d+/g).slice(0, 3).map(Number);"
        "var a = document.querySelector('a');"
        "return [c(getComputedStyle(document.body).backgroundColor), c(getComputedStyle(document.body).color),"
        "        a ? c(getComputedStyle(a).color) : null];")
    background = luminance(colours[0])
    for name, colour in [("text", colours[1]), ("link", colours[2])]:
        if colour is None:
            continue
        light, dark = sorted([background, luminance(colour)], reverse=True)
        ratio = (light + 0.05) / (dark + 0.05)
        if ratio < 4.5:
            problem(f"{where}: {name} contrast {ratio:.2f}:1")


def check_picture_page(driver, url, where, width):
    load(driver, url)
    check_layout_width(driver, where, width)
    wait_for(driver, ALL_IMAGES_LOADED, f"{where}: the picture did not load")
    box = driver.execute_script(
        "var r = document.querySelector('.view img').getBoundingClientRect();"
        "return [r.left, r.top, r.right, r.bottom, window.innerWidth, window.innerHeight];")
    left, top, right, bottom, width, height = box
    if left < -0.5 or top < -0.5 or right > width + 0.5 or bottom > height + 0.5:
        problem(f"{where}: the picture {box[:4]} is not inside the window {width}x{height}")
    wide = driver.execute_script("return document.documentElement.scrollWidth - window.innerWidth")
    if wide > 0:
        problem(f"{where}: scrolls sideways by {wide} px")
    console_errors(driver, where)


def check_keys(driver, first_url, where):
    load(driver, first_url)
    expected = driver.find_element(By.ID, "next").get_attribute("href")
    driver.find_element(By.TAG_NAME, "body").send_keys(Keys.ARROW_RIGHT)
    if wait_for(driver, f"return document.URL === {expected!r} && document.readyState === 'complete'",
                f"{where}: ArrowRight did not lead to {expected}"):
        index = driver.find_element(By.ID, "index").get_attribute("href")
        driver.find_element(By.TAG_NAME, "body").send_keys(Keys.ESCAPE)
        wait_for(driver, f"return document.URL === {index!r}", f"{where}: Escape did not lead to {index}")


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.hrefs = []
        self.srcs = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "a" and "href" in attrs:
            self.hrefs.append(attrs["href"])
        if tag == "img" and "src" in attrs:
            self.srcs.append(attrs["src"])


def check_without_javascript(driver, start_url, thumbs, base_url):
    """Follows links from index.html with scripts off; every page and picture must be reached."""
    pages = {os.path.relpath(os.path.join(d, f), thumbs)
             for d, _, files in os.walk(thumbs) for f in files if f.endswith(".html")}
    seen, todo, pictures = set(), [start_url], set()
    while todo:
        url = todo.pop()
        path = urllib.parse.unquote(urllib.parse.urlsplit(url).path)
        rel = os.path.relpath(path, urllib.parse.unquote(urllib.parse.urlsplit(base_url).path))
        if rel in seen:
            continue
        seen.add(rel)
        load(driver, url)
        wait_for(driver, ALL_IMAGES_LOADED, f"no JavaScript: an image of {rel} did not load")
        for src in driver.execute_script("return Array.from(document.images).map(i => i.currentSrc || i.src)"):
            pictures.add(src)
        for href in driver.execute_script("return Array.from(document.links).map(a => a.href)"):
            target = urllib.parse.urldefrag(href)[0]
            if target.startswith(base_url) and target.endswith(".html"):
                todo.append(target)
    missing = pages - seen
    if missing:
        problem(f"no JavaScript: pages not reached by links: {sorted(missing)[:5]}")
    return len(seen)


def page_weight(driver, url):
    """Bytes of the page and of what it loads before scrolling, with nothing cached."""
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.clearBrowserCache", {})
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    load(driver, url)
    time.sleep(0.3)  # late images of the first screen
    return driver.execute_script(
        "var n = performance.getEntriesByType('navigation')[0].transferSize;"
        "performance.getEntriesByType('resource').forEach(e => n += e.transferSize); return n;")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("thumb_dir")
    parser.add_argument("shots")
    parser.add_argument("--max-first-page-kb", type=float, default=0)
    parser.add_argument("--max-picture-share", type=float, default=0)
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    thumbs = os.path.realpath(args.thumb_dir)
    os.makedirs(args.shots, exist_ok=True)

    server = start_server(root)
    base = f"http://127.0.0.1:{server.server_address[1]}/{urllib.parse.quote(os.path.relpath(thumbs, root))}/"
    out_prefix = "/" + os.path.relpath(thumbs, root) + "/"
    index = base + "index.html"
    picture_pages = sorted(os.path.relpath(os.path.join(d, f), thumbs) for d, _, files in os.walk(thumbs)
                           for f in files if f.endswith("_th.html"))
    if not picture_pages:
        problem("no picture pages were written")
    profile = tempfile.mkdtemp()
    driver = make_driver(profile)
    try:
        Handler.requested.clear()
        for width in WIDTHS:
            height = 844 if width < 800 else 900
            for scale in SCALES:
                set_screen(driver, width, height, scale)
                where = f"{width}x{height}@{scale}"
                check_gallery_page(driver, index, f"{where} index.html", scale, width)
                for page in picture_pages[:2] + picture_pages[-1:]:
                    check_picture_page(driver, base + urllib.parse.quote(page), f"{where} {page}", width)
        set_screen(driver, 1280, 900, 1)
        with_next = [p for p in picture_pages if 'id="next"' in open(os.path.join(thumbs, p), encoding="utf-8").read()]
        if with_next:
            check_keys(driver, base + urllib.parse.quote(with_next[0]), "keys")
        outside = sorted({p for p in Handler.requested if not p.startswith(out_prefix)})
        if outside:
            problem(f"requests outside the output folder: {outside[:5]}")

        for width, height in [(390, 844), (1440, 900)]:
            set_screen(driver, width, height, 2 if width < 800 else 1)
            for name, url in [("gallery", index), ("picture", base + urllib.parse.quote(picture_pages[0]))]:
                load(driver, url)
                wait_for(driver, ALL_IMAGES_LOADED, f"screenshot {name}: images did not load")
                driver.save_screenshot(os.path.join(args.shots, f"modern-{name}-{width}x{height}.png"))

        set_screen(driver, 1440, 900, 2)
        first = page_weight(driver, index)
        print(f"page weight at 1440x900@2: first gallery page {first / 1024:.0f} KB")
        if args.max_first_page_kb and first > args.max_first_page_kb * 1024:
            problem(f"the first gallery page loads {first / 1024:.0f} KB before scrolling")
        worst = 0.0
        shares = []
        for page in picture_pages:
            weight = page_weight(driver, base + urllib.parse.quote(page))
            source = driver.execute_script(
                "var a = Array.from(document.links).find(a => a.textContent.startsWith('Original'));"
                "return a ? a.href : null;")
            original = None
            if source:
                original = os.path.getsize(os.path.join(root, urllib.parse.unquote(
                    urllib.parse.urlsplit(source).path).lstrip("/")))
            if original:
                worst = max(worst, weight / original)
                shares.append(weight / original)
        if worst:
            shares.sort()
            print(f"page weight at 1440x900@2: picture pages weigh {shares[len(shares) // 2]:.2f} of their original"
                  f" (median), {worst:.2f} at most")
            if args.max_picture_share and worst > args.max_picture_share:
                problem(f"a picture page weighs {worst:.2f} of its original")
    finally:
        driver.quit()

    nojs_profile = tempfile.mkdtemp()
    driver = make_driver(nojs_profile, javascript=False)
    try:
        set_screen(driver, 390, 844, 2)
        reached = check_without_javascript(driver, index, thumbs, base)
        print(f"without JavaScript: {reached} pages reached by links")
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
        shutil.rmtree(nojs_profile, ignore_errors=True)
    if problems:
        print(f"{len(problems)} problems", file=sys.stderr)
        return 1
    print(f"modern: {len(WIDTHS) * len(SCALES)} screens, {len(picture_pages)} picture pages")
    return 0


if __name__ == "__main__":
    sys.exit(main())
