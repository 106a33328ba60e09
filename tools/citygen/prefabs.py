"""Prefabs: everything the city repeats. Each is one entity tree written to content/prefabs/."""
from util import (look_rot, LAYER_CAMERA, LAYER_CAR, LAYER_GROUND, LAYER_KERB, LAYER_OBSTACLE, LAYER_SIGNAL_ZONE, LAYER_ZONE, box_collider, ent, mesh,
                  part, rotate_y)
import grid


def road_segment():
    """A street between two intersections, along local Z (66 m, four lanes)."""
    length = grid.PITCH - 2 * grid.ROAD_HALF
    return ent("road", comps=[mesh("box", [2 * grid.ROAD_HALF, 0.02, length], ["road"], shadow=False)],
               pos=[0, 0.01, 0])


def _signal_head(name, yaw, offset):
    """Pole at the near-right corner of an approach, lamps facing the traffic that comes up it."""
    x, z = grid.ROAD_HALF + 1.2, 18.5  # on the pavement, past the rounded kerb
    p = rotate_y([x, 0, z], yaw)
    # Each lamp has its place (red on top) and its shape (red a square, amber a diamond, green a
    # circle); red and green stand dark behind when unlit (amber, between them, is read by its
    # place and shape when lit), so a signal reads without its colours.
    lamps = []
    shapes = (("red", "lamp_red", "box", [0.25, 0.25, 0.06], None), ("amber", "lamp_amber", "box", [0.19, 0.19, 0.06], [0, 0, 45]),
              ("green", "lamp_green", "cylinder", [0.24, 0.06, 0.24], [90, 0, 0]))
    for i, (lname, mat, kind, size, rot) in enumerate(shapes):
        y = 0.32 - 0.32 * i
        if lname != "amber":
            lamps.append(part(lname + "_off", kind, [0, y, 0.158], size, ["lamp_off"], rot=rot, shadow=False))
        lamps.append(part(lname, kind, [0, y, 0.17], size, [mat], rot=rot, shadow=False, active=(lname == "green")))
    head = ent("head", pos=[0, 3.6, 0], comps=[mesh("box", [0.38, 1.05, 0.3], ["signal_housing"])], children=lamps)
    return ent(name, pos=p, rot=[0, yaw, 0],
               comps=[{"type": "TrafficLight", "stopZone": "../zone_" + name[4:], "red": "./head/red",
                       "amber": "./head/amber", "green": "./head/green", "greenTime": 14, "amberTime": 3,
                       "redTime": 21, "offset": offset}],
               children=[part("pole", "cylinder", [0, 1.8, 0], [0.14, 3.6, 0.14], ["pole"]), head])


def _zone(name, yaw):
    z0, z1 = grid.SIGNAL_ZONE
    x0, x1 = grid.SIGNAL_ZONE_X
    c = rotate_y([(x0 + x1) / 2, 1.25, (z0 + z1) / 2], yaw)
    return ent(name, pos=c, rot=[0, yaw, 0], tag="Stop", layer=LAYER_SIGNAL_ZONE, active=False,
               comps=[box_collider([x1 - x0, 2.5, z1 - z0], trigger=True)])


def _markings(yaw, prefix):
    """Zebra crossing and stop line of one approach."""
    a, b = grid.CROSSWALK
    zebra = part(prefix + "zebra", "box", rotate_y([0, 0.012, (a + b) / 2], yaw), [2 * grid.ROAD_HALF, 0.02, b - a],
                 ["crossing"], rot=[0, yaw, 0], shadow=False)
    line = part(prefix + "stopline", "box", rotate_y([grid.ROAD_HALF / 2, 0.014, grid.STOP_LINE + 0.2], yaw),
                [grid.ROAD_HALF - 0.3, 0.02, 0.4], ["paint_white"], rot=[0, yaw, 0], shadow=False)
    return [zebra, line]


APPROACHES = (("s", 0), ("e", 90), ("n", 180), ("w", 270))
EW_OFFSET = 19.0  # the crossing approaches' green starts after ours: 14 s + 3 s amber + 2 s all red


def intersection_signals():
    """A crossing with a signal on each approach: north-south and east-west take turns."""
    kids = [part("asphalt", "box", [0, 0.011, 0], [2 * grid.ROAD_HALF, 0.02, 2 * grid.ROAD_HALF], ["asphalt"],
                 shadow=False)]
    for key, yaw in APPROACHES:
        kids += _markings(yaw, key + "_")
    for key, yaw in APPROACHES:
        kids.append(_zone("zone_" + key, yaw))
    for key, yaw in APPROACHES:
        kids.append(_signal_head("sig_" + key, yaw, 0.0 if yaw in (0, 180) else EW_OFFSET))
    return ent("intersection", children=kids)


def intersection_plain():
    return ent("intersection", children=[
        part("asphalt", "box", [0, 0.011, 0], [2 * grid.ROAD_HALF, 0.02, 2 * grid.ROAD_HALF], ["asphalt"], shadow=False)])


def building():
    """A building: its walls and roof in one box, a roof cap; sizes and materials are set per instance."""
    return ent("building", layer=LAYER_GROUND, comps=[box_collider([16, 20, 16], [0, 10, 0])], children=[
        part("body", "box", [0, 10, 0], [16, 20, 16], ["fac_cream", "roof_flat"]),
        part("cap", "box", [0, 20.35, 0], [16.4, 0.7, 16.4], ["roof_flat"]),
    ])


def building_tiered():
    """A tower on a wider base."""
    return ent("building", layer=LAYER_GROUND, comps=[box_collider([18, 8, 18], [0, 4, 0])], children=[
        part("base", "box", [0, 4, 0], [18, 8, 18], ["fac_ochre", "roof_flat"]),
        part("tower", "box", [0, 18, 0], [12, 20, 12], ["fac_steel", "roof_flat"]),
    ])


def building_pitched():
    """A low house with a pitched roof (a box turned 45 degrees about its length)."""
    return ent("building", layer=LAYER_GROUND, comps=[box_collider([14, 8, 12], [0, 4, 0])], children=[
        part("body", "box", [0, 4, 0], [14, 8, 12], ["fac_rose", "roof"]),
        part("roof", "box", [0, 8.0, 0], [14.4, 6.0, 6.0], ["roof"], rot=[45, 0, 0]),
    ])


def tree():
    return ent("tree", children=[
        part("trunk", "cylinder", [0, 1.3, 0], [0.3, 2.6, 0.3], ["trunk"]),
        part("crown", "sphere", [0, 3.6, 0], [3.0, 2.8, 3.0], ["leaves"]),
        _camera_shape([{"type": "Collider", "shape": "sphere", "radius": 1.5, "center": [0, 3.6, 0]},
                       box_collider([0.4, 2.6, 0.4], [0, 1.3, 0])]),
    ])


def _camera_shape(colliders):
    """What the chase camera keeps out of (it rises over it): nothing else collides with it."""
    return ent("camera_shape", layer=LAYER_CAMERA, comps=colliders)


def street_lamp():
    """A lamp post on the kerb side of the pavement; the head reaches over the road (-X)."""
    return ent("lamp", children=[
        part("pole", "cylinder", [0, 3.0, 0], [0.15, 6.0, 0.15], ["pole"]),
        part("head", "box", [-0.9, 5.95, 0], [1.9, 0.16, 0.32], ["lamp"]),
        _camera_shape([box_collider([0.3, 6.0, 0.3], [0, 3.0, 0]), box_collider([1.9, 0.3, 0.4], [-0.9, 5.95, 0])]),
    ])


def traffic_car():
    """A city car. Children by index: 0 body, 1 cabin, 2 windscreen, 3 rear window, 4-7 wheels,
    8 headlights, 9 tail lights, 10 the front sensor point, 11 the crash effect."""
    wheels = []
    for i, (x, z) in enumerate(((-0.8, -1.35), (0.8, -1.35), (-0.8, 1.4), (0.8, 1.4))):
        wheels.append(part("wheel%d" % i, "wheel", [x, 0.34, z], [0.22, 0.68, 0.68], ["tyre"], rot=[0, 0, 0]))
    crash = ent("crash", pos=[0, 1.0, -1.6], active=False, children=[
        part("flash", "sphere", [0, 0, 0], [2.2, 1.6, 2.2], ["crash"], shadow=False),
    ])
    return ent("car", tag="IaCar", layer=LAYER_CAR, comps=[
        {"type": "RigidBody", "mass": 1200, "kinematic": True},
        box_collider([1.8, 1.3, 4.4], [0, 0.8, 0]),
        {"type": "TrafficCar", "points": [[0, 0, 0], [0, 0, -10]], "speed": 9},
        {"type": "SoundSource", "clip": "crash", "enabled": False, "volume": 0.9, "holdsInPause": True},
    ], children=[
        part("body", "box", [0, 0.62, 0], [1.8, 0.65, 4.4], ["car_red"]),
        part("cabin", "box", [0, 1.2, 0.25], [1.6, 0.55, 2.3], ["car_red"]),
        part("windscreen", "box", [0, 1.2, -0.93], [1.5, 0.5, 0.06], ["glass"], rot=[-25, 0, 0]),
        part("rear_window", "box", [0, 1.2, 1.42], [1.5, 0.48, 0.06], ["glass"], rot=[20, 0, 0]),
    ] + wheels + [
        part("headlights", "box", [0, 0.7, -2.21], [1.5, 0.14, 0.04], ["headlight"], shadow=False),
        part("taillights", "box", [0, 0.75, 2.21], [1.5, 0.12, 0.04], ["taillight"], shadow=False),
        ent("front", pos=[0, 0.8, -2.3]),
        crash,
    ])


def stop_shelter():
    """A bus stop: local frame of the parked bus (origin between its axles, facing -Z); the kerb
    is at x = +1.75, the shelter stands on the pavement by the bus's front door."""
    k = grid.ROAD_HALF - grid.LANE_OUT
    x = k + 2.9
    return ent("shelter", children=[
        part("roof", "box", [x, 2.6, -3.5], [1.9, 0.12, 4.6], ["pole"]),
        part("back", "box", [x + 0.85, 1.4, -3.5], [0.06, 2.3, 4.4], ["shelter_glass"]),
        part("bench", "box", [x + 0.4, 0.62, -3.5], [0.6, 0.1, 3.2], ["bench"]),
        _camera_shape([box_collider([1.9, 2.7, 4.6], [x, 1.35, -3.5])]),
        part("sign", "box", [k + 0.6, 2.4, -7.2], [0.08, 0.7, 0.7], ["sign_blue"], children=[
            part("post", "cylinder", [0, -1.2, 0], [0.08, 2.3, 0.08], ["pole"])]),
        # a bus with a wheel up on the kerb reaches the post: it stops there (people pass it)
        ent("post_solid", layer=LAYER_KERB, comps=[box_collider([0.1, 2.75, 0.1], [k + 0.6, 1.375, -7.2])]),
    ])


def pickup_stop():
    """The pick-up stop of a level, in the parked bus's frame: the zone the bus drives into
    ("Pick2"), its marker ("Pick"), the parking position ("Pick3") and the stop camera ("pickCam")."""
    return ent("pickup", children=[
        ent("park", tag="Pick3"),
        ent("zone", tag="Pick2", layer=LAYER_ZONE, pos=[0, 1.5, -7.0],
            comps=[box_collider([3.2, 3.0, 4.0], trigger=True)]),
        ent("marker", tag="Pick", children=[
            part("ring", "cylinder", [0, 0.03, -1.0], [3.4, 0.02, 13.0], ["marker_pick"], shadow=False),
            part("arrow", "cone", [0, 5.2, -3.0], [1.2, 1.6, 1.2], ["marker_pick"], rot=[180, 0, 0], shadow=False),
        ]),
        ent("cam", tag="pickCam", pos=[7.5, 4.2, -17.0], rot=look_rot([7.5, 4.2, -17.0], [0, 1.2, 0]),
            comps=[{"type": "Camera", "enabled": False, "depth": 5, "fov": 55}]),
    ])


def dropoff_stop():
    """The drop-off stop: its marker ("Pick1") with the zone ("Pick3") under it, so the zone is
    only there while the marker shows; the parking position ("Finish") and the camera ("Position")."""
    return ent("dropoff", children=[
        ent("marker", tag="Pick1", children=[
            ent("zone", tag="Pick3", layer=LAYER_ZONE, pos=[0, 1.5, -7.0],
                comps=[box_collider([3.2, 3.0, 4.0], trigger=True)]),
            part("ring", "cylinder", [0, 0.03, -1.0], [3.4, 0.02, 13.0], ["marker_drop"], shadow=False),
            # a chequered flag where the pick-up has its arrow: the route's end, by its shape
            ent("arrow", pos=[0, 5.2, -3.0], children=[
                part("pole", "cylinder", [-0.9, -0.4, 0], [0.12, 2.8, 0.12], ["marker_drop"], shadow=False),
                part("cloth", "box", [0, 0.35, 0], [1.8, 1.0, 0.06], ["marker_drop"], shadow=False)] + [
                # the dark squares of the chequer, a little proud of the cloth on both faces
                part("c%d" % k, "box", [-0.6 + 0.6 * x, 0.6 - 0.5 * y, 0], [0.6, 0.5, 0.1], ["signal_housing"], shadow=False)
                for k, (x, y) in enumerate(((1, 0), (0, 1), (2, 1)))]),
        ]),
        ent("park", tag="Finish"),
        ent("cam", tag="Position", pos=[8.0, 5.0, 14.0], rot=look_rot([8.0, 5.0, 14.0], [0, 1.2, -2.0]),
            comps=[{"type": "Camera", "enabled": False, "depth": 5, "fov": 55}]),
    ])


def gate():
    """A barrier arm across a drive: lifts while the bus is in its zone."""
    return ent("gate", layer=LAYER_ZONE, comps=[
        box_collider([12, 3, 20], [5, 1.5, 0], trigger=True),
        {"type": "Gate", "gate": "./pivot"},
    ], children=[
        part("post", "box", [-0.4, 0.6, 0], [0.4, 1.2, 0.4], ["pole"]),
        ent("pivot", pos=[0, 1.05, 0], comps=[{"type": "Animator", "controller": "gate"}], children=[
            part("arm", "box", [5.0, 0, 0], [10.0, 0.16, 0.16], ["barrier"]),
        ]),
    ])


def parking_bay():
    """A marked bay (its marker zone is added per instance); local frame of a parked bus."""
    return ent("bay", children=[
        part("line_l", "box", [-1.8, 0.015, 0], [0.15, 0.02, 13.5], ["paint_white"], shadow=False),
        part("line_r", "box", [1.8, 0.015, 0], [0.15, 0.02, 13.5], ["paint_white"], shadow=False),
    ])


def cone():
    return ent("cone", layer=LAYER_OBSTACLE, comps=[
        {"type": "RigidBody", "mass": 6, "angularDrag": 0.5},
        box_collider([0.45, 0.75, 0.45], [0, 0.375, 0]),
    ], children=[part("shape", "cone", [0, 0.375, 0], [0.45, 0.75, 0.45], ["cone"])])


def barrier():
    return ent("barrier", layer=LAYER_OBSTACLE, comps=[box_collider([2.4, 1.0, 0.4], [0, 0.5, 0])], children=[
        part("board", "box", [0, 0.75, 0], [2.4, 0.35, 0.12], ["barrier"]),
        part("legs", "box", [0, 0.3, 0], [2.2, 0.6, 0.3], ["pole"]),
    ])


def level_root():
    """A level's content root: switched on while that level is played."""
    return ent("level", active=False)


ALL = {
    "road_segment": road_segment,
    "intersection_signals": intersection_signals,
    "intersection_plain": intersection_plain,
    "building": building,
    "building_tiered": building_tiered,
    "building_pitched": building_pitched,
    "tree": tree,
    "street_lamp": street_lamp,
    "traffic_car": traffic_car,
    "stop_shelter": stop_shelter,
    "pickup_stop": pickup_stop,
    "dropoff_stop": dropoff_stop,
    "gate": gate,
    "parking_bay": parking_bay,
    "cone": cone,
    "barrier": barrier,
    "level_root": level_root,
}
