#!/usr/bin/env python3
"""A shown window resized while the menu's control panel slides in lays out at once at its new
size (the dump after it passes the layout check), and the next start opens at that size.

    window_resize_check.py CITYBUS        (under a display: xvfb-run)
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layout_check  # noqa: E402


def run(exe, data, script, dump, at):
    with open(os.path.join(data, "script.txt"), "w") as f:
        f.write(script)
    cmd = [exe, "--data-dir", data, "--dt", "0.0166667", "--scene", "MainMenu", "--script", os.path.join(data, "script.txt"),
           "--dump-ui", dump, "--at", str(at)]
    r = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
    if r.returncode != 0:
        sys.exit("citybus exited with %d:\n%s" % (r.returncode, r.stderr[-3000:]))
    with open(dump) as f:
        return json.load(f)


def main():
    exe = sys.argv[1]
    problems = []
    with tempfile.TemporaryDirectory(dir=os.environ.get("CB_TEST_TMP")) as tmp:
        # the control panel slides in from the left over the first second or so
        d = run(exe, tmp, "at 0 pref int rate 1\nat 0.4 resize 1600 1200\n", os.path.join(tmp, "a.json"), 2.5)
        if (d["width"], d["height"]) != (1600, 1200):
            problems.append("after the resize the dump is %dx%d, not 1600x1200" % (d["width"], d["height"]))
        if not any(e["path"] == "/Menu/controls_panel/right" for e in d["elements"]):
            problems.append("the control panel is not on the screen after the resize")
        problems += layout_check.check(d, "controls (resized while sliding)")
        saved = os.path.join(tmp, "window.json")
        if not os.path.exists(saved):
            problems.append("no window.json kept in the data folder")
        # the next start opens as the last one was left
        d = run(exe, tmp, "at 0 pref int rate 1\n", os.path.join(tmp, "b.json"), 1.0)
        if (d["width"], d["height"]) != (1600, 1200):
            problems.append("the next start opened at %dx%d, not the kept 1600x1200" % (d["width"], d["height"]))
    for p in problems:
        print(p)
    print("window resize check: %d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
