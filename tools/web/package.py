#!/usr/bin/env python3
"""Makes the browser build's site (scripts/web): BUILD_WEB/site/ holds what a static host serves.

The program's three files get their content's hash in their names (citybus.<hash>.wasm), so a
host may keep them for a year and an update is fetched once; the page and the service worker
are told those names. The page's own texts are filled in from the catalogs in po/ (only its
`T('...')` texts, each language's translated ones). Every text and program file is precompressed beside itself (.gz, and .br
when Debian's brotli is installed), again only when it changed.

    package.py BUILD_WEB
"""
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COMPRESSED = (".js", ".wasm", ".data", ".html", ".webmanifest", ".svg")
PROGRAM = ("citybus.js", "citybus.wasm", "citybus.data")


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()[:12]


def fill(text, build):
    # the page's and the worker's `/*BUILD*/{...}` up to the end of its line
    out, n = re.subn(r"/\*BUILD\*/\{[^\n]*\};", lambda _: "/*BUILD*/" + json.dumps(build) + ";", text)
    if n != 1:
        raise SystemExit("package: no /*BUILD*/ line to fill in")
    return out


def po_entries(path):
    # msgid -> msgstr of a PO file's translated, current, unambiguous entries
    entries, msg, key, fuzzy = {}, {}, None, False

    def done():
        if msg.get("msgid") and msg.get("msgstr") and not fuzzy and "msgctxt" not in msg:
            entries[msg["msgid"]] = msg["msgstr"]

    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line:
                done()
                msg, key, fuzzy = {}, None, False
            elif line.startswith("#,"):
                fuzzy = fuzzy or "fuzzy" in line
            elif line.startswith("#"):
                continue
            elif line.startswith('"') and key:
                msg[key] += json.loads(line)
            else:
                key, _, value = line.partition(" ")
                msg[key] = json.loads(value) if value.startswith('"') else ""
    done()
    return entries


def page_strings(page):
    # {code: {English: translation}} for the page's T('...') texts
    texts = {re.sub(r"\\(.)", r"\1", t) for t in re.findall(r"\bT\('((?:[^'\\]|\\.)*)'\)", page)}
    with open(os.path.join(ROOT, "po/LINGUAS"), encoding="utf-8") as f:
        codes = [c for line in f for c in line.split("#")[0].split()]
    table = {}
    for code in codes:
        entries = po_entries(os.path.join(ROOT, f"po/{code}.po"))
        table[code] = {t: entries[t] for t in sorted(texts) if t in entries}
    return table


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)


def compress(path):
    stale = lambda out: not os.path.exists(out) or os.path.getmtime(out) < os.path.getmtime(path)
    if stale(path + ".gz"):
        with open(path, "rb") as f, open(path + ".gz.tmp", "wb") as out:
            with gzip.GzipFile(fileobj=out, mode="wb", compresslevel=9, mtime=0, filename="") as z:
                shutil.copyfileobj(f, z)
        os.replace(path + ".gz.tmp", path + ".gz")
    if shutil.which("brotli") and stale(path + ".br"):
        subprocess.run(["brotli", "-q", "11", "-f", "-o", path + ".br.tmp", path], check=True)
        os.replace(path + ".br.tmp", path + ".br")


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    build_dir = os.path.abspath(sys.argv[1])
    site = os.path.join(build_dir, "site")
    os.makedirs(os.path.join(site, "icons"), exist_ok=True)
    names = {}
    for name in PROGRAM:
        stem, ext = os.path.splitext(name)
        hashed = f"{stem}.{digest(os.path.join(build_dir, name))}{ext}"
        names[ext[1:]] = hashed
        if not os.path.exists(os.path.join(site, hashed)):
            shutil.copyfile(os.path.join(build_dir, name), os.path.join(site, hashed) + ".tmp")
            os.replace(os.path.join(site, hashed) + ".tmp", os.path.join(site, hashed))

    icons = os.path.join(build_dir, "icons")
    if not os.path.exists(os.path.join(icons, "citybus.svg")):
        subprocess.run([sys.executable, os.path.join(ROOT, "packaging/make_icons.py"), icons, "192", "512"], check=True)
    for size in (192, 512):
        shutil.copy2(os.path.join(icons, f"{size}x{size}/citybus.png"), os.path.join(site, f"icons/citybus-{size}.png"))
    shutil.copy2(os.path.join(icons, "citybus.svg"), os.path.join(site, "icons/citybus.svg"))
    with open(os.path.join(ROOT, "web/manifest.webmanifest"), "rb") as f:
        write_if_changed(os.path.join(site, "manifest.webmanifest"), f.read())

    with open(os.path.join(ROOT, "web/index.html"), encoding="utf-8") as f:
        page = f.read()
    strings = json.dumps(page_strings(page), ensure_ascii=False, sort_keys=True)
    page, n = re.subn(r"/\*STRINGS\*/\{\};", lambda _: "/*STRINGS*/" + strings + ";", page)
    if n != 1:
        raise SystemExit("package: no /*STRINGS*/ line to fill in")
    page_build = {"js": names["js"], "wasm": names["wasm"], "data": names["data"]}
    page_build["version"] = hashlib.sha256(json.dumps(page_build).encode() + page.encode()).hexdigest()[:12]
    page = fill(page, page_build)
    write_if_changed(os.path.join(site, "index.html"), page.encode())
    files = sorted(names.values()) + ["manifest.webmanifest", "icons/citybus-192.png", "icons/citybus-512.png",
                                      "icons/citybus.svg"]
    with open(os.path.join(ROOT, "web/sw.js"), encoding="utf-8") as f:
        worker = fill(f.read(), {"version": page_build["version"], "files": files})
    write_if_changed(os.path.join(site, "sw.js"), worker.encode())

    # what an earlier build left: its hashed files and their compressed copies
    keep = set(files) | {"index.html", "sw.js"}
    for name in os.listdir(site):
        base = re.sub(r"\.(gz|br)$", "", name)
        if os.path.isfile(os.path.join(site, name)) and base not in keep:
            os.remove(os.path.join(site, name))
    for name in sorted(keep):
        if name.endswith(COMPRESSED):
            compress(os.path.join(site, name))
    total = sum(os.path.getsize(os.path.join(site, n)) for n in files)
    print(f"package: {site}: {len(files)} files, {total} bytes (version {page_build['version']})")


if __name__ == "__main__":
    main()
