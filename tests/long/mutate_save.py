#!/usr/bin/env python3
"""Plays the game on save data with one key edited to an odd value, and checks it copes.

    tests/long/mutate_save.py BUILD [--cases N] [--seed S] [--jobs J]

Every key the game keeps (read from src/state/keys.h, plus the daily-reward calendar's own) is
set, one at a time, to values a damaged or hand-edited store can hold: below and above its range,
the ends of an int, a number stored as text, a text, a real. Each edited store is then played
three ways: the bot's run through the menus (start-up scene, calendar, store, level 1, home) and
the game scene at levels 1 and 7. A run passes when it exits 0 and prints no sanitizer report,
content error or crash. With --cases N a random N of the cases are run (the short form).
Prints one line per failing run and "cases C runs R failed F"; exits 1 if any failed.
"""
import argparse
import concurrent.futures as cf
import os
import random
import re
import sqlite3
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
KEYS_H = os.path.join(HERE, "..", "..", "src", "state", "keys.h")
EXTRA_KEYS = ["MY_REWARD_CREDITED", "DailyRewards.claimed", "DailyRewards.lastClaim"]
INT_MAX, INT_MIN = 2**31 - 1, -(2**31)
# (stored type, value): what a damaged store can hold in a slot
VALUES = [("int", -1), ("int", 7), ("int", 21), ("int", INT_MAX), ("int", INT_MIN), ("int", "12abc"),
          ("int", 1.5e300), ("str", "tilt"), ("str", "\u00e9\u0000x"), ("float", -1e30), ("float", float("nan"))]
BAD = re.compile(r"runtime error|AddressSanitizer|LeakSanitizer|content error|terminate called|Segmentation|Aborted")


def keys():
    text = open(KEYS_H).read()
    found = re.findall(r'inline constexpr const char\* \w+ = "([^"]+)"', text)
    return sorted(set(found + EXTRA_KEYS))


def run(game, case, how, work):
    key, (kind, value) = case
    data = tempfile.mkdtemp(dir=work)
    # a store the game made itself, then the one edit
    subprocess.run([game, "--headless", "--frames", "1", "--scene", "MainMenu", "--data-dir", data],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    with db:
        db.execute("INSERT OR REPLACE INTO prefs VALUES (?, ?, ?)", (key, kind, value))
        if how != "menus":
            db.execute("INSERT OR REPLACE INTO prefs VALUES ('Levels', 'int', ?)", (int(how),))
            if key != "CarSelection":
                db.execute("INSERT OR REPLACE INTO prefs VALUES ('CarSelection', 'int', 1)")
    db.close()
    if how == "menus":
        args = ["--autoplay", "--seconds", "240"]
    else:
        args = ["--scene", "GamePlay", "--seconds", "25"]
    p = subprocess.run([game, "--headless", *args, "--data-dir", data], stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True, errors="replace", check=False)
    bad = [line for line in p.stderr.splitlines() if BAD.search(line)]
    ok = p.returncode == 0 and not bad
    detail = "" if ok else "exit %d%s" % (p.returncode, (": " + bad[0][:160]) if bad else "")
    subprocess.run(["rm", "-rf", data], check=False)
    return ok, "%s=%r (%s) %s: %s" % (key, value, kind, "menus" if how == "menus" else "level " + how, detail)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--cases", type=int, default=0)
    ap.add_argument("--seed", type=int, default=20261224)
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    a = ap.parse_args()
    game = os.path.join(os.path.abspath(a.build), "citybus")
    if not os.access(game, os.X_OK):
        sys.exit("mutate_save.py: no game at " + game)
    cases = [(k, v) for k in keys() for v in VALUES]
    if a.cases:
        cases = random.Random(a.seed).sample(cases, min(a.cases, len(cases)))
    work = tempfile.mkdtemp(prefix="citybus-mutate.")
    runs = [(c, how) for c in cases for how in ("menus", "1", "7")]
    failed = 0
    with cf.ThreadPoolExecutor(a.jobs) as pool:
        for ok, line in pool.map(lambda r: run(game, r[0], r[1], work), runs):
            if not ok:
                failed += 1
                print("FAILED " + line, flush=True)
    subprocess.run(["rm", "-rf", work], check=False)
    print("cases %d runs %d failed %d" % (len(cases), len(runs), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
