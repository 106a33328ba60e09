"""Small helpers for building scene entities as plain dicts."""
import math

# Physics layers the city uses.
LAYER_BUS = 8
LAYER_CAR = 9
LAYER_KERB = 10
LAYER_GROUND = 11
LAYER_OBSTACLE = 12   # crashes into these make the passengers complain
LAYER_PEOPLE = 16       # people.PEOPLE_LAYER; 13 and 14 are the buses' exit volumes
LAYER_SIGNAL_ZONE = 17
LAYER_ZONE = 15
LAYER_CAMERA = 18  # shapes only the chase camera keeps out of: nothing collides with them

# A button a finger presses is at least this big (reference pixels of the 1920 x 1080 screen),
# and this far from the next one: 44 and 8 CSS px on a phone held sideways, whose 390 CSS px of
# height are the reference's 1080.
TOUCH = 124
TOUCH_GAP = 24


def r3(v):
    return [round(float(x), 3) for x in v]


def ent(name, pos=None, rot=None, scale=None, tag=None, layer=None, active=None, comps=None, children=None):
    e = {"name": name}
    if tag:
        e["tag"] = tag
    if layer:
        e["layer"] = layer
    if active is False:
        e["active"] = False
    if pos is not None and any(abs(x) > 1e-9 for x in pos):
        e["position"] = r3(pos)
    if rot is not None and any(abs(x) > 1e-9 for x in rot):
        e["rotation"] = r3(rot)
    if scale is not None:
        e["scale"] = r3(scale)
    if comps:
        e["components"] = comps
    if children:
        e["children"] = children
    return e


def inst(prefab, name, pos=None, rot=None, active=None, tag=None, set_=None, children=None):
    e = {"prefab": prefab, "name": name}
    if pos is not None:
        e["position"] = r3(pos)
    if rot is not None and any(abs(x) > 1e-9 for x in rot):
        e["rotation"] = r3(rot)
    if active is not None:
        e["active"] = active
    if tag:
        e["tag"] = tag
    if set_:
        e["set"] = set_
    if children:
        e["children"] = children
    return e


def mesh(kind, size, mats, shadow=True):
    c = {"type": "MeshRenderer", "mesh": kind, "size": r3(size), "materials": list(mats)}
    if not shadow:
        c["castShadow"] = False
    return c


def box_collider(size, center=(0, 0, 0), trigger=False, friction=None):
    c = {"type": "Collider", "shape": "box", "size": r3(size)}
    if any(abs(x) > 1e-9 for x in center):
        c["center"] = r3(center)
    if trigger:
        c["trigger"] = True
    if friction is not None:
        c["friction"] = friction
    return c


def part(name, kind, pos, size, mats, rot=None, shadow=True, **kw):
    """A renderable piece: an entity with one mesh."""
    return ent(name, pos=pos, rot=rot, comps=[mesh(kind, size, mats, shadow)], **kw)


def yaw_of(d):
    """Yaw (degrees) that turns an entity's forward (-Z) to the horizontal direction d."""
    return math.degrees(math.atan2(-d[0], -d[2]))


def look_rot(eye, target):
    """Euler (x, y, 0) for a camera at eye looking at target."""
    dx, dy, dz = (target[i] - eye[i] for i in range(3))
    yaw = math.degrees(math.atan2(-dx, -dz))
    pitch = math.degrees(math.atan2(dy, math.hypot(dx, dz)))
    return [pitch, yaw, 0]


def rotate_y(v, yaw_deg):
    """v rotated about +Y by yaw (the entity convention)."""
    a = math.radians(yaw_deg)
    x, y, z = v
    return [x * math.cos(a) + z * math.sin(a), y, -x * math.sin(a) + z * math.cos(a)]


def add(a, b):
    return [a[i] + b[i] for i in range(3)]


def scale(a, k):
    return [x * k for x in a]


def ui(name, amin, amax, pos, size, comps=None, children=None, active=None, pivot=None, rot=None):
    rt = {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "size": list(size)}
    if pivot:
        rt["pivot"] = list(pivot)
    cs = [rt] + (comps or [])
    e = {"name": name}
    if active is False:
        e["active"] = False
    if pos and any(abs(x) > 1e-9 for x in pos):
        e["position"] = [pos[0], pos[1], 0]
    if rot:
        e["rotation"] = [0, 0, rot]
    e["components"] = cs
    if children:
        e["children"] = children
    return e


def image(sprite="", color=(1, 1, 1, 1), raycast=None, opacity=None):
    c = {"type": "Image", "sprite": sprite, "color": [round(x, 3) for x in color]}
    if raycast is not None:
        c["raycastTarget"] = raycast
    if opacity is not None:
        c["opacity"] = opacity
    return c


def text(t, size=36, color=(1, 1, 1, 1), align="center", bold=True):
    return {"type": "Text", "text": t, "fontSize": size, "color": [round(x, 3) for x in color], "alignment": align, "bold": bold}


def button(target, action="", down="", up="", arg=None):
    c = {"type": "Button", "target": target}
    if action:
        c["action"] = action
    if down:
        c["down"] = down
    if up:
        c["up"] = up
    if arg is not None:
        c["arg"] = arg
    return c


def fill(name, comps=None, children=None, active=None):
    """A UI element filling its parent."""
    return ui(name, (0, 0), (1, 1), (0, 0), (0, 0), comps, children, active)
