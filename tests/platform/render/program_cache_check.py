#!/usr/bin/env python3
"""Built shader programs kept on disk: a second start loads them and draws the same picture;
damaged or foreign cache files are dropped, rebuilt and stored again, and the picture stays."""
import os, re, shutil, subprocess, sys, tempfile

smoke = sys.argv[1]
tmp = tempfile.mkdtemp()
cache = os.path.join(tmp, "cache")

def run(tag):
    png = os.path.join(tmp, tag + ".png")
    out = subprocess.run([smoke, "--cache", cache, "--out", png, "--frames", "2"], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit("%s: render_smoke failed (%d):\n%s%s" % (tag, out.returncode, out.stdout, out.stderr))
    m = re.search(r"program cache: (\d+) loaded, (\d+) stored, (\d+) rejected", out.stdout)
    if not m:
        sys.exit("%s: no cache line in:\n%s" % (tag, out.stdout))
    return [int(x) for x in m.groups()], open(png, "rb").read()

def files():
    d = os.path.join(cache, "programs")
    return sorted(os.path.join(d, f) for f in os.listdir(d)) if os.path.isdir(d) else []

(loaded, stored, rejected), cold = run("cold")
if stored == 0:
    print("program cache: the driver hands out no program binaries; nothing to check")
    sys.exit(0)
assert loaded == 0 and rejected == 0, (loaded, stored, rejected)
assert len(files()) == stored, (files(), stored)

(loaded, stored2, rejected), warm = run("warm")
assert (loaded, stored2, rejected) == (stored, 0, 0), (loaded, stored2, rejected)
assert warm == cold, "a start from the cache draws a different picture"

# every way a file can go bad: flipped bytes, cut short, emptied, another program's file
bad = files()
for i, f in enumerate(bad):
    data = bytearray(open(f, "rb").read())
    kind = i % 4
    if kind == 0:
        for k in range(len(data) // 2, min(len(data), len(data) // 2 + 64)):
            data[k] ^= 0x5A
    elif kind == 1:
        data = data[: len(data) // 3]
    elif kind == 2:
        data = bytearray()
    else:
        data = bytearray(open(bad[(i + 1) % len(bad)], "rb").read()) if len(bad) > 1 else data[:10]
    open(f, "wb").write(bytes(data))
(loaded, stored3, rejected), again = run("damaged")
assert rejected == len(bad) and stored3 == len(bad) and loaded == 0, (loaded, stored3, rejected)
assert again == cold, "a start from a damaged cache draws a different picture"
(loaded, stored4, rejected), _ = run("rebuilt")
assert (loaded, stored4, rejected) == (stored, 0, 0), (loaded, stored4, rejected)
shutil.rmtree(tmp)
print("program cache: %d programs stored, loaded, and rebuilt from damaged files" % stored)
