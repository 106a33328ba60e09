"""The two bus bodies. Both face -Z with their origin at road level midway between the axles.

Child order matters: child 0 is the body, child 1 the "at a stop" lights (shown while the bus
stands at a stop), child 2 the door (Door on it; door part 1 and door part 2 under it).
"""
from bus_specs import BUS1, BUS2  # noqa: F401 (also read as buses.BUS1 and buses.BUS2)
from util import LAYER_BUS, box_collider, ent, look_rot, mesh, part
import people

HUD = "/HUD"


def _stop_components(crowd_paths):
    pick = {"type": "PickPoint", "drvc_btn": "/drvcanvas/controls", "drvc_btn1": "/drvcanvas1/controls",
            "parking": HUD + "/parking", "camimg": HUD + "/camimg", "txtinfo": HUD + "/pick_info",
            "pause": HUD + "/pause", "time": HUD + "/timer_img", "crash_txt": HUD + "/crash_txt"}
    drop = {"type": "DropPoint", "img": HUD + "/fade", "pic": HUD + "/fade", "parking": HUD + "/parking",
            "dropimag": HUD + "/dropimag", "drvc_btn": "/drvcanvas/controls", "drvc_btn1": "/drvcanvas1/controls",
            "pause": HUD + "/pause", "time": HUD + "/timer_img", "txtinfo": HUD + "/drop_info",
            "Rpm": HUD + "/rpm", "people": crowd_paths}
    signal = {"type": "Signal", "Signal_txt": HUD + "/notices/Signal_txt",
              "passenger_txt": [HUD + "/notices/complaints/c%d" % i for i in range(6)],
              "sadnes": HUD + "/notices/sadnes", "shouting": HUD + "/notices/shouting"}
    return [pick, drop, signal]


# Where the people go, in the bus's frame (documented in README.md).
def seats(b):
    """Passenger seats: two rows of pairs behind the front door, facing forward."""
    out = []
    z = b.door_z + 2.4
    while z < b.front + b.length - 1.2 and len(out) < 12:
        for x in (-0.75, 0.75):
            out.append([x, 0.95, round(z, 2)])
        z += 1.0
    return out


def conductor_seat(b):
    return [0.8, 0.95, round(b.door_z + 1.2, 2)]


def door_points(b):
    """Inside the door (top of the steps) and outside it on the kerb."""
    zc = round(b.door_z - b.door_w / 2, 2)
    return {"inside": [0.75, 0.9, zc], "step": [1.2, 0.35, zc], "outside": [2.4, 0.15, zc]}


def _body(b, ismodel2):
    w, h, L = b.width, b.height, b.length
    zc = b.front + L / 2
    kids = [
        # 0: the body, 1: at-a-stop lights, 2: the door
        part("body", "box", [0, 0.35 + h / 2, zc], [w, h - 0.1, L], [b.paint, "roof_flat"]),
        ent("at_stop", active=False, children=[
            part("hazard_f", "box", [0, 0.75, b.front - 0.03], [2.2, 0.12, 0.06], ["hazard"], shadow=False),
            part("hazard_r", "box", [0, 0.9, b.front + L + 0.03], [2.2, 0.12, 0.06], ["hazard"], shadow=False),
        ]),
        # Model 1's leaf is hinged at the doorway's rear edge and swings out backwards; model 2's
        # at the front edge, swinging forwards, so that it does not stand between the stop's
        # camera and the conductor, who steps out behind the doorway on that model.
        ent("door", pos=[w / 2 + 0.02, 0.35, b.door_z - (b.door_w if ismodel2 else 0)], comps=[
            {"type": "Door"},
            {"type": "Animator", "controller": "door_fwd" if ismodel2 else "door"},
            {"type": "SoundSource", "clip": "door", "enabled": False, "holdsInPause": True},
        ], children=[
            part("door1", "box", [0, 1.25, (1 if ismodel2 else -1) * b.door_w / 2], [0.08, 2.3, b.door_w],
                 [b.paint, "glass", b.door_mat]),
            part("door2", "box", [0, 2.55, (1 if ismodel2 else -1) * b.door_w / 2], [0.1, 0.3, b.door_w], [b.paint]),
        ]),
    ]
    wheels = []
    zf, zr = b.axle - b.wheelbase / 2, b.axle + b.wheelbase / 2
    for name, x, z in (("wheel_fl", -1.12, zf), ("wheel_fr", 1.12, zf), ("wheel_rl", -1.12, zr), ("wheel_rr", 1.12, zr)):
        wheels.append(part(name, "wheel", [x, 0.5, z], [0.34, 1.0, 1.0], ["tyre"]))
    kids += wheels
    if ismodel2:
        kids += [
            part("windscreen", "box", [0, 2.2, b.front - 0.02], [2.4, 1.9, 0.08], ["windscreen"], rot=[-8, 0, 0]),
            part("stripe", "box", [0, 1.05, zc], [w + 0.04, 0.22, L - 0.4], ["bus2_trim"], shadow=False),
            part("roof_pod", "box", [0, h + 0.45, zc + 1.0], [2.1, 0.3, 7.5], ["bus2_trim"]),
        ]
    else:
        kids += [
            part("windscreen", "box", [0, 2.1, b.front - 0.02], [2.4, 1.7, 0.08], ["windscreen"]),
            part("roof_unit", "box", [0, h + 0.5, zc + 2.5], [1.8, 0.35, 3.2], ["pole"]),
            part("sign", "box", [0, h + 0.05, b.front - 0.03], [1.9, 0.3, 0.06], ["hazard"], shadow=False),
        ]
    kids += _cab(b, ismodel2)
    kids += [
        part("bumper_f", "box", [0, 0.55, b.front - 0.08], [w + 0.04, 0.35, 0.18], ["bus2_trim" if ismodel2 else "pole"]),
        part("headlights", "box", [0, 0.85, b.front - 0.1], [2.2, 0.16, 0.04], ["headlight"], shadow=False),
        part("taillights", "box", [0, 1.0, b.front + L + 0.04], [2.2, 0.16, 0.04], ["taillight"], shadow=False),
    ]
    return kids


def _cab(b, ismodel2):
    """The driver's cab as the cab view sees it: the body box is not seen from inside, so the
    cab has its own dashboard, wheel, pillars, roof lining and side panels below the windows."""
    w, h = b.width, b.height
    f = b.front
    top = 0.35 + h - 0.12            # under the roof
    sill = 1.55                      # side windows start here
    x_in = w / 2 - 0.06
    wheel_z = people.DRIVER_Z - 0.5
    return [ent("cab", children=[
        part("dash", "box", [0, 1.25, f + 0.4], [w - 0.16, 0.5, 0.7], ["dash"], shadow=False),
        part("dash_top", "box", [0, 1.52, f + 0.38], [w - 0.2, 0.06, 0.72], ["dash_top"], shadow=False),
        part("gauges", "box", [-0.75, 1.6, f + 0.62], [0.4, 0.12, 0.03], ["gauge"], rot=[-30, 0, 0], shadow=False),
        ent("steering", pos=[-0.75, 1.58, wheel_z], rot=[-35, 0, 0], children=[
            part("rim", "wheel", [0, 0, 0], [0.05, 0.46, 0.46], ["tyre"], rot=[0, 90, 0], shadow=False),
            part("hub", "cylinder", [0, 0, 0], [0.12, 0.06, 0.12], ["pole"], shadow=False),
            part("column", "cylinder", [0, -0.25, 0], [0.07, 0.5, 0.07], ["pole"], shadow=False)]),
        part("pillar_l", "box", [-w / 2 + 0.08, (sill + top) / 2, f + 0.08], [0.1, top - sill + 0.1, 0.1], ["pillar"], shadow=False),
        part("pillar_r", "box", [w / 2 - 0.08, (sill + top) / 2, f + 0.08], [0.1, top - sill + 0.1, 0.1], ["pillar"], shadow=False),
        part("header", "box", [0, top - 0.12, f + 0.12], [w - 0.1, 0.3 if ismodel2 else 0.42, 0.12], ["pillar"], shadow=False),
        part("lining", "box", [0, top, f + 1.6], [w - 0.1, 0.04, 3.2], ["lining"], shadow=False),
        part("panel_l", "box", [-x_in, (0.95 + sill) / 2, f + 1.6], [0.04, sill - 0.95, 3.2], ["dash"], shadow=False),
        part("panel_r", "box", [x_in, (0.95 + sill) / 2, f + 1.6], [0.04, sill - 0.95, 3.2], ["dash"], shadow=False),
        part("seat", "box", [-0.75, 1.25, people.DRIVER_Z + 0.35], [0.55, 0.6, 0.12], ["dash"], shadow=False),
    ])]


def clearance(pivot, focus, floor_distance, floor_height):
    """Near a wall the camera rises on its boom before it comes in, and never nearer than its floor."""
    from util import LAYER_CAMERA, LAYER_GROUND
    return {"type": "CameraClearance", "pivot": [round(v, 3) for v in pivot], "focus": focus, "radius": 0.6, "spread": 2.0,
            "layers": [LAYER_GROUND, LAYER_CAMERA], "floorDistance": floor_distance, "floorHeight": floor_height}


CHASE, CHASE_FOCUS = [0, 6.6, 16.0], [0, 1.2, -11]


def bus(b, crowd_paths, is_model2):
    kids = _body(b, is_model2)
    d = door_points(b)
    door_look = [d["outside"][0] - 0.5, 1.4, d["outside"][2]]
    stop_cam = [7.0, 3.4, b.door_z - 6.5]
    cams = [
        ent("cam_bus", tag="camBus", pos=stop_cam, rot=look_rot(stop_cam, door_look),
            comps=[{"type": "Camera", "enabled": False, "depth": 4, "fov": 55}]),
        # The driving camera rides behind and above; the other two are the camera button's views:
        # from the driver's seat through the windscreen, and from above. Each bus has its own
        # three, under the same names (the level controller takes those of the bus in play).
        # The two views behind and above come in along a sphere cast from over the bus when a
        # wall, a roof or a pillar stands in the way (buildings, and the depot's camera-only shapes).
        # High enough to look over the roof at the road ahead of the bus.
        ent("maincam", tag="MainCamera", pos=CHASE, rot=look_rot(CHASE, CHASE_FOCUS),
            comps=[{"type": "Camera", "depth": 0, "fov": 60},
                   clearance([0, b.height + 0.5, b.front + b.length * 0.75], CHASE_FOCUS, 7.0, b.height + 2.2)]),
        ent("cam", pos=[-0.75, 2.1, people.DRIVER_Z - 0.2], rot=[-16, 0, 0],
            comps=[{"type": "Camera", "enabled": False, "depth": 1, "fov": 72, "near": 0.05}]),
        ent("cam1", pos=[0, 24, 20], rot=look_rot([0, 24, 20], [0, 0, -12]),
            comps=[{"type": "Camera", "enabled": False, "depth": 1, "fov": 55},
                   clearance([0, b.height + 0.8, 0], [0, 0, -12], 4.0, b.height + 6.0)]),
        ent("engine_sound", comps=[{"type": "SoundSource", "clip": "engine", "loop": True, "volume": 0.35, "holdsInPause": True}]),
        ent("kerb_sound", comps=[{"type": "SoundSource", "clip": "kerb", "volume": 0.8, "playOnShown": False,
                                  "holdsInPause": True}]),
    ]
    kids += cams
    kids += people.bus(b.name, seats(b), conductor_seat(b), d)
    wheel_paths = ["./wheel_fl", "./wheel_fr", "./wheel_rl", "./wheel_rr"]
    comps = [
        {"type": "RigidBody", "mass": b.mass, "drag": 0.05, "angularDrag": 0.3},
        box_collider([b.width, b.height - 0.5, b.length], [0, 0.55 + (b.height - 0.5) / 2, b.front + b.length / 2],
                     friction=0.05),  # slides along a wall it brushes
        {"type": "BusVehicle", "wheelbase": b.wheelbase, "axleZ": b.axle, "maxSpeedKmh": b.max_kmh,
         "wheels": wheel_paths, "engineSound": "./engine_sound", "kerbSound": "./kerb_sound"},
        {"type": "SoundSource", "clip": "parking", "enabled": False, "holdsInPause": True},
    ] + _stop_components(crowd_paths)
    return ent(b.name, tag="Player", layer=LAYER_BUS, active=False, comps=comps, children=kids)
