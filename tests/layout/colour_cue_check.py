#!/usr/bin/env python3
"""Never colour alone: screenshots of level 6 (the signals, both stop kinds, the minimap), the
store (a bus the balance buys and one it does not) and the level pages, passed through a
simulation of protanopia, deuteranopia and tritanopia (Machado, Oliveira and Fernandes 2009,
severity 1). Each pair of marks a player must tell apart is measured: the colour distance of
the two marks (CIELAB delta E) after each simulation. A pair closer than the threshold must
have a second cue, a shape or a word the other lacks, both in the layout dump (the sprite or
the text under the cue's element) and in the pixels (the marks' silhouettes differ). Fails
when a pair has neither, or when a mark is not on screen.

usage: colour_cue_check.py CITYBUS [--sizes 1280x720,2400x1080] [--keep DIR] [--threshold 20]

Run under a display (xvfb-run); needs python3-numpy and python3-pil (scripts/setup). Exits 77
(skipped) without them.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import numpy as np
    from PIL import Image
except ImportError as e:  # the check needs them; ctest counts this as skipped
    print("colour_cue_check: skipped, %s (install python3-numpy python3-pil)" % e)
    sys.exit(77)

# Machado et al. 2009, severity 1.0, on linear RGB
MACHADO = {
    "protanopia": [[0.152286, 1.052583, -0.204868], [0.114503, 0.786281, 0.099216], [-0.003882, -0.048116, 1.051998]],
    "deuteranopia": [[0.367322, 0.860646, -0.227968], [0.280085, 0.672501, 0.047413], [-0.011820, 0.042940, 0.968881]],
    "tritanopia": [[1.255528, -0.076749, -0.178779], [-0.078411, 0.930809, 0.147602], [0.004733, 0.691367, 0.303900]],
}

L6 = 6
# Level 6 under the bot: at 26 s the bus heads for the pick-up (red and green signals on the
# map, the pick-up's tag over its marker); at 158.5 s for the drop-off (amber ones too, and
# no signal changing on that frame).
SHOTS = {
    "pick": {"kind": "level", "at": 26},
    "drop": {"kind": "level", "at": 158.5},
    "afford": {"kind": "menu", "at": 3, "seed": {"Score": 1500}, "presses": [(1, "/Menu/Main_panel/play"), (1.5, "/Menu/Store_panel/next_btn")]},
    "short": {"kind": "menu", "at": 3, "seed": {"Score": 1500},
              "presses": [(1, "/Menu/Main_panel/play"), (1.5, "/Menu/Store_panel/next_btn"), (1.8, "/Menu/Store_panel/next_btn")]},
    "levels": {"kind": "menu", "at": 3.5, "seed": {"Score": 1500, "Levels_cmp": 3, "Stars_1": 3, "Stars_2": 1, "Stars_3": 2,
                                                   "StarsRelaxed_3": 3},
               "presses": [(1, "/Menu/Main_panel/play"), (1.5, "/Menu/Store_panel/info/select_btn"), (2, "/Menu/Mod_panel/levels")]},
}

SIG = "/Minimap/disc/signals/"
STOPS = "/Minimap/disc/stops/"
LV = "/Menu/Level_panel/set1/"
PRICE = "/Menu/Store_panel/info/price"


def by_sprite(prefix, sprite):
    """The elements under prefix drawing that sprite (a signal's dots in a phase)."""
    return lambda dump: [e["path"] for e in dump["elements"] if e["path"].startswith(prefix) and e.get("sprite") == sprite]


def at(path):
    return lambda dump: [path] if any(e["path"] == path for e in dump["elements"]) else []


# (what the pair is, (shot, mark, how its colour is read), the same for the other, the cue's
# element relative to each mark ("" the mark itself, "..": its parent)). "ink": the pixels that
# stand out of the rectangle's edge; "face": the rectangle's own colour (a tile).
PAIRS = [
    ("map signal red / green", ("pick", by_sprite(SIG, "square"), "ink"), ("pick", by_sprite(SIG, "circle"), "ink"), ""),
    ("map signal red / amber", ("drop", by_sprite(SIG, "square"), "ink"), ("drop", by_sprite(SIG, "diamond"), "ink"), ""),
    ("map signal amber / green", ("drop", by_sprite(SIG, "diamond"), "ink"), ("drop", by_sprite(SIG, "circle"), "ink"), ""),
    ("map stop pick-up / drop-off", ("pick", at(STOPS + "s0/piece/pick"), "ink"), ("drop", at(STOPS + "s1/piece/drop"), "ink"), ""),
    ("guide pick-up / drop-off", ("pick", at("/HUD/guide/kind/pick"), "ink"), ("drop", at("/HUD/guide/kind/drop"), "ink"), ".."),
    ("world tag pick-up / drop-off", ("pick", at("/HUD/pick_tag/icon"), "ink"), ("drop", at("/HUD/drop_tag/icon"), "ink"), ".."),
    ("store price affordable / not", ("afford", at(PRICE + "/txt"), "ink"), ("short", at(PRICE + "/txt"), "ink"), "../short"),
    ("star earned / not", ("levels", at(LV + "level1/stars/s0"), "ink"), ("levels", at(LV + "level2/stars/s2"), "ink"), ""),
    # the relaxed clock's stars: their own fill, and the clock badge on their tile
    ("star plain / relaxed clock", ("levels", at(LV + "level1/stars/s0"), "ink"), ("levels", at(LV + "level3/stars/s0"), "ink"), ""),
    ("tile plain / relaxed clock", ("levels", at(LV + "level1"), "face"), ("levels", at(LV + "level3"), "face"), "relaxed"),
    ("tile done / next", ("levels", at(LV + "level1"), "face"), ("levels", at(LV + "level4"), "face"), ""),
    ("tile done / locked", ("levels", at(LV + "level2"), "face"), ("levels", at(LV + "lock6"), "face"), ""),
    ("tile next / locked", ("levels", at(LV + "level4"), "face"), ("levels", at(LV + "lock5"), "face"), ""),
]


def run(bin_, args, data, log):
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", ASAN_OPTIONS="detect_leaks=0")
    r = subprocess.run([bin_] + args + ["--data-dir", data], stdout=log, stderr=log, env=env, timeout=300)
    if r.returncode != 0:
        sys.exit("colour_cue_check: %s exited %d" % (" ".join(args), r.returncode))


def take(bin_, name, shot, size, out, log):
    """The screenshot and the layout dump of the same moment."""
    w, h = size
    png, dump = os.path.join(out, "%s-%dx%d.png" % (name, w, h)), os.path.join(out, "%s-%dx%d.json" % (name, w, h))
    data = tempfile.mkdtemp(dir=out)
    script = os.path.join(data, "shot.script")
    lines = []
    if shot["kind"] == "menu":
        seed = os.path.join(data, "seed.script")
        with open(seed, "w") as f:
            for k, v in dict({"rate": 1, "hom": 1}, **shot["seed"]).items():
                f.write("at 0 pref int %s %d\n" % (k, v))
            f.write("at 0.1 quit\n")
        run(bin_, ["--headless", "--scene", "Start", "--script", seed], data, log)
        lines += ["at %s press %s" % p for p in shot["presses"]]
        args = ["--today", "2026-03-02", "--scene", "MainMenu"]
    else:
        args = ["--autoplay", "--start-level", str(L6), "--levels", "%d-%d" % (L6, L6), "--bus", "1"]
    lines.append("at %s dump %s" % (shot["at"], dump))
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    # the frame just after the dump's moment: the dump's layout, drawn
    run(bin_, args + ["--script", script, "--width", str(w), "--height", str(h), "--screenshot", png,
                      "--at", str(shot["at"] + 0.02)], data, log)
    with open(dump) as f:
        return np.asarray(Image.open(png).convert("RGB"), dtype=np.float64) / 255.0, json.load(f)


def to_linear(c):
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def to_srgb(c):
    c = np.clip(c, 0.0, 1.0)
    return np.where(c <= 0.0031308, c * 12.92, 1.055 * c ** (1 / 2.4) - 0.055)


def simulate(rgb, kind):
    return to_srgb(to_linear(rgb) @ np.asarray(MACHADO[kind]).T) if kind else rgb


def lab(rgb):
    m = np.asarray([[0.4124, 0.3576, 0.1805], [0.2126, 0.7152, 0.0722], [0.0193, 0.1192, 0.9505]])
    xyz = (to_linear(rgb) @ m.T) / np.asarray([0.95047, 1.0, 1.08883])
    f = np.where(xyz > 0.008856, np.cbrt(xyz), 7.787 * xyz + 16 / 116)
    return np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]), 200 * (f[..., 1] - f[..., 2])], -1)


def region(img, rect):
    x, y, w, h = rect
    x0, y0 = max(int(round(x)), 0), max(int(round(y)), 0)
    x1, y1 = min(int(round(x + w)), img.shape[1]), min(int(round(y + h)), img.shape[0])
    return img[y0:y1, x0:x1]


def mark(img, rect, how):
    """The mark's colour (sRGB) and its silhouette (a 24x24 mask, for the shape cue)."""
    if how == "face":
        px = region(img, rect)
        return (np.median(px.reshape(-1, 3), axis=0), None) if px.size else (None, None)
    # the background: a thin ring just outside the box (a mark may fill its box, as a square
    # does); the mark: what inside the box stands out of it
    px = region(img, rect)
    x, y, w, h = rect
    m = 3
    outer = region(img, (x - m, y - m, w + 2 * m, h + 2 * m))
    if px.size == 0 or outer.shape[0] < 2 * m + 1 or outer.shape[1] < 2 * m + 1:
        return None, None
    ring = np.concatenate([outer[:m].reshape(-1, 3), outer[-m:].reshape(-1, 3), outer[:, :m].reshape(-1, 3),
                           outer[:, -m:].reshape(-1, 3)])
    bg = np.median(ring, axis=0)
    far = np.linalg.norm(px - bg, axis=-1) > 0.18
    if far.sum() < 4:
        return None, None
    colour = np.median(px[far], axis=0)
    ys, xs = np.nonzero(far)
    crop = far[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
    sil = np.asarray(Image.fromarray((crop * 255).astype(np.uint8)).resize((24, 24), Image.BILINEAR)) > 127
    return colour, sil


def drawn(img, dump, paths, how):
    """The first of the candidate elements whose mark shows (not under another part)."""
    rects = {e["path"]: e["rect"] for e in dump["elements"]}
    for p in paths:
        colour, sil = mark(img, rects[p], how)
        if colour is not None:
            return p, colour, sil
    return None, None, None


def cues(dump, path, rel):
    """The shapes and words under the cue's element (the mark's own value text left out)."""
    base = path
    for part in rel.split("/") if rel else []:
        base = base.rsplit("/", 1)[0] if part == ".." else base + "/" + part
    got = set()
    for e in dump["elements"]:
        if not (e["path"] == base or e["path"].startswith(base + "/")):
            continue
        if "sprite" in e:
            got.add("shape:" + e["sprite"])
        if "text" in e and (e["path"] != path or not rel):  # a price's figure is no cue
            got.add("word:" + e["text"])
    return got


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("citybus")
    ap.add_argument("--sizes", default="1280x720")
    ap.add_argument("--keep", help="keep the screenshots and dumps here")
    ap.add_argument("--threshold", type=float, default=20.0, help="CIELAB delta E a pair needs without a second cue")
    a = ap.parse_args()
    out = a.keep or tempfile.mkdtemp(prefix="colour-cue-")
    os.makedirs(out, exist_ok=True)
    problems = 0
    with open(os.path.join(out, "runs.log"), "w") as log:
        for size in [tuple(int(v) for v in s.split("x")) for s in a.sizes.split(",")]:
            shots = {n: take(a.citybus, n, s, size, out, log) for n, s in SHOTS.items()}
            print("%dx%d  %-30s %8s %8s %8s %8s %6s  second cue" % (size + ("pair", "normal", "protan", "deutan", "tritan", "shape")))
            for name, (s1, f1, how1), (s2, f2, how2), rel in PAIRS:
                (img1, d1), (img2, d2) = shots[s1], shots[s2]
                (p1, c1, m1), (p2, c2, m2) = drawn(img1, d1, f1(d1), how1), drawn(img2, d2, f2(d2), how2)
                if c1 is None or c2 is None:
                    print("  %-36s MISSING: no mark drawn in the %s shot" % (name, s1 if c1 is None else s2))
                    problems += 1
                    continue
                dist = [float(np.linalg.norm(lab(simulate(c1, k)) - lab(simulate(c2, k))))
                        for k in (None, "protanopia", "deuteranopia", "tritanopia")]
                words = cues(d1, p1, rel) ^ cues(d2, p2, rel)
                # the silhouettes must differ too when the cue is a shape alone (a word is read)
                apart = 1.0 if m1 is None or m2 is None else float((m1 != m2).mean())
                seen = any(w.startswith("word:") for w in words) or apart > 0.12
                cue = ", ".join(sorted(words)) if words and seen else ""
                ok = min(dist[1:]) >= a.threshold or cue
                problems += not ok
                print("  %-36s %8.1f %8.1f %8.1f %8.1f %6.2f  %s%s" % (name, *dist, apart, cue or "-", "" if ok else "   FAIL"))
    if problems or a.keep:
        print("colour_cue_check: %d problem(s); shots in %s" % (problems, out))
    else:
        print("colour_cue_check: every pair told apart")
        shutil.rmtree(out, ignore_errors=True)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
