"""The people of the city: conductors, riders, boarding and alighting passengers, the crowd and
the level-1 walk to the bus. Each function returns entities to add.

Frames:
- pickup(level, stop): children of the level's pick-up stop group, in the parked bus's frame
  (origin between the bus's axles at road level, facing -Z; the kerb at x = +1.75, the
  pavement beyond it, the shelter at x = 4.65, z = -3.5).
- dropoff(level, stop): the same for the drop-off stop group.
- bus(name, seats, conductor_seat, door): children of a bus body, in the bus's frame.
- crowd(spots): the entities DropPoint.people switches on, one per spot (world poses), and
  level 1's marker; benches(spots) the benches they sit on.
- intro(): level 1's walk to the bus at the bus's level-1 start (with level 1's content).

The characters walk by their clips (content/animators.json: walk 1.2 m/s, stairs 0.8 s clips
of 0.5 m/s and 0.45 m/s climb; the conductor's stairs 1.5 s of 0.6 m/s and 0.533 m/s, from the
floor at 0.95 m to the kerb's pavement at 0.15 m and back): zones and
poses below sit where those speeds take them. Their figures are drawn in their own entity's
frame (feet at the origin, +Y up, facing -Z), so the frames they turn in are chosen to keep the
passengers' and conductors' turns upright:
- the conductors sit in a crew frame whose -Z is up (bus model 1 also turned about),
- bus model 1's "Bus" zone (where boarders climb in) has +X up, bus model 2's "Bus" frame -Z up,
- in-bus passengers sit in an upright frame turned so their exit turn faces the door.

Layers: people's bodies are on PEOPLE_LAYER; the exit volumes must be on 13 (bus model 1) and
14 (bus model 2), and no other zone the riding passengers pass through may be on 13 or 14.
"""
import math

import bus_specs
import grid
from util import LAYER_BUS, LAYER_CAMERA, LAYER_GROUND, ent

PEOPLE_LAYER = 16
CROWD = "/city/crowd"
EXIT_LAYER = {"bus1": 13, "bus2": 14}
WALK = 1.2  # m/s, the passengers' walk

# Waiting spots at a pick-up stop, in the stop's frame: those who wait seated sit on the
# shelter's bench (seat top 0.67 m: a seated figure's hips are 0.52 m above its feet), the one
# who waits standing stands on the pavement beyond the shelter's end.
WAIT_SPOTS = [[3.7, 0.15, -1.5], [4.95, 0.15, -3.1], [4.95, 0.15, -3.9], [4.95, 0.15, -2.3], [4.95, 0.15, -4.7]]

# Who waits where, nearest the door first, and who takes their place inside. The last to start
# walking (CivilianFemale3, 7 s after the call) hands over to BusFemale3, so the close button,
# which follows its report, comes when everyone is aboard.
BOARDERS = [("CivilianFemale", "BusFemale2"), ("CivilianFemale2", "BusFemale1"), ("CivilianFemale", "BusFemale"),
            ("CivilianFemale1", "BusFemale"), ("CivilianFemale3", "BusFemale3")]
BOARD_SPOTS = [4, 2, 1, 3, 0]  # index into WAIT_SPOTS, per boarder: CivilianFemale3 waits farthest
RIDERS = ["BusFemale", "BusFemale1", "BusFemale2", "BusFemale", "BusFemale1"]  # seated from the start

# Per in-bus class: the walk to its seat when switched on (after a first pause), and the aisle
# walk of each bus model's departure (s). Their aisle poses are that far from the door, so each
# reaches its exit volume at the end of its walk; riders seated from the start wait in the aisle
# that far behind their seat, so the walk ends beside it. The C++ tables take these values from
# the header this module writes (write_header), so the two never drift apart.
SEAT_WALK = {"BusFemale3": (0.0, 2.5), "BusFemale": (0.0, 2.1), "BusFemale1": (0.1, 1.1), "BusFemale2": (0.0, 1.5)}
AISLE = {"BusFemale3": (2.0, 4.0), "BusFemale": (1.5, 2.5), "BusFemale1": (0.5, 1.0), "BusFemale2": (1.0, 2.2)}

FLOOR = 0.95
DRIVER_Z = -5.2  # the driver's seat, behind the dashboard
WALK_BLEND_LOSS = 0.12  # m: the walk's 0.2 s blend from a standstill


def _door_z(name):
    b = bus_specs.BUS1 if name == "bus1" else bus_specs.BUS2
    return round(b.door_z - b.door_w / 2, 3)


# --- rotations (Euler x, y, z degrees applied z, then x, then y)

def _rx(a):
    a = math.radians(a)
    c, s = math.cos(a), math.sin(a)
    return [[1, 0, 0], [0, c, -s], [0, s, c]]


def _ry(a):
    a = math.radians(a)
    c, s = math.cos(a), math.sin(a)
    return [[c, 0, s], [0, 1, 0], [-s, 0, c]]


def _rz(a):
    a = math.radians(a)
    c, s = math.cos(a), math.sin(a)
    return [[c, -s, 0], [s, c, 0], [0, 0, 1]]


def _mm(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def _mv(a, v):
    return [sum(a[i][k] * v[k] for k in range(3)) for i in range(3)]


def _t(a):
    return [[a[j][i] for j in range(3)] for i in range(3)]


def euler_matrix(e):
    x, y, z = e
    return _mm(_ry(y), _mm(_rx(x), _rz(z)))


def _sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def _r(v, n=3):
    return [round(float(x), n) + 0.0 for x in v]


# Crew frames: the conductors' turns keep their figures upright when the frame's -Z is up.
CREW_FRAME = {"bus1": [90, 180, 0], "bus2": [90, 0, 0]}
# Conductor seat: each class's own seat values, and where that is in the bus.
CONDUCTOR = {"bus1": ("Calinder", [0.01599999, 0.1337001, 0.02480004], [-90, 90, -90]),
             "bus2": ("Calinder1", [-0.023, -0.142, 0.039], [90, 90, -90])}
# In-bus frames: exit turns (0, 90, 0) on bus model 1 and (0, -90, 0) on bus model 2 face the door.
RIDE_FRAME = {"bus1": [0, 180, 0], "bus2": [0, 0, 0]}
# Boarding frames: bus model 1's "Bus" zone has +X up and +Y to the rear, so the turn into the
# aisle (90, -90, 180) stands upright facing the rear; bus model 2's "Bus" frame has -Z up and
# +Y to the front, for the "Blocks" boarding's (-90, 90, -90).
BOARD_FRAME = {"bus1": [90, -90, 180], "bus2": [90, 180, 0]}


def _in_frame(frame_euler, origin, p_bus):
    """A bus-frame point in a frame's local coordinates."""
    return _mv(_t(euler_matrix(frame_euler)), _sub(p_bus, origin))


def _yaw_in(frame_euler, bus_yaw):
    """Local Euler that faces bus-frame yaw `bus_yaw` (degrees, upright) inside an upright frame."""
    return [0, bus_yaw - frame_euler[1], 0]


def _body(radius=0.3, layer=True):
    # Kinematic: their clips move them, and zones see them enter. The capsule comes on aboard.
    return [{"type": "RigidBody", "kinematic": True, "useGravity": False},
            {"type": "Collider", "shape": "sphere", "radius": radius, "center": [0, 0.9, 0]},
            {"type": "Collider", "shape": "capsule", "radius": 0.25, "height": 1.6, "center": [0, 0.85, 0], "enabled": False}]


def _passenger_anim():
    return {"type": "Animator", "controller": "passenger"}


# --- bus bodies

def _in_bus(name, cls, bus, pos, rot, seat, active=False):
    """An in-bus passenger of `bus` in its ride frame: waits switched off (or rides from the start)."""
    return ent(name, pos=pos, rot=rot, layer=PEOPLE_LAYER, active=None if active else False, comps=[
        _passenger_anim(), *_body(),
        {"type": cls, "target": "../door_face", "sitpos": "../" + seat, "standpos": "../aisle_" + cls,
         "bus1": "/buses/bus1", "bus2": "/buses/bus2"}])


def seat_walk_length(cls):
    """How far an in-bus passenger's walk to its seat carries it (its clip blends in first)."""
    return SEAT_WALK[cls][1] * WALK - WALK_BLEND_LOSS


def rider_start(seat, cls):
    """Where a rider seated at the level start waits: in the aisle behind its seat (bus frame)."""
    side = 0.3 if seat[0] > 0 else -0.3
    return [side, FLOOR, round(seat[2] + seat_walk_length(cls), 3)]


def in_bus_path(bus, level, i):
    return "/buses/%s/ride/l%d_%d" % (bus, level, i)


def rider_path(bus, i):
    return "/buses/%s/ride/rider_%d" % (bus, i)


def bus(name, seats, conductor_seat, door):
    zc = _door_z(name)
    model2 = name == "bus2"
    kids = []

    # The conductor: seated just inside the door, so he steps down through it facing out.
    cls, class_seat, seat_turn = CONDUCTOR[name]
    crew = CREW_FRAME[name]
    seat_bus = [1.0, FLOOR, zc + 0.3]
    origin = _sub(seat_bus, _mv(euler_matrix(crew), class_seat))
    # He climbs back in from where his stairs took him: on the pavement, a step off the door.
    foot = _in_frame(crew, origin, [1.9, 0.15, zc + 0.3])
    kids.append(ent("crew", pos=_r(origin, 4), rot=crew, children=[
        ent("calinder", pos=class_seat, rot=seat_turn, active=False, comps=[
            {"type": "Animator", "controller": "conductor"},
            {"type": "SoundSource", "clip": "call", "enabled": False, "holdsInPause": True},
            {"type": cls, "target": "../stairs_foot"}]),
        ent("stairs_foot", pos=_r(foot, 4)),
    ]))

    # The driver in his seat: the level start (or level 1's walk-in) switches the bus in play's on.
    kids.append(ent("driver_inbus", pos=[-0.75, FLOOR, DRIVER_Z], rot=[0, 0, 0], active=False, comps=[_passenger_anim()]))

    # Where boarders climb in: bus model 1 by its "Bus" zone, bus model 2 by its "Blocks" zone
    # (its "Bus" entity is only the frame they ride in).
    bf = BOARD_FRAME[name]
    local = lambda size_bus: [abs(x) for x in _r(_mv(_t(euler_matrix(bf)), size_bus))]
    zone_pos = [2.05, 0.9, zc]
    if model2:
        kids.append(ent("board", tag="Bus", pos=zone_pos, rot=bf))
        kids.append(ent("board_zone", tag="Blocks", pos=zone_pos, comps=[
            {"type": "Collider", "shape": "box", "size": [0.4, 1.8, 1.0], "trigger": True}]))
    else:
        kids.append(ent("board", tag="Bus", pos=zone_pos, rot=bf, comps=[
            {"type": "Collider", "shape": "box", "size": local([0.4, 1.8, 1.0]), "trigger": True}]))

    # The ride frame: seats, aisle poses, the exit volume, "BusInTrigger" and the passengers.
    rf = RIDE_FRAME[name]
    to_ride = lambda p: _r(_in_frame(rf, [0, 0, 0], p))
    facing_front = _yaw_in(rf, 0)
    ride = [ent("door_face", pos=to_ride([2.4, FLOOR, zc]))]
    for k, s in enumerate(seats):
        ride.append(ent("seat_%d" % k, pos=to_ride(s), rot=facing_front))
    for c, (a1, a2) in AISLE.items():
        aisle = a2 if model2 else a1
        ride.append(ent("aisle_" + c, pos=to_ride([0, FLOOR, zc + 0.6 + 0.9 * aisle * WALK]), rot=facing_front))
    ride.append(ent("exit", layer=EXIT_LAYER[name], pos=to_ride([0, FLOOR + 0.9, zc]), comps=[
        {"type": "Collider", "shape": "box", "size": [1.0, 1.8, 0.6], "trigger": True}]))
    ride.append(ent("BusInTrigger", layer=PEOPLE_LAYER, pos=to_ride([0, 2.6, zc - 0.8]), comps=[
        {"type": "RigidBody", "kinematic": True, "useGravity": False, "freezePosition": [1, 1, 1], "freezeRotation": [1, 1, 1]},
        {"type": "Collider", "shape": "box", "size": [0.3, 0.2, 0.3], "enabled": False}]))
    # Riders seated at the level start (the intro seats them in level 1). Switching one on runs
    # its walk to the seat, so each waits in the aisle where that walk ends beside its seat,
    # a little to its seat's side so that two of them never share a spot.
    for i, cls in enumerate(RIDERS):
        ride.append(_in_bus("rider_%d" % i, cls, name, to_ride(rider_start(seats[i], cls)), facing_front, "seat_%d" % i))
    # Each level's boarders take the places of passengers of their own: one only walks to its
    # seat the first time it is switched on. They appear behind the exit volume, facing the rear.
    for level in range(6, 21):
        base = 5 if level % 2 == 0 else 0
        for i, (_, cls) in enumerate(BOARDERS):
            ride.append(_in_bus("l%d_%d" % (level, i), cls, name, to_ride([0, FLOOR, zc + 1.3]), _yaw_in(rf, 180),
                                "seat_%d" % min(base + i, len(seats) - 1)))
    kids.append(ent("ride", rot=rf, children=ride))
    return kids


# --- stops

def pickup(level, stop):
    """The level's boarders waiting at its pick-up stop, with their waypoints and turning zones."""
    kids = []
    for bus_name, suffix in (("bus1", ""), ("bus2", "new")):
        zc = _door_z(bus_name)
        kids.append(ent("wp1" + suffix, pos=[2.6, 0.15, zc + 1.0]))
        kids.append(ent("wp2" + suffix, pos=[1.3, 0.15, zc]))
    # One turning zone serves both bus models' first waypoints.
    kids.append(ent("turn", tag="Driver", pos=[2.6, 0.9, -4.1], comps=[
        {"type": "Collider", "shape": "box", "size": [0.5, 1.8, 1.8], "trigger": True}]))
    for i, (cls, _) in enumerate(BOARDERS):
        p = WAIT_SPOTS[BOARD_SPOTS[i]]
        comp = {"type": cls, "target": "../wp1", "target1": "../wp2", "targetnew": "../wp1new",
                "targetnew1": "../wp2new", "people": [in_bus_path("bus2", level, i), in_bus_path("bus1", level, i)],
                "bus1": "/buses/bus1", "bus2": "/buses/bus2"}
        kids.append(ent("%s_%d" % (cls, i), pos=p, rot=[0, 90, 0], tag="People", layer=PEOPLE_LAYER,
                        comps=[_passenger_anim(), *_body(), comp]))
    return [ent("people", children=kids)]


def dropoff(level, stop):
    """Levels without a pick-up count the passengers already on board here."""
    if level >= 6:
        return []
    return [ent("people", children=[ent("riding_%d" % i, tag="People") for i in range(5)])]


def crowd(spots):
    """Bystanders who get up and follow bus model 1's conductor's call (scenery), each on a
    bench of its own (a seated figure on bare pavement looks wrong): spots are (position, yaw)
    pairs, the bench's front under the figure's knees. The city's crowd group, always on, also
    holds level 1's marker: its Driver starts in every level, seats the crew of the bus in play
    and, but in level 1, switches itself off at once."""
    out = []
    for i, (p, yaw) in enumerate(spots):
        out.append(ent("crowd_%d" % i, pos=p, rot=[0, yaw, 0], active=False,
                       comps=[_passenger_anim(), {"type": "People"}]))
    return out + [intro_marker()]


def benches(spots):
    """The crowd's benches (city scenery, on with the city)."""
    from util import part
    return [part("bench_%d" % i, "box", [p[0], p[1] + 0.43, p[2]], [0.5, 0.1, 0.46], ["bench"], rot=[0, yaw, 0], children=[
        part("legs", "box", [0, -0.22, 0], [0.4, 0.34, 0.3], ["pole"])]) for i, (p, yaw) in enumerate(spots)]


# --- level 1: the walk to the bus

def _world(start, yaw, p):
    a = math.radians(yaw)
    x, y, z = p
    return _r([start[0] + x * math.cos(a) + z * math.sin(a), start[1] + y, start[2] - x * math.sin(a) + z * math.cos(a)])


def _intro_frame():
    return [grid.DEPOT_X, 0.0, grid.DEPOT_Z1 - 14], 0.0


def _driver_refs(bus):
    return {"driver_inbus": "/buses/%s/driver_inbus" % bus, "calinder": "/buses/%s/crew/calinder" % bus,
            "passenger_inbus": [rider_path(bus, i) for i in range(5)]}


def intro_marker():
    """Level 1's marker at the bus door, with the Driver that runs the walk-in. Its references
    name both bus models' crews; it takes those of the bus in play."""
    start, yaw = _intro_frame()
    zc = (_door_z("bus1") + _door_z("bus2")) / 2
    walk = INTRO_ROOT + "/walk"
    driver = {"type": "Driver", "driver": walk + "/walker", **_driver_refs("bus1"),
              **{k + "1": v for k, v in _driver_refs("bus2").items()}, "bus2": "/buses/bus2",
              "passenger": [walk + "/waiting/waiting_%d" % i for i in range(5)],
              "img": "/HUD/fade", "pic": "/HUD/fade", "canvas": "/canvas", "drvcanvas": "/drvcanvas",
              "drvcanvas1": "/drvcanvas1", "infopanel": "/intro_info/panel", "txtinfo": "/intro_info/panel/txtinfo"}
    return ent("intro", children=[
        ent("marker", pos=_world(start, yaw, [2.6, 0, zc]), comps=[
            {"type": "MeshRenderer", "mesh": "cylinder", "size": [1.4, 0.04, 1.4], "materials": ["marker_pick"], "castShadow": False,
             "enabled": False},
            {"type": "Collider", "shape": "capsule", "radius": 0.7, "height": 2.0, "center": [0, 1.0, 0], "trigger": True},
            driver])])


INTRO_ROOT = "/levels/level_1"


def intro():
    """Level 1's walk-in, with level 1's content (off in every other level and in free drive):
    the walking driver, the camera that follows him and the five passengers waiting at the door.
    Also the intro's information panel (a root canvas, hidden until the driver has boarded)."""
    start, yaw = _intro_frame()
    zc = (_door_z("bus1") + _door_z("bus2")) / 2
    # He starts behind the door, so the walk up the bus's side is up the stick and up the screen.
    walker_p = _world(start, yaw, [7.0, 0, zc + 10.0])
    waiting = [ent("waiting_%d" % i, pos=_world(start, yaw, [3.6 + 0.5 * (i % 2), 0, zc + 1.5 + 0.9 * i]),
                   rot=[0, yaw + 90, 0], comps=[{"type": "Animator", "controller": "walker"}]) for i in range(5)]
    walk = ent("walk", children=[
        ent("walker", pos=walker_p, rot=[0, yaw, 0], tag="Driver", comps=[
            {"type": "Animator", "controller": "walker"},
            {"type": "RigidBody", "mass": 75, "freezeRotation": [1, 1, 1]},
            {"type": "Collider", "shape": "capsule", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0], "friction": 0},
            {"type": "SoundSource", "clip": "footsteps", "loop": True, "enabled": False, "holdsInPause": True},
            {"type": "PlayerController", "_body": ".", "_joystick": "/canvas/joystick", "_animation": ".", "_moveSpeed": 3.2},
            {"type": "WalkGuide", "walker": ".", "marker": "/city/crowd/intro/marker", "label": "/canvas/hint/label",
             "pin": "./pin", "pinHeight": 2.4}], children=[
            # The pin over the door (placed by WalkGuide; goes with him when he boards).
            ent("pin", rot=[180, 0, 0], comps=[
                {"type": "MeshRenderer", "mesh": "cone", "size": [0.9, 1.2, 0.9], "materials": ["marker_pick"], "castShadow": False}])]),
        # Its heading never turns (up the stick is up the screen); it climbs over what would hide him.
        ent("walkcam", pos=_world(start, yaw, [7.0, 8.0, zc + 17.0]), comps=[
            {"type": "Camera", "depth": -1, "fov": 60},
            {"type": "WalkCamera", "target": "../walker", "distance": 9, "pitch": 38,
             "layers": [LAYER_GROUND, LAYER_CAMERA, LAYER_BUS], "frame": "/city/crowd/intro/marker"}]),
        ent("waiting", children=waiting),
    ])
    info = {"name": "intro_info", "components": [{"type": "Canvas", "sortOrder": 6}], "children": [
        {"name": "panel", "active": False, "position": [0, -200, 0], "components": [
            {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "size": [1100, 150]},
            {"type": "Image", "sprite": "rounded", "color": [0.08, 0.1, 0.16, 0.85], "raycastTarget": False}],
         "children": [{"name": "txtinfo", "active": False, "components": [
             {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
             {"type": "Text", "text": "Level 1: drive your passengers to the stop before the clock runs out.", "fontSize": 40,
              "color": [1, 1, 1, 1]}]}]}]}
    return walk, info


# --- the values the passenger classes share with this module

def _num(v):
    return repr(float(v))


def _vec(v):
    return "{%s}" % ", ".join(_num(x) for x in v)


def walks_header():
    """src/passengers/walks.h: the walk times and conductor seats above, for the C++ tables."""
    lines = ["#pragma once",
             "// Written by tools/citygen/people.py (python3 tools/citygen/main.py): edit the values there.",
             "// The stops' zones, aisle poses and riders' places are set for these walks and seats, so the",
             "// classes and the generator read them from one place.",
             '#include "passengers/passengers.h"', "", "namespace cb::walks {", "",
             "struct InBusWalks {",
             "  double seatDelay, seatWalk;        // before the walk to the seat, and the walk",
             "  double aisleWalk, newAisleWalk;    // the departure's aisle walk on bus model 1 and 2",
             "};", ""]
    for cls in ("BusFemale3", "BusFemale", "BusFemale1", "BusFemale2"):
        (d, w), (a1, a2) = SEAT_WALK[cls], AISLE[cls]
        lines.append("inline constexpr InBusWalks %s{%s, %s, %s, %s};" % (cls, _num(d), _num(w), _num(a1), _num(a2)))
    lines += ["", "struct ConductorSeat {", "  Vec3d pos, turn;  // in his crew frame", "};", ""]
    for bus in ("bus1", "bus2"):
        cls, pos, turn = CONDUCTOR[bus]
        lines.append("inline constexpr ConductorSeat %s{%s, %s};" % (cls, _vec(pos), _vec(turn)))
    lines += ["", "}  // namespace cb::walks", ""]
    return "\n".join(lines)

