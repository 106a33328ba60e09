#!/usr/bin/env python3
"""The layout check: walks every panel of every scene headless, dumps the layout at nine screen
shapes (4:3 to 21:9, 5:4 and 32:9 beyond them, and a phone's canvas) and fails on an element off the screen, under a showing
banner, with text that does not fit its box, overlapping a sibling it should not, or sticking out of its card; on the
phone's canvas, on a button smaller than a finger or too near the next. The HUD's banners are
walked while they show: the objective at a level start, and the stops' as the bot drives level 6.

    layout_check.py CITYBUS [--ui-scale PERCENT] [WALK ...]      (no walk: all of them)
"""
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

SIZES = [(1024, 768), (1600, 1200), (1280, 720), (1920, 1080), (2400, 1080), (2560, 1080), (1280, 1024), (3840, 1080),
         (2532, 1170)]

# A phone held sideways, 844 x 390 CSS px at 3 device pixels a pixel: what a finger presses there
# is at least 44 x 44 CSS px, and 8 CSS px from the next thing it could press instead.
PHONE, PHONE_DPR = (2532, 1170), 3
TOUCH_MIN, TOUCH_GAP = 44 * PHONE_DPR, 8 * PHONE_DPR

# Siblings meant to lie on one another: (parent path pattern, child a, child b), names as regexes.
OVERLAP_OK = [
    (r".*/set[12]", r"level(\d+)", r"lock(\d+)"),         # a lock covers its level's button
    (r"/Canvas/logo", r"shade", r"title"),                 # the title's drop shadow
    (r".*", r"(Music|sound)_(on|off)", r"(Music|sound)_(on|off)"),
    (r"/Menu/Store_panel/info", r"buy_btn", r"select_btn"),
    (r"/Menu/Store_panel", r"purchase_txt|fail_txt", r".*"),  # a notice over the store for a second
    (r".*", r"ribbon", r".*"),                             # a ribbon sits on its card's top edge
    (r".*", r"frame|shade|backdrop", r".*"),               # backdrops behind their siblings
    (r".*/Setting_panel/card/game/steer/\w+", r"stering_img|btn_img|tilt_img", r".*"),  # the selection frame
    (r".*/buy_btn", r"dim", r".*"),                        # the shade over a bus too dear
    (r".*/set[12]/level\d+", r"next", r".*"),              # the tint of the next level to play
    # a stop's tag rides on its marker out in the world, drawn under the rest of the HUD as
    # the world is: it passes under a banner as the marker itself does
    (r"/HUD", r"(?:pick|drop)_tag", r".*"),
]

# Cards: what a panel's elements sit on. Everything under one keeps inside it, but for what is
# meant to stand out of its edge: (card path pattern, descendant path below it, as regexes).
CARDS = r".*/card|/Menu/Store_panel/info|/HUD/(objective|pick_info|drop_info|guide|camimg|dropimag|parking|waiting)"
OUTSIDE_OK = [
    (r".*", r"ribbon(/.*)?"),               # a ribbon sits on its card's top edge
    (r".*", r".*/caption"),                 # a round button's caption hangs under it
    (r"/Calendar/window/card", r"close(/.*)?"),  # the window's close sits on its corner
]

# Canvases drawn over one another in a level: what each holds must not cover the HUD's parts
# (the hint card, the map and the driving controls against the HUD's top-level elements).
ACROSS = (r"/Hints/card|/Minimap/disc|/drvcanvas1?/controls/[^/]+|/canvas/(?:joystick|hint)",
          r"/HUD/(?!caption$|pick_tag$|drop_tag$|fade$)[^/]+")

SCRIPT_HEAD = "at 0 pref int rate 1\n"


def menu_to_main(hom=1):
    return SCRIPT_HEAD + "at 0 pref int hom %d\n" % hom


def walks():
    """name -> (extra arguments, script). A script's "dump NAME" lines name the panel shown."""
    w = {}
    w["start"] = ([], "at 0 pref int rate 0\nat 1 dump start\nat 6 dump rate_prompt\n")
    w["daily"] = (["--scene", "Daily Rewards Landscape", "--today", "2026-03-02"],
                  SCRIPT_HEAD + "at 1 dump calendar\nat 1.1 press /Calendar/window/card/claim\n"
                  "at 1.5 dump calendar_claimed\nat 1.6 press /Calendar/window/card/next\nat 4 dump controls_choice\n")
    w["menu"] = (["--scene", "MainMenu"], SCRIPT_HEAD + "\n".join([
        "at 3 dump controls",
        "at 3.1 press /Menu/controls_panel/right",
        "at 4 dump main",
        "at 4.1 press /Menu/Main_panel/settings",
        "at 5 dump settings",
        "at 5.1 press /Menu/Setting_panel/card/back",
        "at 5.5 press /Menu/Main_panel/exit",
        "at 6 dump exit_interstitial",
        "at 6.1 press /AdsOverlay/Interstitial/Close",
        "at 6.5 dump exit",
        "at 6.6 press /Menu/Exit_panel/card/no",
        "at 7 press /Menu/Main_panel/play",
        "at 7.5 dump store_free_bus",
        "at 7.6 press /Menu/Store_panel/next_btn",
        "at 8 dump store_unaffordable",
        "at 8.1 press /Menu/Store_panel/info/buy_btn",
        "at 8.3 dump store_not_enough",
        "at 11 press /Menu/Store_panel/reward",  # once a video has loaded
        "at 11.5 dump reward_offer",
        "when shown /Menu/Store_panel/reward_panel after 1 press /Menu/Store_panel/reward_panel/card/watch",
        "when shown /AdsOverlay/Rewarded after 1 dump rewarded_video",
        "when shown /AdsOverlay/Rewarded after 1.1 press /AdsOverlay/Rewarded/Close",
        "at 16 press /Menu/Store_panel/reward_panel/card/no",
        "at 16.2 press /Menu/Store_panel/prev_btn",
        "at 16.5 press /Menu/Store_panel/info/select_btn",
        "at 17 dump mode",
        "at 17.1 press /Menu/Mod_panel/levels",
        "at 17.5 dump levels_page1",
        "at 17.6 press /Menu/Level_panel/prev_btn",
        "at 18 dump levels_page2",
        "at 18.1 press /Menu/Level_panel/nxt_btn",
        "at 18.5 press /Menu/Level_panel/set1/level1",
        "at 18.8 dump loading",
        "at 19.8 dump loading_interstitial",
        "at 20 quit",
    ]) + "\n")
    w["store_affordable"] = (["--scene", "MainMenu"], menu_to_main() + "\n".join([
        "at 0 pref int Score 5000",
        "at 1 press /Menu/Main_panel/play",
        "at 1.5 press /Menu/Store_panel/next_btn",
        "at 2 dump store_affordable",
        "at 2.1 press /Menu/Store_panel/info/buy_btn",
        "at 2.4 dump store_purchased",
        "at 3 quit",
    ]) + "\n")
    # a level page with stars of the relaxed clock (their badge, on a one- and a two-digit
    # level), the plain clock's beside them, and ticks on two-digit levels
    w["levels_relaxed"] = (["--scene", "MainMenu"], menu_to_main() + "\n".join([
        "at 0 pref int Levels_cmp 12",
        "at 0 pref int StarsRelaxed_1 2",
        "at 0 pref int Stars_2 3",
        "at 0 pref int StarsRelaxed_2 1",
        "at 0 pref int StarsRelaxed_10 3",
        "at 0 pref int StarsRelaxed_20 3",
        "at 1 press /Menu/Main_panel/play",
        "at 1.5 press /Menu/Store_panel/info/select_btn",
        "at 2 press /Menu/Mod_panel/levels",
        "at 2.5 dump levels_relaxed1",
        "at 2.6 press /Menu/Level_panel/prev_btn",
        "at 3 dump levels_relaxed2",
        "at 3.1 quit",
    ]) + "\n")
    # the settings' pages, each group of rows behind a page's arrow too (more of them with bigger
    # text), and a control waiting for a key
    sp = "/Menu/Setting_panel/card"
    lines, t = ["at 1 press /Menu/Main_panel/settings"], 1.5
    for page, more in (("game", "game/more"), ("controls_page", "controls_page/rows/more"),
                       ("assists_page", "assists_page/more"), ("access_page", "access_page/more"),
                       ("screen_page", "screen_page/more")):
        lines += ["at %.2f press %s/tabs/%s" % (t, sp, page), "at %.2f dump settings_%s" % (t + 0.1, page)]
        t += 0.2
        for k in range(4 if page == "controls_page" else 1):
            lines += ["at %.2f press %s/%s" % (t, sp, more), "at %.2f dump settings_%s_%d" % (t + 0.1, page, k + 2)]
            t += 0.2
    lines += ["at %.2f press %s/controls_page/rows/r3/c6/key" % (t, sp)]
    lines[-1:-1] = ["at %.2f press %s/tabs/controls_page" % (t - 0.1, sp)]
    lines += ["at %.2f dump settings_controls_waiting" % (t + 0.1), "at %.2f quit" % (t + 0.2)]
    w["settings_pages"] = (["--scene", "MainMenu"], menu_to_main() + "\n".join(lines) + "\n")
    w["captions"] = (["--scene", "GamePlay", "--captions", "on"], SCRIPT_HEAD + "at 0 pref int CarSelection 1\n" + "\n".join([
        "at 0 pref int Levels 6",
        "at 2.5 press /HUD/horn_btn",
        "at 2.6 dump hud_caption",
        "at 2.7 quit",
    ]) + "\n")
    game = SCRIPT_HEAD + "at 0 pref int CarSelection 1\n"
    w["level6"] = (["--scene", "GamePlay"], game + "\n".join([
        "at 0 pref int Levels 6",
        "at 3 dump hud_level6",
        "at 3.1 press /HUD/pause",
        "at 3.6 dump pause_interstitial",
        "at 3.7 press /AdsOverlay/Interstitial/Close",
        "at 4 dump pause",
        "at 4.1 quit",
    ]) + "\n")
    w["level1"] = (["--scene", "GamePlay"], game + "at 0 pref int Levels 1\nat 3 dump hud_level1_on_foot\nat 3.1 quit\n")
    # the objective banner of a long level name pair, while it shows
    w["level12"] = (["--scene", "GamePlay"], game + "at 0 pref int Levels 12\nat 1 dump hud_level12_objective\nat 1.1 quit\n")
    # the HUD's banners at the stops, as the bot drives level 6 (both bus models)
    stops = "\n".join("when shown /HUD/%s after %s dump %s" % (p, t, n) for p, t, n in (
        ("pick_info", 0.5, "pick_info"), ("camimg", 0.5, "boarding"), ("camimg", 5.5, "boarding_call"), ("drop_info", 0.5, "drop_info"),
        ("dropimag", 0.5, "at_drop_off"), ("parking", 0.3, "parking"))) + "\nat 600 quit\n"  # the bot ends it sooner
    for bus in (1, 4):
        # with captions: the conductor's call and the doors' line show over the boarding notes
        w["stops_bus%d" % bus] = (["--autoplay", "--start-level", "6", "--levels", "6-6", "--bus", str(bus), "--captions", "on"],
                                  stops)
    w["complete"] = (["--scene", "GamePlay"], game + "\n".join([
        "at 0 pref int Levels 2",
        "at 2 pref int Comp 1",
        "when shown /HUD/complete/card/next after 0.5 dump complete_interstitial",
        "when shown /HUD/complete/card/next after 0.6 press /AdsOverlay/Interstitial/Close",
        "when shown /HUD/complete/card/next after 1.5 dump complete",
        "when shown /HUD/complete/card/next after 1.6 quit",
    ]) + "\n")
    # the relaxed clock's best time on the card, in its own words
    w["complete_relaxed"] = (["--scene", "GamePlay"], game + "\n".join([
        "at 0 pref int Levels 2",
        "at 0 pref int RelaxedClock 1",
        "at 2 pref int Comp 1",
        "when shown /HUD/complete/card/next after 0.6 press /AdsOverlay/Interstitial/Close",
        "when shown /HUD/complete/card/next after 1.5 dump complete_relaxed",
        "when shown /HUD/complete/card/next after 1.6 quit",
    ]) + "\n")
    w["fail"] = (["--scene", "GamePlay"], game + "\n".join([
        "at 0 pref int Levels 3",
        "when shown /HUD/fail/card/replay after 0.6 press /AdsOverlay/Interstitial/Close",
        "when shown /HUD/fail/card/replay after 1.5 dump fail",
        "when shown /HUD/fail/card/replay after 1.6 quit",
        "at 600 quit",
    ]) + "\n")
    w["free_drive"] = (["--scene", "GamePlay"], game + "\n".join([
        "at 0 pref int OpenMod 1",
        "at 3 dump hud_free_drive",
        "at 3.1 press /HUD/pause",
        "at 3.6 press /AdsOverlay/Interstitial/Close",
        "at 4 dump pause_free_drive",
        "at 4.1 quit",
    ]) + "\n")
    return w


def inter(a, b):
    x0, y0 = max(a[0], b[0]), max(a[1], b[1])
    x1, y1 = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return max(0.0, x1 - x0), max(0.0, y1 - y0)


def overlap_ok(parent, a, b):
    for pp, pa, pb in OVERLAP_OK:
        if not re.fullmatch(pp, parent):
            continue
        ma, mb = re.fullmatch(pa, a), re.fullmatch(pb, b)
        if not (ma and mb):
            ma, mb = re.fullmatch(pa, b), re.fullmatch(pb, a)
        if ma and mb and (not ma.groups() or ma.groups() == mb.groups()):
            return True
    return False


def drawn(e):
    """What an element covers: a label without a backdrop covers its lines, not its box."""
    return e.get("textRect", e["rect"])


def check(dump, panel):
    W, H = dump["width"], dump["height"]
    where = "%dx%d, panel %s" % (W, H, panel)
    els = dump["elements"]
    problems = []
    full = lambda r: r[2] >= W - 1 and r[3] >= H * 0.5  # a backdrop, not a piece of the layout
    banners = [e["rect"] for e in els if re.fullmatch(r"/AdsOverlay/(Sdk)?Banner", e["path"])]
    install = [e["rect"] for e in els if e["path"] == "/AdsOverlay/Banner/install"]
    by_parent = {}
    for e in els:
        x, y, w, h = e["rect"]
        p = e["path"]
        if x < -1 or y < -1 or x + w > W + 1 or y + h > H + 1:
            problems.append("%s: %s off the screen at %s" % (where, p, e["rect"]))
        if not e["fits"]:
            problems.append("%s: %s: text %r does not fit its box %s" % (where, p, e.get("text"), e["rect"]))
        in_overlay = p.startswith("/AdsOverlay/")
        is_banner = re.match(r"/AdsOverlay/(Sdk)?Banner(/|$)", p)
        if not is_banner and not full(e["rect"]):
            for b in banners:
                if not in_overlay or p.endswith("/Close"):
                    ix, iy = inter(e["rect"], b)
                    if ix > 1 and iy > 1:
                        problems.append("%s: %s sits under the banner (%s)" % (where, p, e["rect"]))
        if p.endswith("/Close"):
            for b in install:
                ix, iy = inter(e["rect"], b)
                if ix > 0 and iy > 0:
                    problems.append("%s: %s covers the banner's INSTALL" % (where, p))
        parent, _, name = p.rpartition("/")
        by_parent.setdefault(parent, []).append((name, e))
    by_path = {e["path"]: e for e in els}
    for e in els:
        p = e["path"]
        for c in [q for q in by_path if re.fullmatch(CARDS, q) and p.startswith(q + "/")]:
            below = p[len(c) + 1:]
            if any(re.fullmatch(cp, c) and re.fullmatch(bp, below) for cp, bp in OUTSIDE_OK):
                continue
            cx, cy, cw, ch = by_path[c]["rect"]
            x, y, w, h = drawn(e)
            out = max(cx - x, cy - y, x + w - cx - cw, y + h - cy - ch)
            if out > 1:
                problems.append("%s: %s sticks out of its card %s by %.0f px" % (where, p, c, out))
    if (W, H) == PHONE:
        problems += touch_targets(els, where)
    over = [e for e in els if re.fullmatch(ACROSS[0], e["path"]) and not full(e["rect"])]
    hud = [e for e in els if re.fullmatch(ACROSS[1], e["path"]) and not full(e["rect"])]
    for a in over:
        for b in hud:
            ix, iy = inter(drawn(a), drawn(b))
            if ix > 2 and iy > 2:
                problems.append("%s: %s overlaps %s" % (where, a["path"], b["path"]))
    for parent, kids in by_parent.items():
        for i in range(len(kids)):
            for j in range(i + 1, len(kids)):
                (na, a), (nb, b) = kids[i], kids[j]
                if na == nb or full(a["rect"]) or full(b["rect"]):
                    continue
                ix, iy = inter(drawn(a), drawn(b))
                if ix > 2 and iy > 2 and not overlap_ok(parent, na, nb):
                    problems.append("%s: %s/%s overlaps its sibling %s" % (where, parent, na, nb))
    return problems


def gap(a, b):
    """The distance between two rectangles that do not overlap (0 when they touch or do)."""
    dx = max(b[0] - a[0] - a[2], a[0] - b[0] - b[2], 0.0)
    dy = max(b[1] - a[1] - a[3], a[1] - b[1] - b[3], 0.0)
    return max(dx, dy)


def touch_targets(els, where):
    presses = [e for e in els if e.get("press")]
    problems = []
    for e in presses:
        w, h = e["rect"][2], e["rect"][3]
        if w < TOUCH_MIN - 0.5 or h < TOUCH_MIN - 0.5:
            problems.append("%s: %s takes a press at %.0fx%.0f CSS px (under %d x %d)" % (
                where, e["path"], w / PHONE_DPR, h / PHONE_DPR, TOUCH_MIN // PHONE_DPR, TOUCH_MIN // PHONE_DPR))
    for i in range(len(presses)):
        for j in range(i + 1, len(presses)):
            a, b = presses[i], presses[j]
            if a["path"].split("/")[1] != b["path"].split("/")[1]:
                continue  # another canvas: one covers the other (an ad over the HUD)
            ix, iy = inter(a["rect"], b["rect"])
            if ix > 0 and iy > 0:
                continue  # one in the other (a card that takes a press), or one shown for the other
            d = gap(a["rect"], b["rect"])
            if d < TOUCH_GAP - 0.5:
                problems.append("%s: %s and %s are %.0f CSS px apart (under %d)" % (
                    where, a["path"], b["path"], d / PHONE_DPR, TOUCH_GAP // PHONE_DPR))
    return problems


def run_walk(exe, name, args, script, tmp):
    spath = os.path.join(tmp, name + ".txt")
    dumps = []
    lines = []
    for line in script.splitlines():
        m = re.match(r"(.*\bdump) (\S+)$", line)
        if m:
            f = os.path.join(tmp, "%s-%s.jsonl" % (name, m.group(2)))
            dumps.append((m.group(2), f))
            line = "%s %s" % (m.group(1), f)
        lines.append(line)
    with open(spath, "w") as f:
        f.write("\n".join(lines) + "\n")
    data = os.path.join(tmp, "data-" + name)
    cmd = [exe, "--headless", "--data-dir", data, "--script", spath,
           "--dump-sizes", ",".join("%dx%d" % s for s in SIZES)] + args
    if not any(l.endswith(" quit") for l in lines):
        cmd += ["--seconds", "12"]
    r = subprocess.run(cmd, capture_output=True, text=True, timeout=600)
    problems = []
    if r.returncode != 0:
        problems.append("walk %s: citybus exited with %d: %s" % (name, r.returncode, r.stderr[-2000:]))
    for panel, f in dumps:
        if not os.path.exists(f):
            problems.append("walk %s: panel %s was never reached (no dump)" % (name, panel))
            continue
        with open(f) as fh:
            for line in fh:
                if line.strip():
                    problems += check(json.loads(line), panel)
    return problems, len(dumps)


def main():
    exe = sys.argv[1]
    chosen = sys.argv[2:]
    extra = []
    if chosen[:1] == ["--ui-scale"]:
        extra = chosen[:2]
        chosen = chosen[2:]
    all_walks = {n: (a + extra, sc) for n, (a, sc) in walks().items()}
    problems, panels = [], 0
    with tempfile.TemporaryDirectory(dir=os.environ.get("CB_TEST_TMP")) as tmp:
        names = [n for n in all_walks if not chosen or n in chosen]
        # two walks at a time: each is one single-threaded headless game
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            results = list(pool.map(lambda n: run_walk(exe, n, *all_walks[n], tmp), names))
        for p, n in results:
            problems += p
            panels += n
    for p in problems:
        print(p)
    scale = (" at %s %% text" % extra[1]) if extra else ""
    print("layout check: %d panels at %d sizes%s, %d problems" % (panels, len(SIZES), scale, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
