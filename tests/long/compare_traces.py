#!/usr/bin/env python3
"""Compares traces written by tests/long/traces.sh for two builds, line by line.
  compare_traces.py OLD_DIR NEW_DIR [--ignore-prefix KEY_PREFIX ...]
Key writes whose key starts with an ignored prefix are left out, and counted out of their
frame's commit line, so a build that adds a key of its own can be held against one without it.
Exit 1 when anything else differs (the first differing lines are printed)."""
import argparse
import json
import sys


def load(path, prefixes):
    lines = [json.loads(l) for l in open(path) if l.strip()]
    dropped = {}
    for j in lines:
        if j.get("kind") == "pref" and j.get("key", "").startswith(tuple(prefixes)):
            dropped[j["frame"]] = dropped.get(j["frame"], 0) + 1
    out = []
    for j in lines:
        if j.get("kind") == "pref" and j.get("key", "").startswith(tuple(prefixes)):
            continue
        if j.get("kind") == "commit" and j["frame"] in dropped:
            j = dict(j, writes=j["writes"] - dropped[j["frame"]])
        out.append(json.dumps(j, sort_keys=True))
    return out, sum(dropped.values())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--ignore-prefix", action="append", default=[])
    a = ap.parse_args()
    bad = 0
    for name in ("bus1", "bus4", "menu"):
        old, _ = load("%s/%s.jsonl" % (a.old, name), a.ignore_prefix)
        new, n = load("%s/%s.jsonl" % (a.new, name), a.ignore_prefix)
        if old == new:
            print("%s: %d lines identical (%d ignored writes)" % (name, len(old), n))
            continue
        bad = 1
        i = next((k for k, (x, y) in enumerate(zip(old, new)) if x != y), min(len(old), len(new)))
        print("%s: differs at line %d\n  old: %s\n  new: %s" % (name, i + 1, old[i] if i < len(old) else "-",
                                                           new[i] if i < len(new) else "-"))
    return bad


if __name__ == "__main__":
    sys.exit(main())
