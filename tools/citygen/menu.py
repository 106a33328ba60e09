"""The main-menu scene "MainMenu": a bus station in the evening sun behind the menu's panels,
the store's turntable with the six buses, and every panel of the menu.

Paths the code and the bot rely on: /MainMenu (MainMenu), /Menu/<panel> for the panels,
/Menu/Store_panel (Store), /Menu/Level_panel (Levels) with pages set1 and set2 whose children
10-19 are the lock covers, /Audio (the one "Audio" entity, the menu music).
"""
import copy

import buses
from hud import GOLD, GREEN, RED, BLUE, WHITE, PANEL, DIM, MINT, grows, icon_button, pill_button, notice
from materials import all_materials
from util import TOUCH, TOUCH_GAP, button, ent, fill, image, inst, look_rot, part, text, ui

MM = "/MainMenu"
M = "/Menu"
STORE = M + "/Store_panel"
LEVELS = M + "/Level_panel"
CARD = (0.1, 0.13, 0.22, 0.96)
SOFT = (0.8, 0.85, 0.95, 1)
ORANGE = (0.95, 0.55, 0.1, 1)

# The six buses of the store: body, paint, door slot 2 (None: the body's own), name, figures.
BUSES = [
    (buses.BUS1, None, None, "CITY RUNNER", "Yellow line", (62, 12000, 38)),
    (buses.BUS1, "bus1_m_b", "bus1_m_d1", "GREEN LINE", "Park & ride", (64, 11800, 38)),
    (buses.BUS1, "bus1_m_b1new", "bus1_m_d1new", "RED EXPRESS", "Express", (68, 11600, 36)),
    (buses.BUS2, None, None, "COACH CLASSIC", "Intercity", (58, 13500, 52)),
    (buses.BUS2, "bus2_m_b", "bus2_m_b", "BLUE COACH", "Airport", (61, 13300, 52)),
    (buses.BUS2, "bus2_m_bnew", "bus2_m_bnew", "NIGHT COACH", "Night line", (66, 13100, 50)),
]


# ---------------------------------------------------------------- 3D: station and turntable

def _meshes_only(e):
    """A bus body for show: its meshes, none of the game scene's behaviour."""
    e = copy.deepcopy(e)
    comps = [c for c in e.get("components", []) if c["type"] == "MeshRenderer"]
    if comps:
        e["components"] = comps
    else:
        e.pop("components", None)
    if "children" in e:
        e["children"] = [_meshes_only(c) for c in e["children"]]
    e.pop("tag", None)
    e.pop("layer", None)
    return e


def _repaint(e, spec, paint, door):
    if not paint:
        return
    for c in e.get("components", []):
        if c["type"] != "MeshRenderer":
            continue
        mats = c["materials"]
        if e["name"] in ("body", "door2"):
            mats[0] = paint
        elif e["name"] == "door1":
            if spec is buses.BUS1:
                mats[0] = paint
            mats[2] = door
    for ch in e.get("children", []):
        _repaint(ch, spec, paint, door)


def show_bus(n):
    spec, paint, door = BUSES[n - 1][:3]
    kids = [_meshes_only(k) for k in buses._body(spec, spec is buses.BUS2)]
    for k in kids:
        _repaint(k, spec, paint, door)
    return ent("car%d" % n, active=(n == 1), children=kids)


def turntable():
    """The buses stand on a disc that turns (Rotation spins about the entity's own z axis, so the
    disc's frame is tipped up and the buses tipped back)."""
    return ent("turntable", pos=[0, 0.12, 0], rot=[-90, 0, 0], comps=[{"type": "Rotation", "rotate_value": 0.35}], children=[
        ent("upright", rot=[90, 0, 0], children=[
            part("disc", "cylinder", [0, -0.06, 0], [15, 0.12, 15], ["chrome", "depot_floor"]),
            part("rim", "cylinder", [0, -0.1, 0], [15.6, 0.1, 15.6], ["hazard"], shadow=False),
        ] + [show_bus(n) for n in range(1, 7)]),
    ])


def station():
    """The bus station behind the menu: forecourt, platforms with shelters, lamps, trees, and the
    town beyond."""
    kids = [
        part("ground", "plane", [0, 0, -20], [260, 1, 200], ["grass"], shadow=False),
        part("forecourt", "box", [0, 0.01, -4], [70, 0.02, 34], ["depot_floor"], shadow=False),
        part("road", "box", [0, 0.015, 22], [200, 0.02, 14], ["road"], shadow=False, rot=[0, 90, 0]),
        part("platform", "box", [0, 0.15, -16], [64, 0.3, 6], ["sidewalk"]),
        part("platform_edge", "box", [0, 0.31, -13.1], [64, 0.02, 0.25], ["paint_yellow"], shadow=False),
        part("canopy", "box", [0, 4.6, -16.5], [60, 0.25, 7.5], ["pole"]),
        part("canopy_sign", "box", [0, 5.2, -12.8], [14, 1.1, 0.2], ["sign_blue"], shadow=False),
    ]
    for i, x in enumerate(range(-28, 29, 8)):
        kids.append(part("column%d" % i, "cylinder", [x, 2.4, -19.5], [0.35, 4.5, 0.35], ["chrome"]))
    for i, x in enumerate((-20, 0, 20)):
        kids.append(inst("stop_shelter", "shelter%d" % i, [x - 4.4, 0.3, -13.5], [0, 0, 0]))
    for i, x in enumerate((-34, -12, 12, 34)):
        kids.append(inst("street_lamp", "lamp%d" % i, [x, 0, -9.5], [0, 90, 0]))
    for i, (x, z) in enumerate(((-40, -8), (40, -6), (-46, 6), (46, 8), (-30, -26), (30, -27))):
        kids.append(inst("tree", "tree%d" % i, [x, 0, z]))
    town = [("building", -48, -50, "fac_cream"), ("building_tiered", -22, -56, None), ("building", 4, -58, "fac_steel"),
            ("building_pitched", 26, -46, None), ("building", 50, -54, "fac_terracotta"),
            ("building_tiered", 74, -40, None), ("building", -74, -36, "fac_sage")]
    for i, (pf, x, z, mat) in enumerate(town):
        set_ = {"body": {"components": {"MeshRenderer": {"materials": [mat, "roof_flat"]}}}} if mat else None
        kids.append(inst(pf, "house%d" % i, [x, 0, z], set_=set_))
    return ent("station", active=False, children=kids)


# ---------------------------------------------------------------- interface pieces

def card(name, size, pos=(0, 0), children=None, color=CARD, amin=(0.5, 0.5), active=None):
    return ui(name, amin, amin, pos, size, [image("panel", color)], children, active=active)


def grows_card(*a, **k):
    return grows(card(*a, **k))


def title(t, y=-10, color=GOLD, w=760):
    return ui("ribbon", (0.5, 1), (0.5, 1), (0, y), (w, 120), [image("rounded", color, raycast=False)], [
        fill("title", [text(t, 60, WHITE)])])


def label(name, t, pos, size, font=36, color=WHITE, align="center", amin=(0.5, 0.5), bold=True):
    return ui(name, amin, amin, pos, size, [text(t, font, color, align, bold)])


def screen(name, children, active=False, dim=True, comps=None):
    return ui(name, (0, 0), (1, 1), (0, 0), (0, 0), ([image("", DIM)] if dim else []) + (comps or []), children, active=active)


def coin_pill(name, value_name, pos, amin=(1, 1)):
    return ui(name, amin, amin, pos, (330, 96), [image("pill", PANEL, raycast=False)], [
        ui("icon", (0, 0.5), (0, 0.5), (52, 0), (60, 60), [image("coin", GOLD, raycast=False)]),
        ui(value_name, (0, 0), (1, 1), (20, 0), (-120, 0), [text("0", 48, GOLD, "middle right")]),
    ])


def mm_pill(name, pos, size, t, sprite, color, action, target=MM, amin=(0.5, 0.5), active=None, font=40, arg=None):
    e = pill_button(name, pos, size, t, sprite, color, action, target=target, amin=amin, active=active, font=font)
    if arg is not None:
        e["components"][2]["arg"] = arg
    return e


# ---------------------------------------------------------------- panels

def controls_panel():
    """The control-layout choice; slides in from the left when the menu starts."""
    def choice(name, x, action, t, sub, sprite):
        return ui(name, (0.5, 0.5), (0.5, 0.5), (x, -40), (560, 520), [image("panel", CARD), button(MM, action)], [
            ui("art", (0.5, 1), (0.5, 1), (0, -190), (260, 260), [image("circle", (1, 1, 1, 0.08), raycast=False)], [
                fill("icon", [image(sprite, GOLD, raycast=False)])]),
            label("name", t, (0, -390), (520, 70), 48, WHITE, amin=(0.5, 1)),
            label("sub", sub, (0, -450), (520, 50), 30, SOFT, amin=(0.5, 1), bold=False),
        ])
    return ui("controls_panel", (0, 0), (1, 1), (-2160, 0), (0, 0), [image("", DIM), {"type": "MovePanelLeftToRight", "enabled": False}], [
        label("head", "CHOOSE YOUR CONTROLS", (0, -190), (1400, 100), 72, WHITE, amin=(0.5, 1)),
        # the side of the screen the wheel (or the arrows) sits on; the pedals take the other
        choice("left", -320, "Left", "WHEEL LEFT", "Wheel left, pedals right", "steering"),
        choice("right", 320, "Right", "WHEEL RIGHT", "Pedals left, wheel right", "steering"),
    ])


def main_panel():
    small = [("settings", "gear", "Setting", BLUE, "SETTINGS"), ("daily", "gift", "DailyReward", ORANGE, "REWARDS"),
             ("rate", "star", "Rate", GOLD, "RATE"), ("more", "plus", "More", BLUE, "MORE"), ("other", "bus", "Ad", GREEN, "GAMES"),
             ("privacy", "info", "privacy", PANEL, "PRIVACY"), ("exit", "close", "Exit", RED, "EXIT")]
    row = []
    for i, (n, sprite, action, color, caption) in enumerate(small):
        x = (i - (len(small) - 1) / 2) * 150
        # the caption under each round button says what it does
        row.append(icon_button(n, (0.5, 0), (x, 150), (124, 124), sprite, action, color=color, target=MM, children=[
            ui("caption", (0.5, 0), (0.5, 0), (0, -36), (160, 56), [text(caption, 24, WHITE)])]))
    return ui("Main_panel", (0, 0), (1, 1), (0, 0), (0, 0), [], [
        ui("logo", (0, 0.5), (0, 0.5), (470, 170), (820, 300), [image("panel", (0.06, 0.08, 0.14, 0.82), raycast=False)], [
            label("city", "CITY BUS", (0, 40), (800, 160), 128, GOLD),
            label("sub", "DRIVER  -  20 ROUTES THROUGH TOWN", (0, -70), (800, 60), 32, WHITE),
        ]),
        mm_pill("play", (470, -110), (520, 150), "PLAY", "play", GREEN, "Play", amin=(0, 0.5), font=64),
    ] + row, active=False)


def setting_panel():
    # The card's pages stack their rows from under the ribbon down to the line BACK stands on;
    # with bigger text the card widens as far as the screen allows, its rows grow inside it and
    # a page that then holds fewer shows the rest behind its arrow.
    body = grows(card("card", (1300, 880), (0, -12), [
        title("SETTINGS", color=BLUE),
        back_button(),
    ] + settings_pages()))
    body["components"][0]["widens"] = True
    body["components"].append(settings_pages_component())
    return screen("Setting_panel", [body])


def back_button():
    # on the bottom line right of the tabs, growing up and to the right from its corner
    e = grows(mm_pill("back", (280, 20), (280, TOUCH), "BACK", "back", BLUE, "Setting_Back", amin=(0, 0), font=36))
    e["components"][0]["pivot"] = [0, 0]
    return e


def game_page():
    pg = "game"
    path = SCARD + "/" + pg

    # music and sound share a row, each a half of it with its switch a finger's size
    def switch(name, right, t, sprite, off_name, on_name, off_action, on_action):
        a = (1, 0.5) if right else (0, 0.5)
        return ui(name, a, a, (-246 if right else 246, 0), (488, TOUCH), [image("pill", (1, 1, 1, 0.07), raycast=False)], [
            ui("icon", (0, 0.5), (0, 0.5), (52, 0), (56, 56), [image(sprite, GOLD, raycast=False)]),
            label("label", t, (190, 0), (180, 70), 32, WHITE, "middle left", amin=(0, 0.5)),
            # shown while it is on: pressing it switches off
            ui(off_name, (1, 0.5), (1, 0.5), (-70, 0), (140, TOUCH), [image("rounded", GREEN), button(MM, off_action)], [
                fill("label", [text("ON", 40, WHITE)])]),
            ui(on_name, (1, 0.5), (1, 0.5), (-70, 0), (140, TOUCH), [image("rounded", (0.45, 0.47, 0.52, 1)), button(MM, on_action)], [
                fill("label", [text("OFF", 40, WHITE)])], active=False),
        ])

    def mode(name, x, t, sprite, action, mark):
        return ui(name, (0.5, 1), (0.5, 1), (x, -118), (220, 160), [image("rounded", (1, 1, 1, 0.07)), button(MM, action)], [
            ui("icon", (0.5, 1), (0.5, 1), (0, -55), (80, 80), [image(sprite, WHITE, raycast=False)]),
            label("label", t, (0, 24), (210, 44), 28, SOFT, amin=(0.5, 0)),
            fill(mark, [image("frame", GOLD, raycast=False)], active=(mark == "stering_img")),
        ])

    def choice(row, name, x, w, t, action, marked):
        return ui(name, (1, 0.5), (1, 0.5), (x, 0), (w, TOUCH), [image("rounded", (1, 1, 1, 0.07)), button(row, action)], [
            fill("label", [text(t, 24, WHITE)]),
            fill("frame", [image("frame", GOLD, raycast=False)], active=marked),
        ])

    # the side of the wheel (or arrows) the control-layout panel asks about, kept in "Control"
    side = path + "/wheel_side"
    wheel_side = grows_row("wheel_side", (1000, TOUCH), [
        image("pill", (1, 1, 1, 0.07), raycast=False),
        {"type": "WheelSideRow", "left_mark": side + "/left/frame", "right_mark": side + "/right/frame"}], [
        ui("icon", (0, 0.5), (0, 0.5), (60, 0), (64, 64), [image("steering", GOLD, raycast=False)]),
        label("label", "WHEEL SIDE", (300, 0), (360, 80), 36, WHITE, "middle left", amin=(0, 0.5)),
        choice(side, "left", -90 - 160 - TOUCH_GAP, 160, "LEFT", "Left", True),
        choice(side, "right", -90, 160, "RIGHT", "Right", False),
    ])
    rows = [
        grows_row("audio", (1000, TOUCH), [], [
            switch("music", False, "MUSIC", "music", "Music_off", "Music_on", "MusicOff", "MusicOn"),
            switch("sound", True, "SOUND", "sound", "sound_off", "sound_on", "soundOff", "soundOn"),
        ]),
        grows_row("volume", (1000, 100), [image("pill", (1, 1, 1, 0.07), raycast=False)], [
            ui("icon", (0, 0.5), (0, 0.5), (60, 0), (64, 64), [image("speaker", GOLD, raycast=False)]),
            label("label", "VOLUME", (265, 0), (260, 80), 40, WHITE, "middle left", amin=(0, 0.5)),
            ui("slider", (1, 0.5), (1, 0.5), (-270, 0), (440, 56),
               [image("pill", (0.25, 0.28, 0.36, 1)), {"type": "Slider", "value": 1.0, "target": "/Audio", "action": "SetVolume"}], [
                   ui("fill", (0, 0), (1, 1), (0, 0), (0, 0), [image("pill", GOLD, raycast=False)]),
               ]),
        ]),
        grows_row("steer", (1000, 198), [], [
            label("steer_head", "STEERING", (0, -18), (700, 36), 32, SOFT, amin=(0.5, 1)),
            mode("steering", -250, "WHEEL", "steering", "Steering", "stering_img"),
            mode("button", 0, "BUTTONS", "arrow_right", "Button", "btn_img"),
            mode("tilt", 250, "TILT", "tilt", "Tilt", "tilt_img"),
        ]),
        wheel_side,
    ]
    # four rows in the page's 624 at the authored size, a finger's gap apart
    return page_area(pg, rows, active=True)


def quality_row(pg):
    row = SCARD + "/" + pg + "/quality"

    def choice(name, x, t, action, marked):
        return ui(name, (1, 0.5), (1, 0.5), (x, 0), (150, TOUCH), [image("rounded", (1, 1, 1, 0.1)), button(row, action)], [
            fill("label", [text(t, 28, WHITE)]),
            fill("frame", [image("frame", GOLD, raycast=False)], active=marked),
        ])
    xs = [-95 - k * (150 + TOUCH_GAP) for k in range(3)]
    r = setting_row(pg, "quality", "QUALITY", "Auto fits the machine", kids=[
        choice("auto", xs[2], "AUTO", "Auto", True),
        choice("low", xs[1], "LOW", "Low", False),
        choice("high", xs[0], "HIGH", "High", False),
    ])
    r["components"].append({"type": "QualityRow", "auto_mark": row + "/auto/frame", "low_mark": row + "/low/frame",
                            "high_mark": row + "/high/frame"})
    return r


# ---------------------------------------------------------------- settings pages

SCARD = M + "/Setting_panel/card"
PAGES = [("game", "GAME", "gear"), ("controls_page", "CONTROLS", "steering"), ("assists_page", "ASSISTS", "bus"),
         ("access_page", "ACCESS", "info"), ("screen_page", "SCREEN", "flag")]
ROW_H, ROW_STEP = 130, TOUCH + TOUCH_GAP  # a row a finger's button high, the next one a gap below


def grows_row(name, size, comps, children):
    """A row of a page: the page's stack puts it in its place; it grows with the text."""
    return grows(ui(name, (0.5, 1), (0.5, 1), (0, 0), size, comps, children))


def page_area(name, rows, gap=TOUCH_GAP, active=False, stack=True, kids=()):
    """Right of the tabs, under the ribbon (86 px from the top), over the line BACK stands on
    (however tall it grows). Its rows stack from the top; the arrow at the bottom right, on
    BACK's line, shows the rest when they do not all fit."""
    path = SCARD + "/" + name
    e = ui(name, (0, 0), (1, 1), (110, 42), (-280, -256), [], list(rows) + list(kids), active=active)
    e["components"][0]["above"] = SCARD + "/back"
    if stack:
        e["components"].append({"type": "RowStack", "gap": gap, "pager": path + "/more"})
        e["children"].append(pager(path, "Next", (1, 0), (0, -TOUCH_GAP), pivot=(1, 1)))
    return e


def pager(target, action, amin, pos, pivot=(0.5, 0.5)):
    """The arrow to the rows out of sight: a child of its stack, which shows it while some are."""
    e = grows(ui("more", amin, amin, pos, (TOUCH, TOUCH), [image("rounded", (1, 1, 1, 0.12)), button(target, action)], [
        ui("icon", (0.5, 0.5), (0.5, 0.5), (0, 0), (56, 56), [image("chevron_right", WHITE, raycast=False)])], pivot=pivot))
    return e


def choice_button(path, name, x, t, setting, value, w=150):
    me = path + "/" + name
    return ui(name, (1, 0.5), (1, 0.5), (x, 0), (w, TOUCH), [
        image("rounded", (1, 1, 1, 0.1)), button(me, "Pick"),
        {"type": "SettingChoice", "setting": setting, "value": value, "mark": me + "/frame"}], [
        fill("label", [text(t, 28, WHITE)]),
        fill("frame", [image("frame", GOLD, raycast=False)], active=False),
    ])


def setting_row(page, name, t, sub, choices=(), kids=()):
    """A row of a settings page: what it is, a line on what it does, and its choices at the right."""
    path = SCARD + "/" + page + "/" + name
    xs = [-95 - k * (150 + TOUCH_GAP) for k in range(len(choices))][::-1]
    return grows_row(name, (1000, ROW_H), [image("pill", (1, 1, 1, 0.07), raycast=False)], [
        label("label", t, (250, 20), (420, 50), 34, WHITE, "middle left", amin=(0, 0.5)),
        label("sub", sub, (250, -26), (420, 34), 22, SOFT, "middle left", amin=(0, 0.5), bold=False),
    ] + [choice_button(path, n, x, ct, st, v) for x, (n, ct, st, v) in zip(xs, choices)] + list(kids))


def on_off(setting):
    return [("off", "OFF", setting, 0), ("on", "ON", setting, 1)]


def controls_page():
    """A key and a pad button for each control, two to a row under their column heads, as many
    rows as fit at a time (the arrow shows the next); a press on one waits for the key."""
    from_path = SCARD + "/controls_page"
    names = ["ACCELERATE", "REVERSE", "STEER LEFT", "STEER RIGHT", "BRAKE", "HORN", "OPEN DOORS", "CLOSE DOORS",
             "CAMERA", "PAUSE"]
    pads = [False] * 5 + [True] * 5
    keys_, pads_, rows = [], [], []

    def cell(i, col, rp):
        keys_.append(rp + "/key/label")
        pads_.append(rp + "/pad/label")
        return ui("c%d" % i, (0, 0.5), (0, 0.5), (10 + 250 + col * 510, 0), (500, TOUCH),
                  [image("pill", (1, 1, 1, 0.07), raycast=False)], [
            label("label", names[i], (100, 0), (180, 50), 24, WHITE, "middle left", amin=(0, 0.5)),
            ui("key", (0, 0.5), (0, 0.5), (270, 0), (140, TOUCH), [image("rounded", (1, 1, 1, 0.12)),
                                                                  button(from_path, "BindKey", arg=i)], [
                fill("label", [text("-", 24, WHITE)])]),
            ui("pad", (0, 0.5), (0, 0.5), (426, 0), (TOUCH, TOUCH),
               [image("rounded", (1, 1, 1, 0.12) if pads[i] else (1, 1, 1, 0.04))] + ([button(from_path, "BindPad", arg=i)] if pads[i] else []), [
                fill("label", [text("-", 20, WHITE if pads[i] else SOFT)])]),
        ])
    head = grows_row("head", (1020, 30), [], [
        label("h%d" % c, "KEY          PAD", (358 + c * 510, 0), (260, 30), 20, SOFT, amin=(0, 0.5), bold=False) for c in range(2)])
    for r in range(5):
        rp = from_path + "/rows/r%d" % r
        rows.append(grows_row("r%d" % r, (1020, TOUCH), [], [cell(2 * r + c, c, rp + "/c%d" % (2 * r + c)) for c in range(2)]))
    # on BACK's line, right of it: what a press did and RESET ALL, left of the arrow to the next
    # rows that every page has there; they grow from the page's corner as BACK does from the card's
    bar = grows(ui("bar", (1, 0), (1, 0), (0, -TOUCH_GAP), (686, TOUCH), [], [
        ui("note", (0, 0.5), (0, 0.5), (107, 0), (214, TOUCH), [text("Press a key or a pad button to change it", 24, SOFT, "middle left", False)]),
        ui("reset", (1, 0.5), (1, 0.5), (-298, 0), (300, TOUCH), [image("rounded", RED), button(from_path, "Reset")], [
            fill("label", [text("RESET ALL", 30, WHITE)])]),
    ], pivot=(1, 1)))
    # the column heads stay over every group of rows; the arrow also forgets a wait for a key
    stack = ui("rows", (0, 0), (1, 1), (0, 0), (0, 0), [{"type": "RowStack", "gap": TOUCH_GAP, "pager": from_path + "/rows/more",
                                                          "keep": 1}],
               [head] + rows + [pager(from_path, "Flip", (1, 0), (0, -TOUCH_GAP), pivot=(1, 1))])
    e = page_area("controls_page", [bar, stack], stack=False)
    e["components"].append({"type": "ControlsPage", "key_txt": keys_, "pad_txt": pads_, "note": from_path + "/bar/note",
                            "rows": from_path + "/rows"})
    return e


def assists_page():
    pg = "assists_page"
    sp = SCARD + "/" + pg + "/steer"
    steer = setting_row(pg, "steer", "STEERING", "How far a push turns the wheel", kids=[
        ui("less", (1, 0.5), (1, 0.5), (-442, 0), (TOUCH, TOUCH), [image("rounded", (1, 1, 1, 0.1)), button(sp, "Less")], [
            fill("label", [text("-", 36, WHITE)])]),
        ui("slider", (1, 0.5), (1, 0.5), (-256, 0), (200, 40),
           [image("pill", (0.25, 0.28, 0.36, 1)), {"type": "Slider", "value": 0.5, "target": sp, "action": "Set"}], [
               ui("fill", (0, 0), (1, 1), (0, 0), (0, 0), [image("pill", GOLD, raycast=False)])]),
        ui("more", (1, 0.5), (1, 0.5), (-70, 0), (TOUCH, TOUCH), [image("rounded", (1, 1, 1, 0.1)), button(sp, "More")], [
            fill("label", [text("+", 36, WHITE)])]),
        # over the slider: the row has no width to spare beside it
        ui("value", (1, 0.5), (1, 0.5), (-256, 44), (200, 34), [text("100%", 26, GOLD)]),
    ])
    steer["components"].append({"type": "SensitivitySlider", "slider": sp + "/slider", "value_txt": sp + "/value"})
    return page_area(pg, [
        steer,
        setting_row(pg, "steer_assist", "STEER ASSIST", "Wheel comes back; less at speed",
                    on_off("SteerAssist")),
        setting_row(pg, "auto_speed", "AUTO SPEED", "Holds a gentle speed by itself",
                    on_off("AutoThrottle")),
        setting_row(pg, "relaxed", "RELAXED CLOCK", "1.5x the time; its stars kept apart",
                    on_off("RelaxedClock")),
    ])


def language_row(pg):
    """The language named in itself between two arrows; a tap on either steps through them."""
    row = SCARD + "/" + pg + "/language"

    def arrow(name, x, sprite, action):
        return ui(name, (1, 0.5), (1, 0.5), (x, 0), (TOUCH, TOUCH), [image("rounded", (1, 1, 1, 0.1)), button(row, action)], [
            ui("icon", (0.5, 0.5), (0.5, 0.5), (0, 0), (40, 40), [image(sprite, WHITE, raycast=False)])])
    r = setting_row(pg, "language", "LANGUAGE", "Each language in its own words", kids=[
        arrow("prev", -468, "chevron_left", "Previous"),
        label("name", "", (-269, 0), (250, 72), 28, WHITE, amin=(1, 0.5), bold=False),
        arrow("next", -70, "chevron_right", "Next"),
    ])
    r["components"].append({"type": "LanguageRow", "name_txt": row + "/name"})
    return r


def access_page():
    pg = "access_page"
    return page_area(pg, [
        setting_row(pg, "text_size", "TEXT SIZE", "Text and buttons grow together",
                    [("s100", "100%", "UiScale", 100), ("s125", "125%", "UiScale", 125), ("s150", "150%", "UiScale", 150)]),
        setting_row(pg, "captions", "CAPTIONS", "The sounds that matter, in words",
                    on_off("Captions")),
        setting_row(pg, "vibration", "VIBRATION", "Buzz at a crash and at the doors",
                    [("off", "OFF", "Haptics", 1), ("on", "ON", "Haptics", 2)]),
        language_row(pg),
    ])


def pref_switch(path, key):
    """ON or OFF for a setting kept as an off key (the pause panels' MAP and HINTS hold the same)."""
    me = path + "/switch"
    return ui("switch", (1, 0.5), (1, 0.5), (-120, 0), (200, TOUCH), [
        image("rounded", (1, 1, 1, 0.1)), button(me, "Toggle"),
        {"type": "PrefToggle", "key": key, "on_face": me + "/on", "off_face": me + "/off"}], [
        ui("on", (0, 0), (1, 1), (0, 0), (-20, -20), [image("rounded", GREEN, raycast=False)], [fill("label", [text("ON", 28, WHITE)])]),
        ui("off", (0, 0), (1, 1), (0, 0), (-20, -20), [image("rounded", (0.45, 0.47, 0.52, 1), raycast=False)], [
            fill("label", [text("OFF", 28, WHITE)])], active=False),
    ])


def screen_page():
    pg = "screen_page"
    p = SCARD + "/" + pg
    return page_area(pg, [
        setting_row(pg, "map", "MAP", "The round map of the streets", kids=[pref_switch(p + "/map", "MinimapOff")]),
        setting_row(pg, "hints", "HINTS", "Tips the first time you drive", kids=[pref_switch(p + "/hints", "HintsOff")]),
        quality_row(pg),
    ])


def settings_pages():
    tabs = []
    for i, (n, t, sprite) in enumerate(PAGES):
        tabs.append(ui(n, (0.5, 1), (0.5, 1), (0, -TOUCH / 2 - i * ROW_STEP), (200, TOUCH), [image("rounded", (1, 1, 1, 0.08)),
                                                                                          button(SCARD, "Show", arg=i)], [
            ui("icon", (0.5, 1), (0.5, 1), (0, -36), (44, 44), [image(sprite, GOLD, raycast=False)]),
            label("label", t, (0, 26), (190, 36), 24, WHITE, amin=(0.5, 0)),
            fill("frame", [image("frame", GOLD, raycast=False)], active=(i == 0)),
        ]))
    # from under the ribbon down to the bottom line, left of BACK
    h = len(PAGES) * ROW_STEP - TOUCH_GAP
    return [grows(ui("tabs", (0, 1), (0, 1), (130, -86 - h / 2), (200, h), [], tabs)), game_page(), controls_page(),
            assists_page(), access_page(), screen_page()]


def settings_pages_component():
    return {"type": "SettingsPages", "marks": [SCARD + "/tabs/%s/frame" % n for n, _, _ in PAGES],
            "pages": [SCARD + "/" + n for n, _, _ in PAGES]}


def exit_panel():
    return screen("Exit_panel", [grows_card("card", (860, 520), (0, 0), [
        title("LEAVING?", color=RED),
        label("q", "Do you really want to quit?", (0, 40), (780, 80), 44, WHITE),
        mm_pill("yes", (-180, 100), (300, 120), "YES", "check", RED, "Yes", amin=(0.5, 0)),
        mm_pill("no", (180, 100), (300, 120), "NO", "close", GREEN, "No", amin=(0.5, 0)),
    ])])


def spec_panel(n):
    spec, _, _, name, line, (kmh, kg, seats) = BUSES[n - 1]
    bars = []
    for i, (k, v, frac) in enumerate((("SPEED", "%d km/h" % kmh, kmh / 70.0), ("WEIGHT", "%.1f t" % (kg / 1000.0), kg / 14000.0),
                                       ("SEATS", "%d" % seats, seats / 56.0))):
        y = -200 - i * 88
        bars.append(ui("row%d" % i, (0.5, 1), (0.5, 1), (0, y), (560, 80), [], [
            label("k", k, (110, 18), (220, 40), 28, SOFT, "middle left", amin=(0, 0.5)),
            label("v", v, (-110, 18), (220, 40), 28, WHITE, "middle right", amin=(1, 0.5)),
            ui("bar", (0, 0.5), (1, 0.5), (0, -20), (0, 16), [image("pill", (1, 1, 1, 0.12), raycast=False)], [
                ui("fill", (0, 0), (frac, 1), (0, 0), (0, 0), [image("pill", GOLD, raycast=False)])]),
        ]))
    return ui("spec%d" % n, (0, 0), (1, 1), (0, 0), (0, 0), [], [
        label("name", name, (0, -40), (600, 80), 54, GOLD, amin=(0.5, 1)),
        label("line", line.upper() + ("  -  MODEL 2" if spec is buses.BUS2 else "  -  MODEL 1"), (0, -110), (600, 50), 28, SOFT,
              amin=(0.5, 1), bold=False),
    ] + bars, active=(n == 1))


# The menu camera's framing of the turntable (the Main Camera's CameraFraming below).
FRAMING = {"target": [0, 1.6, 0], "radius": 7.0, "insets": [900, 230, 190, 220], "fill": 1.1, "place": [0, -0.1]}


def under_the_bus():
    """Where the store's marks sit: in front of the turntable's rim, a little left of the bus's
    middle, in radii of the framed turntable."""
    return {"type": "FramingAnchor", "framing": "/Main Camera", "offset": [-0.29, -0.66]}


def store_panel():
    S = STORE
    # under the heading on every screen shape (a 4:3 or an upright screen has its extra height
    # below it)
    info = ui("info", (0, 1), (0, 1), (400, -462), (640, 680), [image("panel", CARD)],
              [spec_panel(n) for n in range(1, 7)] + [
                  ui("price", (0.5, 0), (0.5, 0), (0, 205), (560, 90), [image("pill", (1, 1, 1, 0.08), raycast=False)], [
                      ui("icon", (0, 0.5), (0, 0.5), (50, 0), (56, 56), [image("coin", GOLD, raycast=False)]),
                      # from the coin to the right end; a price reads from the coin, clear of the short mark
                      ui("txt", (0, 0), (1, 1), (36, 0), (-120, 0), [text("FREE", 46, GOLD, "middle left")]),
                      # beside a price above the balance (shown red): a sign and the words, not the red alone
                      ui("short", (1, 0.5), (1, 0.5), (-112, 0), (204, 64), [image("pill", (0.02, 0.03, 0.06, 0.6), raycast=False)], [
                          ui("icon", (0, 0.5), (0, 0.5), (30, 0), (34, 34), [image("alert", RED, raycast=False)]),
                          ui("label", (0, 0), (1, 1), (22, 0), (-56, 0), [text("TOO FEW COINS", 19, (1, 0.55, 0.5, 1))]),
                      ], active=False),
                  ]),
                  pill_button("buy_btn", (0, 85), (400, 110), "BUY", "cart", ORANGE, "Buy", target=S, amin=(0.5, 0), active=False,
                              children=[fill("dim", [image("rounded", (0.05, 0.06, 0.1, 0.55), raycast=False)], active=False)]),
                  pill_button("select_btn", (0, 85), (400, 110), "SELECT", "check", GREEN, "Select", target=S, amin=(0.5, 0)),
              ])
    offer = screen("reward_panel", [card("card", (860, 540), (0, 0), [
        title("FREE COINS", color=ORANGE),
        ui("icon", (0.5, 0.5), (0.5, 0.5), (0, 70), (120, 120), [image("video", GOLD, raycast=False)]),
        label("q", "Watch a short video to earn 50 coins", (0, -40), (820, 70), 36, WHITE),
        pill_button("watch", (-170, 90), (320, 120), "WATCH", "play", GREEN, "ShowRewardedVideo", target=S, amin=(0.5, 0)),
        pill_button("no", (190, 90), (280, 120), "LATER", "close", BLUE, "No", target=S, amin=(0.5, 0)),
    ])])
    return ui("Store_panel", (0, 0), (1, 1), (0, 0), (0, 0), [], [
        label("head", "BUS STORE", (430, -75), (700, 90), 68, WHITE, "middle left", amin=(0, 1)),
        coin_pill("coins", "coin", (-230, -75)),
        # the bus on the turntable sits right of the card, between the two arrows
        icon_button("prev_btn", (0, 0.5), (830, 20), (130, 130), "chevron_left", "Previous", target=S),
        icon_button("next_btn", (1, 0.5), (-120, 20), (130, 130), "chevron_right", "Next", target=S),
        info,
        icon_button("back", (0, 0), (110, 110), (124, 124), "back", "Back_Mode", color=BLUE, target=S),
        # under the bus on the turntable: a lock while it is not owned, a mark on the one in use
        # placed from the camera's framing of the turntable, so it stays under the bus at every shape
        ui("lock", (0, 0), (0, 0), (0, 0), (230, 60), [image("pill", (0.12, 0.14, 0.2, 0.92), raycast=False), under_the_bus()], [
            ui("icon", (0, 0.5), (0, 0.5), (40, 0), (36, 36), [image("lock", (0.85, 0.87, 0.92, 1), raycast=False)]),
            ui("label", (0, 0), (1, 1), (25, 0), (-60, 0), [text("LOCKED", 26, (0.85, 0.87, 0.92, 1))])], active=False),
        ui("in_use", (0, 0), (0, 0), (0, 0), (230, 60), [image("pill", GREEN, raycast=False), under_the_bus()], [
            ui("icon", (0, 0.5), (0, 0.5), (40, 0), (34, 34), [image("check", WHITE, raycast=False)]),
            ui("label", (0, 0), (1, 1), (25, 0), (-60, 0), [text("IN USE", 26, WHITE)])]),
        pill_button("reward", (-280, 110), (500, 120), "FREE COINS +50", "video", ORANGE, "yes", target=S, amin=(1, 0),
                    children=[ui("loading", (0.5, 0), (0.5, 0), (0, -16), (240, 34), [image("pill", PANEL, raycast=False)], [
                        fill("label", [text("loading...", 22, (0.85, 0.88, 0.95, 1))])], active=False)]),
        notice("purchase_txt", (170, -860), (940, 92), "PURCHASED!  Enjoy your new bus", GREEN, "check"),
        notice("fail_txt", (170, -860), (760, 92), "Not enough coins", RED, "cross"),
        ent("rewardassign", comps=[{"type": "Controls", "enabled": False}]),
        offer,
    ], active=False) | {"components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
        dict(store_component(), type="Store")]}


def store_component():
    S = STORE
    c = {"sound": "/Audio", "txt": S + "/info/price/txt", "coin": S + "/coins/coin",
         "next_btn": S + "/next_btn", "prev_btn": S + "/prev_btn", "buy_btn": S + "/info/buy_btn",
         "select_btn": S + "/info/select_btn", "reward": S + "/reward", "reward_panel": S + "/reward_panel",
         "purchase_txt": S + "/purchase_txt", "fail_txt": S + "/fail_txt", "store_panel": S,
         "mod_panel": M + "/Mod_panel", "main_panel": M + "/Main_panel", "rewardassign": S + "/rewardassign",
         "lock": S + "/lock", "in_use": S + "/in_use", "buy_dim": S + "/info/buy_btn/dim",
         "reward_loading": S + "/reward/loading", "short_color": list(RED), "short_mark": S + "/info/price/short"}
    for n in range(1, 7):
        c["car%d" % n] = "/turntable/upright/car%d" % n
        c["spec%d" % n] = S + "/info/spec%d" % n
    return c


def mod_panel():
    def mode(name, x, t, sub, sprite, color, action):
        return ui(name, (0.5, 0.5), (0.5, 0.5), (x, -30), (560, 520), [image("panel", CARD), button(MM, action)], [
            ui("art", (0.5, 1), (0.5, 1), (0, -180), (240, 240), [image("circle", color, raycast=False)], [
                ui("icon", (0.5, 0.5), (0.5, 0.5), (0, 0), (140, 140), [image(sprite, WHITE, raycast=False)])]),
            label("name", t, (0, -370), (520, 70), 52, WHITE, amin=(0.5, 1)),
            label("sub", sub, (0, -440), (520, 50), 30, SOFT, amin=(0.5, 1), bold=False),
        ])
    return screen("Mod_panel", [
        label("head", "CHOOSE A MODE", (0, -170), (1200, 100), 72, WHITE, amin=(0.5, 1)),
        mode("levels", -320, "CAREER", "20 routes against the clock", "clock", GREEN, "LevelMod"),
        mode("free", 320, "FREE DRIVE", "The whole town, no clock", "steering", BLUE, "OpenMod"),
        icon_button("back", (0, 0), (110, 110), (124, 124), "back", "ModBack", color=BLUE, target=MM),
    ])


def level_page(name, first, active):
    buttons, covers = [], []
    for k in range(10):
        n = first + k
        x = (k % 5 - 2) * 250
        y = 130 - (k // 5) * 270
        # an unearned star is an outline, an earned one filled gold over it; one earned on the
        # relaxed clock is filled mint, and the tile carries the clock badge beside it
        stars = [ui("s%d" % k, (0.5, 0.5), (0.5, 0.5), ((k - 1) * 44, 0), (38, 38), [image("star_outline", (1, 1, 1, 0.6), raycast=False)], [
            fill("lit", [image("star", GOLD, raycast=False)], active=False),
            fill("relaxed", [image("star", MINT, raycast=False)], active=False)]) for k in range(3)]
        b = ui("level%d" % n, (0.5, 0.5), (0.5, 0.5), (x, y), (210, 210), [image("rounded", BLUE), button(MM, "Levelselection", arg=n)], [
            # the next level to play is ringed; a completed one carries a tick
            fill("next", [image("rounded", (1.0, 0.78, 0.15, 0.3), raycast=False)], [
                ui("badge", (0.5, 1), (0.5, 1), (0, 0), (110, 38), [image("pill", GOLD, raycast=False)], [
                    fill("label", [text("NEXT", 22, (0.1, 0.13, 0.22, 1))])])], active=False),
            # under the tick's corner, a two-digit number too
            label("n", str(n), (0, 10), (200, 104), 88, WHITE),
            ui("stars", (0.5, 0), (0.5, 0), (0, 34), (150, 40), [image("pill", (0, 0, 0, 0.25), raycast=False)], stars),
            ui("done", (1, 1), (1, 1), (-24, -24), (36, 36), [image("circle", GREEN, raycast=False)], [
                ui("icon", (0.5, 0.5), (0.5, 0.5), (0, 0), (24, 24), [image("check", WHITE, raycast=False)])], active=False),
            # the stars shown are the relaxed clock's: a clock in the corner facing the tick, clear
            # of a two-digit number's line
            ui("relaxed", (0, 1), (0, 1), (20, -26), (34, 34), [image("circle", MINT, raycast=False)], [
                ui("icon", (0.5, 0.5), (0.5, 0.5), (0, 0), (24, 24), [image("clock", CARD[:3] + (1,), raycast=False)])], active=False),
        ])
        buttons.append(b)
        # A cover takes the touches meant for the button under it.
        covers.append(ui("lock%d" % n, (0.5, 0.5), (0.5, 0.5), (x, y), (214, 214), [image("rounded", (0.12, 0.14, 0.2, 0.99))], [
            ui("icon", (0.5, 0.5), (0.5, 0.5), (0, 12), (90, 90), [image("lock", (0.75, 0.78, 0.85, 1), raycast=False)]),
            label("n", str(n), (0, 28), (200, 40), 30, (0.6, 0.63, 0.7, 1), amin=(0.5, 0)),
        ]))
    return ui(name, (0.5, 0.5), (0.5, 0.5), (0, -60), (1300, 560), [], buttons + covers, active=active)


def level_panel():
    L = LEVELS
    comp = {"type": "Levels", "set1": L + "/set1", "set2": L + "/set2", "nxt_btn": L + "/nxt_btn", "prev_btn": L + "/prev_btn",
            "dot1": L + "/dots/d1/lit", "dot2": L + "/dots/d2/lit"}
    return screen("Level_panel", [
        label("head", "SELECT LEVEL", (0, -160), (1200, 100), 72, WHITE, amin=(0.5, 1)),
        level_page("set1", 1, True),
        level_page("set2", 11, False),
        # each leads to the other page
        icon_button("prev_btn", (1, 0.5), (-150, -60), (130, 130), "chevron_right", "Previous", target=L),
        icon_button("nxt_btn", (0, 0.5), (150, -60), (130, 130), "chevron_left", "Next", target=L, active=False),
        icon_button("back", (0, 0), (110, 110), (124, 124), "back", "Back", color=BLUE, target=MM),
        # which page is up
        ui("dots", (0.5, 0.5), (0.5, 0.5), (0, -400), (90, 30), [], [
            ui("d%d" % k, (0.5, 0.5), (0.5, 0.5), ((k - 1.5) * 44, 0), (24, 24), [image("circle", (1, 1, 1, 0.3), raycast=False)], [
                fill("lit", [image("circle", GOLD, raycast=False)], active=(k == 1))]) for k in (1, 2)]),
    ], comps=[comp])


def loading_panel():
    return screen("Loading_panel", [
        ui("icon", (0.5, 0.5), (0.5, 0.5), (0, 90), (200, 200), [image("bus", GOLD, raycast=False)]),
        label("t", "LOADING...", (0, -60), (900, 110), 80, WHITE),
        ui("bar", (0.5, 0.5), (0.5, 0.5), (0, -170), (800, 30), [image("pill", (1, 1, 1, 0.15), raycast=False)], [
            ui("fill", (0, 0), (0.7, 1), (0, 0), (0, 0), [image("pill", GOLD, raycast=False)])]),
        label("tip", "Tip: open the doors only when the bus stands at the stop", (0, -260), (1400, 60), 34, SOFT, bold=False),
    ], comps=[], dim=False) | {"components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}, image("", (0.05, 0.07, 0.12, 1))]}


# ---------------------------------------------------------------- the scene

def main_menu_scene():
    mm = {"type": "MainMenu", "station": "/station", "sound": "/MainMenu/sfx", "score_txt": M + "/coins/score_txt"}
    for k in ("Main_panel", "controls_panel", "Exit_panel", "Level_panel", "Setting_panel", "Mod_panel", "Store_panel",
              "Loading_panel"):
        mm[k] = M + "/" + k
    sp = SCARD + "/game"
    mm.update({"stering_img": sp + "/steer/steering/stering_img", "btn_img": sp + "/steer/button/btn_img",
               "tilt_img": sp + "/steer/tilt/tilt_img",
               "Music_off": sp + "/audio/music/Music_off", "Music_on": sp + "/audio/music/Music_on",
               "sound_off": sp + "/audio/sound/sound_off", "sound_on": sp + "/audio/sound/sound_on"})
    eye = [0.0, 5.2, 19.0]
    menu = {"name": "Menu", "components": [{"type": "Canvas", "sortOrder": 2}], "children": [
        main_panel(),
        store_panel(),
        mod_panel(),
        level_panel(),
        setting_panel(),
        exit_panel(),
        controls_panel(),
        loading_panel(),
        # always on top of the panels: the player's coins
        coin_pill("coins", "score_txt", (-230, -75)) | {"active": True},
    ]}
    # The store's own coin label sits where the menu's is; the menu's hides under the store.
    return {
        "name": "MainMenu",
        "settings": {"render": {"sunDirection": [-0.45, 0.55, 0.7], "sunColor": [1.0, 0.86, 0.68],
                                "skyZenith": [0.28, 0.45, 0.75], "skyHorizon": [0.95, 0.78, 0.6]}},
        "materials": all_materials(),
        "entities": [
            ent("MainMenu", comps=[mm], children=[
                ent("sfx", comps=[{"type": "SoundSource", "clip": "coin", "spatial": False, "playOnShown": False}]),
                ent("click", comps=[{"type": "SoundSource", "clip": "click", "spatial": False, "playOnShown": False, "volume": 0.7},
                                    {"type": "ClickSound"}]),
            ]),
            {"name": "Audio", "tag": "Audio", "components": [
                {"type": "SoundSource", "clip": "menu_music", "loop": True, "music": True, "spatial": False, "volume": 0.6},
                {"type": "VolumeValueChange", "sound": ".", "slider": SCARD + "/game/volume/slider"}]},
            ent("Main Camera", pos=eye, rot=look_rot(eye, [-3.2, 2.4, 0.0]), comps=[
                {"type": "Camera", "fov": 50},
                # right of the logo and the store's card, between the store's arrows, under
                # the banner and the coins, over the round buttons
                {"type": "CameraFraming", **FRAMING}]),
            station(),
            turntable(),
            menu,
        ],
    }


def write_menu(write, content_dir):
    import os
    write(os.path.join(content_dir, "scenes", "MainMenu.json"), main_menu_scene())
