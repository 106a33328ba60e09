"""The game scene's interface: the HUD canvas, the on-foot canvas and the two driving canvases."""
from util import TOUCH, TOUCH_GAP, button, ent, fill, image, text, ui

import minimap

GP = "/GamePlay"
DOORS = "/GamePlay"  # Door_Open_Close sits on the GamePlay entity and forwards to the bus in play

PANEL = (0.07, 0.09, 0.15, 0.78)
MINT = (0.45, 0.92, 0.8, 1)  # the relaxed clock's stars and badge
WHITE = (1, 1, 1, 1)
GOLD = (1.0, 0.78, 0.15, 1)
GREEN = (0.18, 0.72, 0.35, 1)
RED = (0.88, 0.25, 0.2, 1)
BLUE = (0.16, 0.55, 0.95, 1)
DIM = (0.02, 0.03, 0.06, 0.6)
CORNER = 12 + TOUCH / 2      # a corner button's centre, 12 px from the screen's edges
STEP = TOUCH + TOUCH_GAP     # from one button's centre to its neighbour's


def finger(size):
    """A button's size, at least a finger's."""
    return (max(size[0], TOUCH), max(size[1], TOUCH))


def grows(e):
    """The element grows with the player's text size, as far as the screen holds it."""
    e["components"][0]["grows"] = True
    return e


def spreads(e):
    """... and stands as much further from its anchors, clear of its neighbours as they grow."""
    e["components"][0]["spreads"] = True
    return grows(e)


def icon_button(name, amin, pos, size, sprite, action, color=PANEL, icon_color=WHITE, target=GP, down="", up="",
                active=None, children=None, icon_parts=None):
    """A round button with an icon: the sprite, or `icon_parts` drawn inside the icon's square."""
    size = finger(size)
    comps = [image("circle", color), button(target, action, down, up)]
    icon = [image(sprite, icon_color, raycast=False)] if not icon_parts else []
    kids = [ui("icon", (0.5, 0.5), (0.5, 0.5), (0, 0), (size[0] * 0.5, size[1] * 0.5), icon, icon_parts)]
    return ui(name, amin, amin, pos, size, comps, kids + (children or []), active=active)


def ignition_key(color=WHITE):
    """An ignition key lying flat: the bow (a ring), the blade and its two teeth under it, in a
    square of 60 px. The parts meet edge to edge, none over another."""
    part = lambda n, pos, size, sprite: ui(n, (0.5, 0.5), (0.5, 0.5), pos, size, [image(sprite, color, raycast=False)])
    return [ui("key", (0.5, 0.5), (0.5, 0.5), (0, 0), (60, 60), [], [
        part("bow", (-15, 0), (28, 28), "ring"),
        part("blade", (14.5, 0), (30, 8), "rect"),
        part("tooth1", (17, -8), (5, 8), "rect"),
        part("tooth2", (25, -7), (5, 6), "rect"),
    ])]


def pill_button(name, pos, size, label, sprite, color, action, target=GP, amin=(0.5, 0.5), active=None, font=36, children=None):
    size = finger(size)
    return ui(name, amin, amin, pos, size, [image("rounded", color), button(target, action)], [
        ui("icon", (0, 0.5), (0, 0.5), (size[1] * 0.55, 0), (size[1] * 0.5, size[1] * 0.5), [image(sprite, WHITE, raycast=False)]),
        # the label keeps clear of the icon (which ends at 0.8 h)
        ui("label", (0, 0), (1, 1), (size[1] * 0.325, 0), (-size[1] * 1.05, 0), [text(label, font, WHITE)]),
    ] + (children or []), active=active)


def notice(name, pos, size, label, color, sprite="info", active=False):
    return ui(name, (0.5, 1), (0.5, 1), pos, size, [image("rounded", color, raycast=False)], [
        ui("icon", (0, 0.5), (0, 0.5), (size[1] * 0.6, 0), (size[1] * 0.55, size[1] * 0.55), [image(sprite, WHITE, raycast=False)]),
        # clear of the icon: a longer language's text centres in what is left
        ui("label", (0, 0), (1, 1), (size[1] * 0.5, 0), (-size[1] * 1.0, 0), [text(label, 40, WHITE)]),
    ], active=active)


def panel(name, title, title_color, rows, buttons, active=False, extra=None, height=620):
    """A full-screen dimmed panel with a card in the middle; the ribbon covers the card's top 75 px."""
    card_kids = [
        ui("ribbon", (0.5, 1), (0.5, 1), (0, -10), (760, 130), [image("rounded", title_color, raycast=False)], [
            fill("title", [text(title, 64, WHITE)])]),
    ] + rows + buttons
    return ui(name, (0, 0), (1, 1), (0, 0), (0, 0), [image("", DIM)], [
        ui("card", (0.5, 0.5), (0.5, 0.5), (0, -10), (900, height), [image("panel", (0.1, 0.13, 0.22, 0.96))], card_kids),
    ] + (extra or []), active=active)


def coin_row(name, y, label, value_name, value):
    return ui(name, (0.5, 0.5), (0.5, 0.5), (0, y), (640, 90), [image("pill", (1, 1, 1, 0.08), raycast=False)], [
        ui("icon", (0, 0.5), (0, 0.5), (55, 0), (62, 62), [image("coin", GOLD, raycast=False)]),
        ui("label", (0, 0), (0.6, 1), (100, 0), (-100, 0), [text(label, 36, (0.8, 0.85, 0.95, 1), "middle left")]),
        ui(value_name, (0.6, 0), (1, 1), (-30, 0), (-60, 0), [text(value, 46, GOLD, "middle right")]),
    ])


def info_panel(name, texts, pos=(0, -370)):
    """An information panel; its first child holds one text per level (inactive until shown).
    Under the guidance pill, as much further down as the pill goes with bigger text."""
    kids = [fill("t%d" % i, [text(t, 38, WHITE)], active=False) for i, t in enumerate(texts)]
    e = ui(name, (0.5, 1), (0.5, 1), pos, (1200, 200), [image("rounded", (0.06, 0.08, 0.14, 0.85), raycast=False)], [
        # right of the icon, which stands in the top left corner
        ui("texts", (0, 0), (1, 1), (50, 0), (-160, -30), [], kids),
        ui("icon", (0, 1), (0, 1), (55, -55), (70, 70), [image("info", GOLD, raycast=False)]),
    ], active=False)
    e["components"][0]["spreads"] = True
    return e


def rpm_gauge():
    """The dashboard at the bottom: the speed, a rev counter of 17 bar segments (children 0-16,
    lit from the left by the revs), its two alternative captions (children 17 and 18), the gear
    and the scale's numbers."""
    kids = []
    x0 = 170
    for i in range(17):
        h = 16 + i * 3.2
        c = (0.3 + 0.04 * i, 0.85 - 0.03 * i, 0.35, 0.95) if i < 13 else (0.95, 0.3, 0.2, 0.95)
        kids.append(ui("bar%d" % i, (0, 0), (0, 0), (x0 + i * 15.5, 20 + h / 2), (11, h), [image("rect", c, raycast=False)]))
    kids.append(ui("caption", (0, 1), (0, 1), (x0 - 8 + 133, -16), (266, 30), [text("RPM x1000", 22, (0.8, 0.85, 0.95, 1))]))
    kids.append(ui("caption_drop", (0, 1), (0, 1), (x0 - 8 + 133, -16), (266, 30), [text("LAST STOP", 22, GOLD)], active=False))
    # the scale's numbers under the bars, one per 1000 rpm (each bar is 200 rpm of the 3400),
    # after the two captions, whose places the drop-off stop knows
    for k in range(4):
        kids.append(ui("n%d" % k, (0, 0), (0, 0), (x0 + (5 * k - 0.5) * 15.5, 10), (24, 18),
                       [text(str(k), 16, (0.75, 0.8, 0.9, 1))]))
    kids.append(ui("speed", (0, 0), (0, 1), (80, 14), (140, -28), [], [
        ui("speed_txt", (0, 0.34), (1, 1), (0, 0), (0, 0), [text("0", 44, WHITE)]),
        ui("unit", (0, 0), (1, 0.34), (0, 0), (0, 0), [text("km/h", 20, (0.75, 0.8, 0.9, 1))]),
    ]))
    kids.append(ui("gear", (1, 0.5), (1, 0.5), (-46, -2), (64, 64), [image("rounded", (1, 1, 1, 0.1), raycast=False)], [
        fill("gear_txt", [text("N", 40, GOLD)])]))
    # from the bottom edge up, under the boarding notes
    return grows(ui("rpm", (0.5, 0), (0.5, 0), (0, 15), (540, 110), [image("rounded", PANEL, raycast=False)], kids, pivot=(0.5, 0)))


def guidance():
    """Where to go: an arrow along the road to the next stop, the metres left and which stop."""
    return spreads(ui("guide", (0.5, 1), (0.5, 1), (0, -172), (360, 84), [image("pill", PANEL, raycast=False)], [
        ui("arrow_bg", (0, 0.5), (0, 0.5), (42, 0), (70, 70), [image("circle", (0.18, 0.72, 0.35, 0.95), raycast=False)], [
            ui("arrow", (0.5, 0.5), (0.5, 0.5), (0, 0), (46, 46), [image("arrow_up", WHITE, raycast=False)])]),
        ui("guide_txt", (0, 0.42), (1, 1), (40, 0), (-90, 0), [text("", 38, WHITE)]),
        ui("guide_label", (0, 0), (1, 0.42), (40, 4), (-90, 0), [text("", 18, (0.75, 0.8, 0.9, 1))]),
        # which stop, by its shape as well as the words: the pick-up's pin, the drop-off's flag
        ui("kind", (1, 0.5), (1, 0.5), (-34, 0), (40, 40), [], [
            fill("pick", [image("pin", minimap.PICK_COLOR, raycast=False)]),
            fill("drop", [image("flag", minimap.DROP_COLOR, raycast=False)], active=False)]),
    ], active=False))


def stop_tag(name, sprite, color, word):
    """Over a stop's marker in the world (the HUD keeps it there): its mark and its word."""
    return grows(ui(name, (0, 0), (0, 0), (0, 0), (236, 52), [image("pill", (0.02, 0.03, 0.06, 0.78), raycast=False)], [
        ui("icon", (0, 0.5), (0, 0.5), (30, 0), (36, 36), [image(sprite, color, raycast=False)]),
        ui("label", (0, 0), (1, 1), (24, 0), (-64, 0), [text(word, 24, color)]),
    ], active=False, pivot=(0.5, 0)))


def objective_banner():
    """The level's objective, shown for a few seconds as it starts: under the clock and the
    guidance pill, over the road ahead and clear of the bus, as wide (and as many lines tall) as
    its text, and never so wide that it reaches the map on a 16:9 screen (1920 less the map's 312
    a side)."""
    return spreads(ui("objective", (0.5, 1), (0.5, 1), (0, -232), (1320, 96), [
        image("rounded", (0.06, 0.3, 0.55, 0.9), raycast=False),
        {"type": "FitToText", "label": "/HUD/objective/objective_txt", "padding": [150, 36], "minSize": [560, 84],
         "maxWidth": 1296}], [
        ui("icon", (0, 0.5), (0, 0.5), (56, 0), (60, 60), [image("info", GOLD, raycast=False)]),
        ui("objective_txt", (0, 0), (1, 1), (40, 0), (-130, -10), [text("", 34, WHITE)]),
    ], active=False, pivot=(0.5, 1)))


def engine_indicator(name, faces):
    """Child 1 and child 2 are the indicator's two faces, "on" and "off" (child 0 its frame)."""
    (on_comps, off_comps), frame = faces
    return fill(name, [], [
        fill("frame", frame),
        fill("face_on", on_comps, active=False),
        fill("face_off", off_comps),
    ])


COMPLAINTS = ["Hey! Drive carefully!", "Ouch! What was that?!", "My coffee! Watch the road!",
              "Are you even looking?!", "I want to get off this bus!", "That's it, I'm calling your boss!"]


def hud(pick_texts, drop_texts, objectives):
    top = [
        ui("timer_img", (0.5, 1), (0.5, 1), (0, -14), (300, 100), [image("pill", PANEL, raycast=False)], [
            ui("icon", (0, 0.5), (0, 0.5), (52, 0), (56, 56), [image("clock", GOLD, raycast=False)]),
            ui("TimeDisplay", (0, 0), (1, 1), (30, 0), (-80, 0), [text("--:--", 56, WHITE)]),
        ], pivot=(0.5, 1)),
        ui("passengers", (0, 1), (0, 1), (40, -14), (300, 100), [image("pill", PANEL, raycast=False)], [
            ui("icon", (0, 0.5), (0, 0.5), (55, 0), (58, 58), [image("bus", GOLD, raycast=False)]),
            ui("happy_passtxt", (0, 0), (1, 1), (-6, 10), (-110, -20), [text("0", 48, WHITE, "middle right")]),
            ui("label", (0, 0), (1, 0), (30, 16), (-140, 26), [text("PASSENGERS", 20, (0.75, 0.8, 0.9, 1))]),
        ], pivot=(0, 1)),
        # beside the distance while the pick-up stop ahead has riders waiting
        spreads(ui("waiting", (0.5, 1), (0.5, 1), (340, -172), (300, 44), [image("pill", (0.45, 0.28, 0.05, 0.88), raycast=False)], [
            fill("waiting_txt", [text("", 18, WHITE)])], active=False)),
        # the top right corner's row, and under its last the horn and the engine: a finger's
        # size apart (STEP)
        icon_button("pause", (1, 1), (-CORNER, -CORNER), (TOUCH, TOUCH), "pause", "Pause"),
        icon_button("camera_btn", (1, 1), (-CORNER - STEP, -CORNER), (TOUCH, TOUCH), "camera", "Camera"),
        icon_button("controls_btn", (1, 1), (-CORNER - 2 * STEP, -CORNER), (TOUCH, TOUCH), "steering", "Controls"),
        icon_button("horn_btn", (1, 1), (-CORNER, -CORNER - STEP), (TOUCH, TOUCH), "horn", "", color=(0.95, 0.62, 0.1, 0.92),
                    down="Horn_Down", up="Horn_Up"),
        icon_button("engine", (1, 1), (-CORNER, -CORNER - 2 * STEP), (TOUCH, TOUCH), "", "EngineOn", icon_parts=ignition_key(), children=[
            # the ring lights up green while the engine indicator is on ...
            engine_indicator("engine_on", (([image("ring", GREEN, raycast=False)], [image("ring", (0.55, 0.58, 0.65, 0.9), raycast=False)]), [])),
            # ... and the caption under the button says so
            grows(ui("engine_of", (0.5, 0), (0.5, 0), (0, -5), (144, 34), [], [
                fill("frame", [image("pill", PANEL, raycast=False)]),
                fill("face_on", [text("ENGINE ON", 20, GREEN)], active=False),
                fill("face_off", [text("ENGINE OFF", 20, (0.8, 0.82, 0.88, 1))]),
            ], pivot=(0.5, 1))),
        ]),
    ]
    doors = [
        # left of the horn and engine column, below the stops' information panels, above the pedals
        pill_button("btn_open", (-360, 0), (400, 124), "OPEN DOOR", "door", GREEN, "Door_Open", target=DOORS,
                    amin=(1, 0.5), active=False, font=34),
        pill_button("btn_close", (-360, 0), (400, 124), "CLOSE DOOR", "door", RED, "Door_Close", target=DOORS,
                    amin=(1, 0.5), active=False, font=34),
    ]
    complaints = []
    for i, t in enumerate(COMPLAINTS):
        complaints.append(ui("c%d" % i, (0.5, 0.5), (0.5, 0.5), (0, 0), (1000, 80),
                             [dict(text(t, 46, (1, 0.93, 0.6, 1)), enabled=False),
                              {"type": "SoundSource", "clip": "complain", "enabled": False, "spatial": False, "holdsInPause": True}]))
    notices = ui("notices", (0.5, 1), (0.5, 1), (0, -300), (1200, 100), [], [
        ui("Signal_txt", (0.5, 0.5), (0.5, 0.5), (0, 0), (1100, 90),
           [dict(text("RED LIGHT!  You ran the signal: -5 coins", 50, (1, 0.35, 0.3, 1)), enabled=False)]),
        ui("complaints", (0.5, 0.5), (0.5, 0.5), (0, -110), (1000, 80), [], complaints),
        ui("sadnes", (0.5, 0.5), (0.5, 0.5), (-600, -110), (100, 100), [image("circle", (0.45, 0.65, 1, 0.95), raycast=False)], [
            fill("face", [text(":(", 50, (0.1, 0.15, 0.3, 1))])], active=False),
        ui("shouting", (0.5, 0.5), (0.5, 0.5), (-600, -110), (100, 100), [image("circle", (1, 0.35, 0.25, 0.95), raycast=False)], [
            fill("face", [text("!!", 50, WHITE)])], active=False),
    ])
    overlays = [
        # under the guidance pill, which shows beside them
        notice("crash_txt", (0, -290), (760, 92), "CRASH! Mind the traffic", RED, "cross"),
        notice("parking", (0, -290), (640, 92), "Parking the bus...", BLUE, "bus"),
        spreads(ui("camimg", (0.5, 0), (0.5, 0), (0, 168), (820, 84), [image("rounded", (0.06, 0.4, 0.2, 0.88), raycast=False)], [
            fill("label", [text("Passengers are boarding", 40, WHITE)])], active=False, pivot=(0.5, 0))),
        spreads(ui("dropimag", (0.5, 0), (0.5, 0), (0, 168), (820, 84), [image("rounded", (0.45, 0.28, 0.05, 0.88), raycast=False)], [
            fill("label", [text("At the bus stop", 40, WHITE)])], active=False, pivot=(0.5, 0))),
        info_panel("pick_info", pick_texts),
        info_panel("drop_info", drop_texts),
    ]
    panels = [
        # 800 px card, from the top: ribbon to 75, stars 100-240 with what earns each under it
        # to 262, times 280-350, reward 365-455, coins 470-560, buttons 630-750 (the rate
        # button's label to 782); each row keeps its own band
        panel("complete", "LEVEL COMPLETE!", GREEN, [
            # the stars earned (each lights its first child, its "cap" says what earns it); the
            # row comes in with the card
            ui("starik_img", (0.5, 1), (0.5, 1), (0, -170), (420, 140), [{"type": "Animator", "controller": "ui_in_out"}], [
                ui("star%d" % k, (0.5, 0.5), (0.5, 0.5), ((k - 1) * 140, 12 if k == 1 else -6), (130 if k == 1 else 110,) * 2,
                   [image("star_outline", (1, 1, 1, 0.5), raycast=False)], [
                       fill("lit", [image("star", GOLD, raycast=False)], active=False),
                       ui("cap", (0.5, 0), (0.5, 0), (0, -14 - (6 if k == 1 else 0)), (136, 24), [text("", 17, (0.8, 0.85, 0.95, 1))]),
                       # earned on the relaxed clock: mint, as on the level tiles
                       fill("relaxed", [image("star", MINT, raycast=False)], active=False)])
                for k in range(3)]),
            ui("times", (0.5, 0.5), (0.5, 0.5), (0, 85), (640, 70), [image("pill", (1, 1, 1, 0.08), raycast=False)], [
                ui("icon", (0, 0.5), (0, 0.5), (50, 0), (46, 46), [image("clock", GOLD, raycast=False)]),
                ui("time_txt", (0, 0), (0.55, 1), (85, 0), (-85, 0), [text("TIME --:--", 32, WHITE, "middle left")]),
                ui("best_txt", (0.55, 0), (1, 1), (-30, 0), (-60, 0), [text("BEST --:--", 32, GOLD, "middle right")]),
                # beside the best, when it is the relaxed clock's: its clock on mint, as on the level tiles
                ui("relaxed", (1, 0.5), (1, 0.5), (-32, 0), (40, 40), [image("circle", MINT, raycast=False)], [
                    ui("icon", (0.5, 0.5), (0.5, 0.5), (0, 0), (28, 28), [image("clock", PANEL[:3] + (1,), raycast=False)])],
                   active=False),
            ]),
            coin_row("reward", -10, "Reward", "Total_rewardtxt", "200"),
            coin_row("coins", -115, "Your coins", "Total_cointxt", "0"),
        ], [
            # the row is centred on the card: 124 + 124 + 280 + 124 wide, 30 apart
            icon_button("home", (0.5, 0), (-309, 110), (TOUCH, TOUCH), "home", "Home", color=BLUE),
            icon_button("replay", (0.5, 0), (-155, 110), (TOUCH, TOUCH), "replay", "Replay", color=BLUE),
            pill_button("next", (77, 110), (280, 124), "NEXT", "next", GREEN, "Next", amin=(0.5, 0)),
            # the store page, offered where a player has just done well; its label under it
            icon_button("rate", (0.5, 0), (309, 110), (TOUCH, TOUCH), "star", "Rate", color=GOLD, icon_color=(0.1, 0.13, 0.22, 1),
                        children=[ui("label", (0.5, 0), (0.5, 0), (0, -20), (150, 26), [text("RATE US", 20, GOLD)])]),
        ], height=800),
        panel("fail", "TIME'S UP!", RED, [
            ui("msg", (0.5, 0.5), (0.5, 0.5), (0, 90), (840, 80), [text("The passengers missed their connection.", 34, (0.85, 0.88, 0.95, 1))]),
            coin_row("coins", -20, "Your coins", "Total_coinfail", "0"),
        ], [
            # centred: 124 + 380 wide, 40 apart
            icon_button("home", (0.5, 0), (-210, 100), (TOUCH, TOUCH), "home", "Home", color=BLUE),
            pill_button("replay", (82, 100), (380, 124), "TRY AGAIN", "replay", GREEN, "Replay", amin=(0.5, 0)),
        ]),
        panel("pause_panel", "PAUSED", BLUE, [], [
            pill_button("resume", (0, 100), (420, 120), "RESUME", "play", GREEN, "Resume"),
            pill_button("replay", (-160 - TOUCH_GAP / 2, -60), (320, 124), "RETRY", "replay", BLUE, "Replay"),
            pill_button("home", (160 + TOUCH_GAP / 2, -60), (320, 124), "MENU", "home", BLUE, "Home"),
        ] + minimap.pause_toggles("pause_panel"), height=640),
        panel("joystic_pause", "PAUSED", BLUE, [], [
            pill_button("resume", (0, 100), (420, 120), "RESUME", "play", GREEN, "Resume"),
            pill_button("home", (0, -60), (300, 124), "MENU", "home", BLUE, "Home"),
        ] + minimap.pause_toggles("joystic_pause"), height=640),
        panel("Pause_openWorld", "FREE DRIVE", BLUE, [], [
            pill_button("resume", (0, 100), (420, 120), "RESUME", "play", GREEN, "Resume"),
            pill_button("again", (-160 - TOUCH_GAP / 2, -60), (320, 124), "AGAIN", "replay", BLUE, "ReplayOpenWorld"),
            pill_button("home", (160 + TOUCH_GAP / 2, -60), (320, 124), "MENU", "home", BLUE, "Home"),
        ] + minimap.pause_toggles("Pause_openWorld"), height=640),
    ]
    fade = fill("fade", [image("", (0, 0, 0, 1), raycast=False)], active=False)
    # the caption line (a setting): what a sound meant, on a dark band 40 px above the boarding
    # notes, which grow up from the dashboard as it does
    captions = [
        spreads(ui("caption", (0.5, 0), (0.5, 0), (0, 292), (1100, 64), [image("rounded", (0.02, 0.03, 0.06, 0.82), raycast=False),
                                                                     text("", 34, WHITE)], active=False, pivot=(0.5, 0))),
        ent("captions", comps=[{"type": "Captions", "caption_txt": "/HUD/caption"}]),
    ]
    for e in top + doors + overlays:
        if e["name"] in ("timer_img", "passengers"):
            grows(e)
        # the doors' beside the corner's buttons (a finger's size already: only the engine's
        # caption grows) and the notices under the guidance pill keep as far apart as they grow
        if e["name"] in ("btn_open", "btn_close", "crash_txt", "parking"):
            spreads(e)
    for e in panels:
        grows(next(c for c in e["children"] if c["name"] == "card"))
    # under every other part of the HUD: they stand for things out in the world
    tags = [stop_tag("pick_tag", "pin", minimap.PICK_COLOR, "PICK UP"), stop_tag("drop_tag", "flag", minimap.DROP_COLOR, "DROP OFF")]
    kids = tags + top + [rpm_gauge(), guidance(), objective_banner()] + doors + [notices] + overlays + captions + [fade] + panels
    kids.append(ent("click", comps=[{"type": "SoundSource", "clip": "click", "spatial": False, "playOnShown": False, "volume": 0.7},
                                    {"type": "ClickSound"}]))
    return {"name": "HUD", "components": [{"type": "Canvas", "sortOrder": 2}, hud_component(objectives)], "children": kids}


def hud_component(objectives):
    H = "/HUD"
    return {"type": "Hud", "speed_txt": H + "/rpm/speed/speed_txt", "rpm": H + "/rpm", "gear_txt": H + "/rpm/gear/gear_txt",
            "engine_on": H + "/engine/engine_on", "engine_of": H + "/engine/engine_of", "passengers": H + "/passengers",
            "riders_txt": H + "/passengers/happy_passtxt", "waiting": H + "/waiting", "waiting_txt": H + "/waiting/waiting_txt",
            "guide": H + "/guide", "guide_arrow": H + "/guide/arrow_bg/arrow", "guide_txt": H + "/guide/guide_txt",
            "guide_label": H + "/guide/guide_label", "guide_pick": H + "/guide/kind/pick", "guide_drop": H + "/guide/kind/drop",
            "pick_tag": H + "/pick_tag", "drop_tag": H + "/drop_tag", "tags_clear_of": "/Minimap/disc", "objective": H + "/objective",
            "objective_txt": H + "/objective/objective_txt", "objectives": objectives}


def on_foot_canvas():
    """The walking controls of level 1: a joystick, until the driver is in his seat."""
    return {"name": "canvas", "components": [{"type": "Canvas", "sortOrder": 1}], "children": [
        ui("joystick", (0, 0), (0, 0), (260, 260), (320, 320),
           [image("circle", (0.1, 0.12, 0.18, 0.55)), {"type": "Joystick", "handleRange": 0.7}], [
               ui("handle", (0.5, 0.5), (0.5, 0.5), (0, 0), (140, 140), [image("circle", (1, 1, 1, 0.85), raycast=False)])]),
        # where the guidance pill stands while driving, and as much further down under the clock
        spreads(ui("hint", (0.5, 1), (0.5, 1), (0, -190), (900, 80), [image("pill", PANEL, raycast=False)], [
            fill("label", [text("Walk to your bus", 40, WHITE)])])),
    ]}


def driving_canvas(name, prefab, active):
    """A driving-control layout: a plain holder with the layout's canvas under it as "controls",
    so the stops can hide the controls without showing the other layout."""
    e = {"name": name, "children": [{"prefab": prefab, "name": "controls"}]}
    if not active:
        e["active"] = False
    return e
