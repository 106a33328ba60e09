#!/usr/bin/env python3
"""Plays the game on a copy of its content with one file damaged, and checks it copes.

    tests/long/mutate_content.py BUILD [--cases N] [--seed S] [--jobs J]

Each case copies content/, damages one of its JSON files (cut short, a few bytes overwritten,
emptied, or parsed and given one to three edits: a key dropped, a value of the wrong kind, an
element dropped from a list) and plays it headless: the bot through the menus to level 1, or the
bot at a random level. A run passes when it plays (exit 0), or when it stops at once with a
content error that says where (exit 2, "content error: FILE..."); it fails on any other exit, a
sanitizer report or a crash. Prints one line per failing case and "cases C failed F"; exits 1
if any failed.
"""
import argparse
import concurrent.futures as cf
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.normpath(os.path.join(HERE, "..", "..", "content"))
BAD = re.compile(r"runtime error|AddressSanitizer|LeakSanitizer|terminate called|Segmentation|Aborted")
ODD = [None, -1, 0, 1e308, "x", [], {}, True, 2**63, "../../etc/passwd"]


def edit(value, rng):
    """One edit somewhere inside a parsed JSON value (in place): at a random key of an object
    or element of a list, drop it, put an odd value there, or go on inside it."""
    if not isinstance(value, (dict, list)) or not value:
        return
    k = rng.choice(sorted(value) if isinstance(value, dict) else range(len(value)))
    r = rng.random()
    if r < 0.25:
        del value[k]
    elif r < 0.5:
        value[k] = rng.choice(ODD)
    else:
        edit(value[k], rng)


def damage(data, rng):
    how = rng.choice(["cut", "bytes", "empty", "edit", "edit", "edit"])
    if how == "cut" and data:
        return how, data[:rng.randrange(len(data))]
    if how == "bytes" and data:
        b = bytearray(data)
        for _ in range(rng.randint(1, 5)):
            b[rng.randrange(len(b))] = rng.randrange(256)
        return how, bytes(b)
    if how == "empty":
        return how, b""
    value = json.loads(data)
    for _ in range(rng.randint(1, 3)):
        edit(value, rng)
    return "edit", json.dumps(value).encode()


def run(game, case, work):
    n, seed = case
    rng = random.Random(seed)
    d = tempfile.mkdtemp(dir=work)
    content = os.path.join(d, "content")
    shutil.copytree(CONTENT, content)
    files = sorted(os.path.relpath(os.path.join(r, f), content)
                   for r, _, fs in os.walk(content) for f in fs if f.endswith(".json"))
    name = rng.choice(files)
    path = os.path.join(content, name)
    how, data = damage(open(path, "rb").read(), rng)
    open(path, "wb").write(data)
    if rng.random() < 0.3:
        where, args = "the menus", ["--autoplay", "--seconds", "90"]
    else:
        level = rng.randint(1, 20)
        where, args = "level %d" % level, ["--autoplay", "--start-level", str(level), "--seconds", "30"]
    p = subprocess.run([game, "--headless", "--content", content, "--data-dir", os.path.join(d, "save"), *args],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace", check=False)
    bad = [line for line in p.stderr.splitlines() if BAD.search(line)]
    said = any("content error: " in line for line in p.stderr.splitlines())
    ok = not bad and (p.returncode == 0 or (p.returncode == 2 and said))
    tail = (bad or p.stderr.strip().splitlines() or [""])[-1][:200]
    shutil.rmtree(d, ignore_errors=True)
    return ok, "case %d: %s %s, %s: exit %d: %s" % (n, name, how, where, p.returncode, tail)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--cases", type=int, default=200)
    ap.add_argument("--seed", type=int, default=20261225)
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    a = ap.parse_args()
    game = os.path.join(os.path.abspath(a.build), "citybus")
    if not os.access(game, os.X_OK):
        sys.exit("mutate_content.py: no game at " + game)
    work = tempfile.mkdtemp(prefix="citybus-mutate-content.")
    cases = [(n, a.seed * 1000 + n) for n in range(a.cases)]
    failed = 0
    with cf.ThreadPoolExecutor(a.jobs) as pool:
        for ok, line in pool.map(lambda c: run(game, c, work), cases):
            if not ok:
                failed += 1
                print("FAILED " + line, flush=True)
    shutil.rmtree(work, ignore_errors=True)
    print("cases %d failed %d" % (len(cases), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
