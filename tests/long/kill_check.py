#!/usr/bin/env python3
"""Checks a save-data store after the game was killed.

  kill_check.py DB TRACE BEFORE AFTER

DB must open and pass PRAGMA integrity_check. Every write in TRACE above its last "commit" line
must be on disk (the value of the last such write of each slot); a slot written after that line
may hold any value written since (the kill may have come between a commit and its trace line).
Slots this run never wrote must still hold what BEFORE (a JSON snapshot from the previous check,
or a missing file) says. AFTER receives the snapshot of DB for the next run. Exit 1 on a fault.
"""
import json
import os
import sqlite3
import struct
import sys


def f32(v):
    return struct.unpack("<f", struct.pack("<f", float(v)))[0]


def norm(typ, v):
    if typ == "float":
        return f32(v)
    if typ == "int":
        return int(v)
    return v


def main():
    db, trace, before_path, after_path = sys.argv[1:5]
    before = {}
    if os.path.exists(before_path):
        with open(before_path) as f:
            before = {tuple(k.split("\x1f")): v for k, v in json.load(f).items()}

    committed = dict(before)
    since = {}   # slot -> values written after the last commit line
    written = set()
    lines = 0
    if os.path.exists(trace):
        with open(trace, encoding="utf-8", errors="replace") as f:
            raw = f.read().split("\n")
        for i, line in enumerate(raw):
            if not line:
                continue
            try:
                j = json.loads(line)
            except ValueError:
                if i >= len(raw) - 2:  # the kill cut the last line short
                    break
                print(f"kill_check: {trace}:{i + 1}: not JSON: {line[:80]}")
                return 1
            lines += 1
            if j.get("kind") == "pref":
                slot = (j["key"], j["type"])
                since.setdefault(slot, []).append(norm(j["type"], j["value"]))
                written.add(slot)
            elif j.get("kind") == "commit":
                for slot, vals in since.items():
                    committed[slot] = vals[-1]
                since = {}

    if not os.path.exists(db):
        # Killed before the store was made: only a run that committed nothing may leave none.
        if committed:
            print(f"kill_check: {db} is missing but {len(committed)} slots were committed")
            return 1
        with open(after_path, "w") as f:
            json.dump({}, f)
        return 0
    con = sqlite3.connect(db)
    try:
        ok = con.execute("PRAGMA integrity_check").fetchall()
        if ok != [("ok",)]:
            print(f"kill_check: {db}: integrity_check: {ok[:3]}")
            return 1
        disk = {}
        for key, typ, value in con.execute("SELECT key, type, value FROM prefs"):
            if isinstance(key, bytes):
                key = key.decode("utf-8", "replace")
            if isinstance(value, bytes):
                value = value.decode("utf-8", "replace")
            disk[(key, typ)] = norm(typ, value) if typ in ("int", "float", "string") else value
    finally:
        con.close()

    bad = []
    for slot, want in committed.items():
        allowed = [want] + since.get(slot, [])
        got = disk.get(slot, None)
        if got not in allowed:
            bad.append(f"{slot[0]} ({slot[1]}): on disk {got!r}, committed {want!r}")
    if bad:
        print(f"kill_check: {len(bad)} committed writes lost or wrong (trace {trace}):")
        for b in bad[:10]:
            print("  " + b)
        return 1
    with open(after_path, "w") as f:
        json.dump({"\x1f".join(k): v for k, v in disk.items()}, f)
    return 0


if __name__ == "__main__":
    sys.exit(main())
