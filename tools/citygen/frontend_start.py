"""Writes the start-up scene "Start" and the daily-reward scene "Daily Rewards Landscape".

    python3 tools/citygen/frontend_start.py     # regenerate both; the output is deterministic

Buttons a script or the bot can press (`press PATH`):

  Start (the rating prompt slides in at 3 s and has settled by about 4 s):
    /Canvas/Rate_panel/card/rate        RATE NOW: opens the store page, the prompt stays
    /Canvas/Rate_panel/card/no          NO, THANKS: "rate" = 1, on to the daily rewards

  Daily Rewards Landscape:
    /Calendar/window/card/claim         CLAIM today's prize (greyed once claimed)
    /Calendar/window/card/next          CONTINUE: slides in the control-layout choice
    /Calendar/window/card/close         X: closes the calendar, on to "MainMenu"
    /Calendar/window/card/menu          home: closes the calendar, on to "MainMenu"
    /Choice/control_panel/card/layout0  control layout 0 (wheel left), on to "MainMenu"
    /Choice/control_panel/card/layout1  control layout 1 (wheel right), on to "MainMenu"

  Ad cards, in every scene (kept entities, drawn over everything while shown):
    /AdsOverlay/Interstitial/Close      closes the interstitial
    /AdsOverlay/Rewarded/Close          ends the rewarded video (before its end: no reward)
    /AdsOverlay/SdkInterstitial/Close   the ad manager's interstitial
    /AdsOverlay/SdkRewarded/Close       the ad manager's rewarded video
"""
import copy
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
if HERE not in sys.path:
    sys.path.insert(0, HERE)

import buses  # noqa: E402
from hud import BLUE, DIM, GOLD, GREEN, PANEL, WHITE, icon_button, pill_button  # noqa: E402
from materials import all_materials  # noqa: E402
from util import button, ent, fill, image, inst, look_rot, part, text, ui  # noqa: E402

CARD = (0.1, 0.13, 0.22, 0.96)
SOFT = (0.8, 0.85, 0.95, 1)
INK = (0.08, 0.07, 0.03, 1)
START = "/Start"
CONTROLS = "/Controls"
CALENDAR = "/Calendar/window"

# Sunset over the city: a low warm sun and a deep sky.
RENDER = {"sunDirection": [-0.7, 0.32, 0.55], "sunColor": [1.55, 1.05, 0.7],
          "skyZenith": [0.16, 0.22, 0.45], "skyHorizon": [1.0, 0.62, 0.38]}


# ---------------------------------------------------------------- the 3D backdrop

def _meshes_only(e):
    """A copy of a bus part without its behaviour (doors, animators, sounds)."""
    e = copy.deepcopy(e)
    if "components" in e:
        e["components"] = [c for c in e["components"] if c["type"] == "MeshRenderer"]
        if not e["components"]:
            del e["components"]
    e["children"] = [_meshes_only(c) for c in e.get("children", [])]
    if not e["children"]:
        del e["children"]
    e.pop("active", None)
    return e


def show_bus(name, spec, pos, yaw):
    kids = [_meshes_only(k) for k in buses._body(spec, spec is buses.BUS2)]
    # the at-stop hazard lights stay off
    kids = [k for k in kids if k["name"] != "at_stop"]
    return ent(name, pos=pos, rot=[0, yaw, 0], children=kids)


def street(bus_spec, bus_pos, bus_yaw):
    """A city street at dusk: road and pavements, a bus, shelters, lamps, trees and the town."""
    kids = [
        part("ground", "plane", [0, 0, -30], [300, 1, 260], ["grass"], shadow=False),
        part("road", "box", [0, 0.01, 0], [16, 0.02, 240], ["road"], shadow=False),
        part("pave_l", "box", [-11, 0.12, 0], [6, 0.24, 240], ["sidewalk"]),
        part("pave_r", "box", [11, 0.12, 0], [6, 0.24, 240], ["sidewalk"]),
        part("kerb_l", "box", [-8.05, 0.13, 0], [0.2, 0.26, 240], ["kerb"], shadow=False),
        part("kerb_r", "box", [8.05, 0.13, 0], [0.2, 0.26, 240], ["kerb"], shadow=False),
    ]
    for i, z in enumerate(range(-100, 101, 10)):
        kids.append(part("dash%d" % i, "box", [0, 0.025, z], [0.2, 0.01, 4.5], ["paint_white"], shadow=False))
    kids.append(inst("stop_shelter", "shelter", [10.4, 0.24, -4], [0, -90, 0]))
    for i, z in enumerate((-36, -12, 12, 36)):
        kids.append(inst("street_lamp", "lamp_l%d" % i, [-8.9, 0.24, z], [0, -90, 0]))
        kids.append(inst("street_lamp", "lamp_r%d" % i, [8.9, 0.24, z + 12], [0, 90, 0]))
    for i, z in enumerate((-46, -22, 2, 26)):
        kids.append(inst("tree", "tree_l%d" % i, [-12.5, 0.24, z]))
        kids.append(inst("tree", "tree_r%d" % i, [12.8, 0.24, z + 14]))
    town = [("building", -22, -8, "fac_cream"), ("building_tiered", -24, -34, None), ("building", -21, -62, "fac_steel"),
            ("building_pitched", 23, -20, None), ("building", 22, -48, "fac_terracotta"), ("building_tiered", 25, 10, None),
            ("building", -22, 20, "fac_sage"), ("building", 3, -96, "fac_steel"), ("building_tiered", -30, -90, None),
            ("building_pitched", 30, -80, None)]
    for i, (pf, x, z, mat) in enumerate(town):
        set_ = {"body": {"components": {"MeshRenderer": {"materials": [mat, "roof_flat"]}}}} if mat else None
        kids.append(inst(pf, "house%d" % i, [x, 0, z], set_=set_))
    kids.append(show_bus("bus", bus_spec, bus_pos, bus_yaw))
    return ent("street", children=kids)


def camera(eye, target, fov=48):
    return ent("Main Camera", tag="MainCamera", pos=eye, rot=look_rot(eye, target), comps=[{"type": "Camera", "fov": fov}])


def music(name):
    return {"name": name, "components": [
        {"type": "SoundSource", "clip": "menu_music", "loop": True, "music": True, "spatial": False, "volume": 0.6}]}


# ---------------------------------------------------------------- interface pieces

def label(name, t, pos, size, font=36, color=WHITE, align="center", amin=(0.5, 0.5), bold=True):
    return ui(name, amin, amin, pos, size, [text(t, font, color, align, bold)])


def card(name, size, children, pos=(0, 0)):
    return ui(name, (0.5, 0.5), (0.5, 0.5), pos, size, [image("panel", CARD)], children)


def ribbon(t, color, w=820):
    return ui("ribbon", (0.5, 1), (0.5, 1), (0, -10), (w, 130), [image("rounded", color, raycast=False)], [
        fill("title", [text(t, 62, WHITE)])])


def logo():
    """The game's title, top left over the backdrop."""
    return ui("logo", (0, 1), (0, 1), (560, -230), (980, 360), [], [
        ui("shade", (0.5, 1), (0.5, 1), (6, -96), (980, 200), [text("CITY BUS", 170, (0.05, 0.05, 0.1, 0.7))]),
        ui("title", (0.5, 1), (0.5, 1), (0, -90), (980, 200), [text("CITY BUS", 170, GOLD)]),
        ui("ribbon", (0.5, 0), (0.5, 0), (0, 70), (700, 86), [image("pill", (0.85, 0.22, 0.18, 0.95), raycast=False)], [
            ui("icon", (0, 0.5), (0, 0.5), (58, 0), (54, 54), [image("bus", WHITE, raycast=False)]),
            ui("label", (0, 0), (1, 1), (30, 0), (-90, 0), [text("DRIVER SIMULATOR", 46, WHITE)]),
        ]),
    ])


def loading_strip():
    """Bottom of the start-up screen: a spinning wheel and a typed "Loading..."."""
    return ui("loading", (0.5, 0), (0.5, 0), (0, 120), (720, 110), [image("pill", PANEL, raycast=False)], [
        ui("spinner", (0, 0.5), (0, 0.5), (62, 0), (74, 74),
           [image("wheel", GOLD, raycast=False), {"type": "Rotation", "rotate_value": -5}]),
        ui("label", (0, 0), (1, 1), (52, 0), (-144, 0),  # a finger's width clear of the wheel
           [text("Loading the city...", 44, WHITE, "middle left"), {"type": "AutoTypeText", "letterPause": 0.08, "sound": "typing"}]),
    ])


def rate_panel():
    """The rating prompt: held below the screen until the start-up screen slides it in."""
    stars = [ui("star%d" % i, (0.5, 0.5), (0.5, 0.5), (-240 + 120 * i, 70), (100, 100), [image("star", GOLD, raycast=False)])
             for i in range(5)]
    # No backdrop across the screen: where the screen is taller than 16:9 it would show above the
    # bottom edge while the prompt waits below; the card alone stays out of sight.
    return ui("Rate_panel", (0, 0), (1, 1), (0, -1080), (0, 0), [
        {"type": "MovePanelBottomToTop"},
        {"type": "MovePanelRight", "enabled": False},
    ], [
        card("card", (1000, 640), [
            ribbon("ENJOYING CITY BUS?", BLUE, 860),
        ] + stars + [
            label("line1", "Rate us five stars on the store!", (0, -40), (900, 60), 40, WHITE),
            label("line2", "It only takes a moment and keeps new routes coming.", (0, -95), (900, 50), 30, SOFT, bold=False),
            pill_button("rate", (-210, 95), (380, 116), "RATE NOW", "star", GREEN, "Rate", target=START, amin=(0.5, 0)),
            pill_button("no", (210, 95), (380, 116), "NO, THANKS", "close", (0.3, 0.34, 0.45, 1), "No", target=START,
                        amin=(0.5, 0)),
        ], pos=(0, -60)),
    ])


def click():
    """Every button press of the scene clicks (unless the sound effects are off)."""
    return ent("click", comps=[{"type": "SoundSource", "clip": "click", "spatial": False, "playOnShown": False, "volume": 0.7},
                               {"type": "ClickSound"}])


def start_scene():
    eye = [-2.5, 1.5, -17.5]
    return {
        "name": "Start",
        "settings": {"render": RENDER},
        "materials": all_materials(),
        "entities": [
            ent("Start", comps=[{"type": "Loading", "Rate_panel": "/Canvas/Rate_panel", "sound": START + "/music"}],
                children=[music("music")]),
            # The ad manager lives from here to the end of the run.
            ent("AdsManagers", comps=[{"type": "AdsManagers"}]),
            click(),
            camera(eye, [2.2, 2.0, -5.0], 46),
            street(buses.BUS1, [3.8, 0, -3.0], 55),
            {"name": "Canvas", "components": [{"type": "Canvas", "sortOrder": 2}], "children": [
                ui("shade", (0, 0), (1, 0), (0, 160), (0, 320), [image("shadow", (0, 0, 0, 0.35), raycast=False)]),
                logo(),
                loading_strip(),
                rate_panel(),
            ]},
        ],
    }


# ---------------------------------------------------------------- the daily-reward scene

def day_tile(i):
    """Day i + 1: its number, its coins, the "TODAY" badge (glow) and the claimed mark."""
    x = -600 + 200 * i
    big = i == 6
    return ui("day%d" % (i + 1), (0.5, 0.5), (0.5, 0.5), (x, 0), (180, 250), [image("rounded", (0.16, 0.2, 0.32, 0.95), raycast=False)], [
        ui("day", (0.5, 1), (0.5, 1), (0, -40), (170, 50), [text("DAY %d" % (i + 1), 32, WHITE)]),
        ui("icon", (0.5, 0.5), (0.5, 0.5), (0, 0), (96 if big else 80, 96 if big else 80),
           [image("gift" if big else "coin", GOLD, raycast=False)]),
        ui("prize", (0.5, 0), (0.5, 0), (0, 40), (170, 50), [text("0", 38, WHITE)]),
        ui("glow", (0.5, 1), (0.5, 1), (0, 8), (150, 44), [image("pill", GREEN, raycast=False)], [
            fill("label", [text("TODAY", 26, WHITE)])], active=False),
        # on the tile's corner, clear of "DAY n"
        ui("mark", (1, 1), (1, 1), (-6, 6), (52, 52), [image("circle", GREEN, raycast=False)], [
            ui("icon", (0.5, 0.5), (0.5, 0.5), (0, 0), (32, 32), [image("check", WHITE, raycast=False)])], active=False),
    ])


def calendar_canvas():
    """The calendar's canvas; its child 2 ("window") is what the close buttons hide."""
    cal = {"type": "DailyRewardsCalendar", "week": CALENDAR + "/card/week", "claim_button": CALENDAR + "/card/claim",
           "status": CALENDAR + "/card/status", "welcome": "/Calendar/welcome"}
    window = ui("window", (0, 0), (1, 1), (0, 0), (0, 0), [cal], [
        card("card", (1560, 760), [
            ribbon("DAILY REWARDS", GOLD),
            label("sub", "Drive every day: a bigger prize waits at the end of the week!", (0, 230), (1300, 84), 36, SOFT),
            ui("week", (0.5, 0.5), (0.5, 0.5), (0, 20), (1400, 250), [], [day_tile(i) for i in range(7)]),
            label("status", "", (0, -165), (1300, 60), 38, GOLD),
            pill_button("claim", (-202, 95), (380, 124), "CLAIM", "gift", (0.93, 0.6, 0.1, 1), "Claim", target=CALENDAR,
                        amin=(0.5, 0)),
            pill_button("next", (202, 95), (380, 124), "CONTINUE", "next", BLUE, "Control", target=CONTROLS, amin=(0.5, 0)),
            icon_button("menu", (0, 0), (110, 110), (110, 110), "home", "CloseCalendar", color=(0.3, 0.34, 0.45, 1),
                        target=CONTROLS),
            icon_button("close", (1, 1), (-30, -30), (104, 104), "close", "CloseWindow", color=(0.85, 0.25, 0.2, 1),
                        target=CONTROLS),
        ], pos=(0, -50)),
    ])
    return {"name": "Calendar", "components": [{"type": "Canvas", "sortOrder": 2}], "children": [
        fill("dim", [image("", (0.02, 0.03, 0.06, 0.45), raycast=False)]),
        # the calendar says "Welcome, driver!" on a first start
        ui("welcome", (0.5, 1), (0.5, 1), (0, -60), (1000, 70), [text("Welcome back, driver!", 44, WHITE)]),
        window,
    ]}


def layout_option(name, x, mirrored, action, title):
    """A picture of a control layout: the wheel on one side, the pedals on the other."""
    wheel_x, pedal_x = (120, -120) if mirrored else (-120, 120)
    return ui(name, (0.5, 0.5), (0.5, 0.5), (x, -10), (600, 430), [image("rounded", (0.16, 0.2, 0.32, 0.95)), button(CONTROLS, action)], [
        ui("screen", (0.5, 1), (0.5, 1), (0, -150), (520, 240), [image("rounded", (0.05, 0.07, 0.12, 1), raycast=False)], [
            ui("wheel", (0.5, 0.5), (0.5, 0.5), (wheel_x, -20), (140, 140), [image("wheel", WHITE, raycast=False)]),
            ui("brake", (0.5, 0.5), (0.5, 0.5), (pedal_x - 40, -30), (60, 110), [image("pedal", (0.9, 0.3, 0.25, 1), raycast=False)]),
            ui("gas", (0.5, 0.5), (0.5, 0.5), (pedal_x + 40, -20), (60, 130), [image("pedal", GREEN, raycast=False)]),
        ]),
        ui("title", (0.5, 0), (0.5, 0), (0, 110), (560, 60), [text(title, 40, WHITE)]),
        ui("pick", (0.5, 0), (0.5, 0), (0, 45), (300, 70), [image("pill", BLUE, raycast=False)], [
            fill("label", [text("CHOOSE", 34, WHITE)])]),
    ])


def choice_canvas():
    """The control-layout choice, held off the screen to the right until CONTINUE slides it in."""
    return {"name": "Choice", "components": [{"type": "Canvas", "sortOrder": 3}], "children": [
        # No backdrop across the screen (on a screen wider than 2:1 it would show at the right edge
        # while the panel waits): a backdrop card wide enough to hide the calendar instead.
        ui("control_panel", (0, 0), (1, 1), (2160, 0), (0, 0), [
            {"type": "MovePanelLeft"},
            {"type": "MovePanelLeftToRight", "enabled": False},
        ], [
            ui("backdrop", (0.5, 0.5), (0.5, 0.5), (0, -20), (1700, 900), [image("panel", (0.04, 0.05, 0.09, 0.9))]),
            card("card", (1460, 760), [
                ribbon("CHOOSE YOUR CONTROLS", BLUE, 940),
                layout_option("layout0", -350, False, "Left", "WHEEL LEFT"),
                layout_option("layout1", 350, True, "Right", "WHEEL RIGHT"),
                label("hint", "You can change this later in the settings.", (0, -320), (1200, 50), 32, SOFT, bold=False),
            ], pos=(0, -20)),
        ]),
    ]}


def daily_rewards_scene():
    eye = [-6.5, 6.0, 16.0]
    return {
        "name": "Daily Rewards Landscape",
        "settings": {"render": RENDER},
        "materials": all_materials(),
        "entities": [
            ent("Controls", comps=[{"type": "Controls", "control_panel": "/Choice/control_panel", "daily_reward": CALENDAR,
                                    "calendar_canvas": "/Calendar"}]),
            music("Audio"),
            click(),
            camera(eye, [4.0, 1.5, -6.0], 50),
            street(buses.BUS2, [4.2, 0, -6.0], 160),
            calendar_canvas(),
            choice_canvas(),
        ],
    }


# ---------------------------------------------------------------- output

def _write(path, data):
    with open(path, "w") as f:
        f.write(json.dumps(data, indent=1, separators=(",", ": ")) + "\n")


def write_startup_scenes(content_dir):
    scenes = os.path.join(content_dir, "scenes")
    os.makedirs(scenes, exist_ok=True)
    _write(os.path.join(scenes, "Start.json"), start_scene())
    _write(os.path.join(scenes, "Daily Rewards Landscape.json"), daily_rewards_scene())


if __name__ == "__main__":
    write_startup_scenes(os.path.normpath(os.path.join(HERE, "..", "..", "content")))
