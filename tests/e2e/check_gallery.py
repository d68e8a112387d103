#!/usr/bin/python3
"""Opens a generated gallery in headless Chromium, from disk and from a local web server, and checks
that every picture loads, every link leads to an existing file, a JavaScript thumbnail opens its
picture page and no script that a file name could smuggle in runs.

usage: check_gallery.py ROOT THUMB_DIR [--caption TEXT]... [--no-javascript]
ROOT is served over HTTP; THUMB_DIR (inside ROOT) holds the pages."""

import argparse
import functools
import http.server
import os
import re
import shutil
import sys
import tempfile
import threading
import time
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

problems = []


def problem(text):
    problems.append(text)
    print("FAIL:", text, file=sys.stderr)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def start_server(root):
    handler = functools.partial(QuietHandler, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def make_driver(profile):
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to start as root otherwise
    service = Service(shutil.which("chromedriver"))
    return webdriver.Chrome(service=service, options=options)


def local_file(url, base_url, root):
    """The file a page's URL names, or None when it is outside the served tree."""
    parsed = urllib.parse.urlsplit(url)
    if parsed.scheme == "file":
        return urllib.parse.unquote(parsed.path)
    if url.startswith(base_url):
        return os.path.join(root, urllib.parse.unquote(parsed.path).lstrip("/"))
    return None


def wait_loaded(driver):
    for _ in range(100):
        if driver.execute_script("return document.readyState") == "complete":
            return
        time.sleep(0.05)


def check_document(driver, where, base_url, root):
    """Checks the images and links of the current document (a page or a frame)."""
    images = driver.execute_script(
        "return Array.from(document.images).map(i => [i.src, i.complete && i.naturalWidth > 0]);")
    for src, ok in images:
        if not ok:
            problem(f"{where}: image {src} did not load")
    # Galleries of hostile file names set this from a script that a name smuggled in.
    ran = driver.execute_script("return window.__injected || null;")
    if ran is not None:
        problem(f"{where}: a script from a file name ran ({ran})")
    links = driver.execute_script("return Array.from(document.links).map(a => a.getAttribute('href'));")
    page_url = driver.execute_script("return document.URL;")
    for href in links:
        match = re.match(r"Javascript:OpenWindow\('([^']*)', (\d+), (\d+)\)", href, re.I)
        # The browser percent-decodes a javascript: link once before it runs it.
        target = urllib.parse.unquote(match.group(1)) if match else href
        if re.match(r"^[a-z]+://", target, re.I) and not target.startswith(base_url):
            continue  # a page outside the gallery
        path = local_file(urllib.parse.urljoin(page_url, target), base_url, root)
        if path is None or not os.path.isfile(path):
            problem(f"{where}: link {href} leads to no file ({path})")
    return len(images), len(links)


def check_page(driver, url, where, base_url, root):
    driver.get(url)
    wait_loaded(driver)
    frames = driver.find_elements(By.TAG_NAME, "frame")
    if not frames:
        return check_document(driver, where, base_url, root)
    counts = [0, 0]
    for index in range(len(frames)):
        driver.switch_to.default_content()
        driver.switch_to.frame(driver.find_elements(By.TAG_NAME, "frame")[index])
        wait_loaded(driver)
        name = driver.execute_script("return window.name") or "title"
        images, links = check_document(driver, f"{where} frame {name}", base_url, root)
        counts[0] += images
        counts[1] += links
    driver.switch_to.default_content()
    return tuple(counts)


def check_javascript_click(driver, url, where):
    driver.get(url)
    wait_loaded(driver)
    links = driver.find_elements(By.CSS_SELECTOR, "a[href^='Javascript:OpenWindow']")
    if not links:
        problem(f"{where}: no JavaScript thumbnail to click")
        return
    first = links[0]
    expected = urllib.parse.unquote(
        re.match(r"Javascript:OpenWindow\('([^']*)'", first.get_dom_attribute("href")).group(1))
    before = set(driver.window_handles)
    first.find_element(By.TAG_NAME, "img").click()
    for _ in range(100):
        opened = set(driver.window_handles) - before
        if opened:
            break
        time.sleep(0.05)
    else:
        problem(f"{where}: clicking the thumbnail opened no window")
        return
    main = driver.current_window_handle
    driver.switch_to.window(opened.pop())
    wait_loaded(driver)
    got = urllib.parse.unquote(driver.current_url)
    if not got.endswith(urllib.parse.unquote(expected).replace(" ", "%20")) and \
            not got.endswith(urllib.parse.unquote(expected)):
        problem(f"{where}: the window shows {got}, not the picture page {expected}")
    loaded = driver.execute_script("return document.images.length == 1 && document.images[0].naturalWidth > 0")
    if not loaded:
        problem(f"{where}: the picture in the window did not load")
    driver.close()
    driver.switch_to.window(main)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("thumb_dir")
    parser.add_argument("--caption", action="append", default=[])
    parser.add_argument("--no-javascript", action="store_true", help="the gallery has no script windows")
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    thumbs = os.path.realpath(args.thumb_dir)

    pages = sorted(os.path.relpath(os.path.join(d, f), thumbs)
                   for d, _, files in os.walk(thumbs) for f in files if f.endswith(".html"))
    if not pages:
        problem("no pages were written")
    server = start_server(root)
    http_base = f"http://127.0.0.1:{server.server_address[1]}/"
    profile = tempfile.mkdtemp()
    driver = make_driver(profile)
    try:
        for base_name, base_url, page_base in [
                ("disk", "file://", "file://" + urllib.parse.quote(thumbs) + "/"),
                ("http", http_base, http_base + urllib.parse.quote(os.path.relpath(thumbs, root)) + "/")]:
            total_images = 0
            texts = ""
            for page in pages:
                url = page_base + urllib.parse.quote(page)
                images, _ = check_page(driver, url, f"{base_name} {page}", base_url, root)
                total_images += images
                if page.startswith("gallery"):
                    texts += driver.execute_script("return document.body ? document.body.innerText : ''")
            for caption in args.caption:
                if caption not in texts:
                    problem(f"{base_name}: the caption {caption!r} is not shown as typed")
            unframed = [p for p in pages if re.match(r"gallery(_page\d+)?\.html$", p)]
            for page in [] if args.no_javascript else unframed:
                check_javascript_click(driver, page_base + urllib.parse.quote(page), f"{base_name} {page}")
            print(f"{base_name}: {len(pages)} pages, {total_images} images checked")
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    if problems:
        print(f"{len(problems)} problems", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
