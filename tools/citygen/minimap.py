"""The minimap: a round map in the top-left corner of the game scene (a canvas of its own under
the HUD's panels). Every line piece and dot sits in a slot of its own, so the pieces that meet
at a joint are not siblings lying on one another."""
import grid
from util import TOUCH, ent, fill, image, text, ui

ROADS, ROUTE, STOPS, SIGNALS = 48, 64, 2, 40
RADIUS = 130


def streets():
    """The street centre lines (x0, z0, x1, z1), crossing to crossing, and the depot's drive."""
    out = []
    for i in range(grid.BLOCKS + 1):
        for j in range(grid.BLOCKS):
            a, b = j * grid.PITCH, (j + 1) * grid.PITCH
            out.append([i * grid.PITCH, a, i * grid.PITCH, b])
            out.append([a, i * grid.PITCH, b, i * grid.PITCH])
    z1 = (grid.DEPOT_Z0 + grid.DEPOT_Z1) / 2
    out.append([grid.DEPOT_X, grid.EXTENT, grid.DEPOT_X, z1])
    out.append([grid.DEPOT_X - 40, z1, grid.DEPOT_X + 40, z1])
    return out


def _slots(name, n, size, color, sprite=""):
    return ent(name, children=[ent("s%d" % i, active=False, children=[
        ui("piece", (0.5, 0.5), (0.5, 0.5), (0, 0), size, [image(sprite, color, raycast=False)])]) for i in range(n)])


PICK_COLOR = (0.2, 0.85, 0.4, 1)
DROP_COLOR = (1.0, 0.78, 0.15, 1)


def stop_faces():
    """A stop's mark on the map: child 0 the pick-up's (a pin), child 1 the drop-off's (a
    chequered flag), each with its word on a dark tag beside it, so neither is told by colour alone."""
    def face(name, sprite, color, word, active):
        return fill(name, [image(sprite, color, raycast=False)], [
            ui("tag", (1, 0.5), (1, 0.5), (66, 0), (124, 24), [image("pill", (0.02, 0.03, 0.06, 0.85), raycast=False)], [
                fill("label", [text(word, 16, color)])])], active=active)
    return [face("pick", "pin", PICK_COLOR, "PICK UP", True), face("drop", "flag", DROP_COLOR, "DROP OFF", False)]


def canvas(covers):
    M = "/Minimap/disc"
    comp = {"type": "Minimap", "disc": M, "roads": M + "/roads", "route": M + "/route", "stops": M + "/stops",
            "signals": M + "/signals", "covers": covers, "streets": streets(), "metres": 140, "radiusPx": RADIUS,
            "roadWidth": 12, "routeWidth": 7}
    disc = ui("disc", (0, 1), (0, 1), (40 + RADIUS, -(190 + RADIUS)), (2 * RADIUS, 2 * RADIUS),
              [image("circle", (0.08, 0.1, 0.14, 0.72), raycast=False)], [
                  _slots("roads", ROADS, (10, 12), (0.62, 0.66, 0.74, 0.9)),
                  _slots("route", ROUTE, (10, 7), (0.25, 0.75, 1.0, 1)),
                  ent("stops", children=[ent("s%d" % i, active=False, children=[
                      ui("piece", (0.5, 0.5), (0.5, 0.5), (0, 0), (30, 30), [], stop_faces())]) for i in range(STOPS)]),
                  # each signal's phase in its colour and its shape (red square, amber diamond, green circle)
                  _slots("signals", SIGNALS, (20, 20), (0.2, 0.85, 0.35, 1), "circle"),
                  # the arrow sprite points right: turned to point up, the bus's heading
                  ui("bus", (0.5, 0.5), (0.5, 0.5), (0, 0), (30, 30), [image("arrow", (1, 1, 1, 1), raycast=False)], rot=90),
                  fill("frame", [image("ring", (1, 1, 1, 0.5), raycast=False)]),
              ], active=False)
    return {"name": "Minimap", "components": [{"type": "Canvas", "sortOrder": 1}, comp], "children": [disc]}


def hints_canvas(covers, yields):
    """The first-time hints: one card beside the road on the right (clear of the road ahead, the
    pedals and the buttons); a tap on it takes it away."""
    H = "/Hints"
    comp = {"type": "Hints", "card": H + "/card", "label": H + "/card/label", "covers": covers, "yields": yields}
    card = ui("card", (1, 0.5), (1, 0.5), (-(260 + 40), -25), (520, 150),
              [image("rounded", (0.06, 0.3, 0.55, 0.92)), {"type": "Button", "target": H, "action": "Dismiss"}], [
                  ui("icon", (0, 0.5), (0, 0.5), (60, 0), (64, 64), [image("info", (1, 1, 1, 1), raycast=False)]),
                  ui("label", (0, 0), (1, 1), (50, 0), (-130, -16), [text("", 32, (1, 1, 1, 1))]),
              ], active=False)
    return {"name": "Hints", "components": [{"type": "Canvas", "sortOrder": 1}, comp], "children": [card]}



def toggle(panel, name, x, y, caption, key):
    """An on/off switch of the pause panels for a setting kept as an off key in the save data."""
    me = "/HUD/%s/card/%s" % (panel, name)
    return ui(name, (0.5, 0.5), (0.5, 0.5), (x, y), (280, TOUCH),
              [image("pill", (1, 1, 1, 0.08)), {"type": "Button", "target": me, "action": "Toggle"},
               {"type": "PrefToggle", "key": key, "on_face": me + "/on", "off_face": me + "/off"}], [
                  ui("label", (0, 0), (0.55, 1), (24, 0), (-24, 0), [text(caption, 28, (1, 1, 1, 1), "middle left")]),
                  ui("on", (1, 0.5), (1, 0.5), (-62, 0), (100, 52), [image("rounded", (0.18, 0.72, 0.35, 1), raycast=False)], [
                      fill("label", [text("ON", 26, (1, 1, 1, 1))])]),
                  ui("off", (1, 0.5), (1, 0.5), (-62, 0), (100, 52), [image("rounded", (0.45, 0.47, 0.52, 1), raycast=False)], [
                      fill("label", [text("OFF", 26, (1, 1, 1, 1))])], active=False),
              ])


def pause_toggles(panel, y=-60 - 62 - 24 - 62):  # a gap under the row of AGAIN and MENU
    return [toggle(panel, "map", -160, y, "MAP", "MinimapOff"), toggle(panel, "hints", 160, y, "HINTS", "HintsOff")]
