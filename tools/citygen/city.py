"""The city: ground, streets, crossings with signals, blocks of buildings, trees and lamps,
the bus depot, traffic and road works. Everything static the bus can hit is a collider."""
import math
import random

import grid
import horizon
import people
from grid import BLOCKS, DEPOT_X, DEPOT_Z0, DEPOT_Z1, EXTENT, PITCH, ROAD_HALF, SIDEWALK  # noqa: F401
from materials import CAR_PAINTS, FACADES
from util import (LAYER_CAMERA, LAYER_GROUND, LAYER_KERB, LAYER_ZONE, box_collider, ent, inst, mesh, part, rotate_y, yaw_of)

CORNER_R = 10.0   # kerb radius at the street corners
KERB_H = 1.0      # the invisible wall that keeps the bus from driving along the pavement
WALL_BACK = 1.0   # its face behind the kerb line: a wheel can mount the kerb (a step the bus
                  # feels), the body cannot reach the trees and lamps at 1.3 m
WALL_T = 0.4      # its thickness
SIGNALLED = [(i, j) for i in range(1, BLOCKS) for j in range(1, BLOCKS)]
PARKS = {(1, 2), (3, 0)}
DRIVE_HALF = 15.0  # half width of the drive's mouth
# The city's ground (x0, z0, x1, z1), as main.py lays it: the horizon starts at its edge.
GROUND = (EXTENT / 2 - (EXTENT + 240) / 2, EXTENT / 2 + 30 - (EXTENT + 300) / 2,
          EXTENT / 2 + (EXTENT + 240) / 2, EXTENT / 2 + 30 + (EXTENT + 300) / 2)

STREETS_X = ["Harbour Road", "Elm Street", "Market Street", "Station Road", "Park Lane"]
STREETS_Z = ["North Avenue", "King Street", "Queen Street", "Mill Road", "South Avenue"]


def street_name(seg):
    (a, b) = seg
    if a[0] == b[0]:
        return STREETS_X[a[0]]
    return STREETS_Z[a[1]]


def kerb_wall(name, p0, p1):
    """A straight invisible wall from p0 to p1 (x, z), WALL_BACK behind the kerb line."""
    cx, cz = (p0[0] + p1[0]) / 2, (p0[1] + p1[1]) / 2
    length = math.hypot(p1[0] - p0[0], p1[1] - p0[1])
    yaw = math.degrees(math.atan2(-(p1[0] - p0[0]), -(p1[1] - p0[1])))
    return ent(name, pos=[cx, KERB_H / 2, cz], rot=[0, yaw, 0], layer=LAYER_KERB,
               comps=[box_collider([WALL_T, KERB_H, length + 0.3])])


def pavement(children):
    """The pavement's slabs as one solid the wheels stand on: its edge is the kerb, a 15 cm step."""
    return ent("pavement", layer=LAYER_GROUND, comps=[{"type": "Collider", "shape": "compound"}], children=children)


def block(bi, bj, rng, shelters):
    x0, z0 = bi * PITCH + ROAD_HALF, bj * PITCH + ROAD_HALF
    size = PITCH - 2 * ROAD_HALF
    cx, cz = x0 + size / 2, z0 + size / 2
    r = CORNER_R
    # the pavement, its corners rounded as drawn (people walk on it, wheels climb its kerb)
    slabs = [
        part("walk_x", "box", [cx, 0.075, cz], [size, 0.15, size - 2 * r], ["sidewalk"], shadow=False),
        part("walk_z", "box", [cx, 0.075, cz], [size - 2 * r, 0.15, size], ["sidewalk"], shadow=False),
    ]
    for k, (sx, sz) in enumerate(((1, 1), (-1, 1), (1, -1), (-1, -1))):
        slabs.append(part("corner%d" % k, "cylinder", [cx - sx * (size / 2 - r), 0.075, cz - sz * (size / 2 - r)],
                          [2 * r, 0.15, 2 * r], ["sidewalk"], shadow=False))
    kids = [pavement(slabs)]
    # the walls behind the kerb (straight runs, and chords round each corner)
    walls = []
    lo, hi = -size / 2 + r, size / 2 - r
    e = size / 2 - WALL_BACK - WALL_T / 2
    walls += [((cx + lo, cz - e), (cx + hi, cz - e)), ((cx + lo, cz + e), (cx + hi, cz + e)),
              ((cx - e, cz + lo), (cx - e, cz + hi)), ((cx + e, cz + lo), (cx + e, cz + hi))]
    steps = 6
    rw = r - WALL_BACK - WALL_T / 2
    for sx, sz in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
        ccx, ccz = cx + sx * (size / 2 - r), cz + sz * (size / 2 - r)
        pts = []
        for i in range(steps + 1):
            a = math.radians(90 * i / steps)
            pts.append((ccx + sx * rw * math.cos(a), ccz + sz * rw * math.sin(a)))
        for i in range(steps):
            walls.append((pts[i], pts[i + 1]))
    kids.append(ent("kerb", children=[kerb_wall("w%d" % i, a, b) for i, (a, b) in enumerate(walls)]))
    inner = size - 2 * SIDEWALK
    if (bi, bj) in PARKS:
        kids.append(part("lawn", "box", [cx, 0.16, cz], [inner, 0.04, inner], ["grass"], shadow=False))
        kids.append(part("pond", "cylinder", [cx + 6, 0.17, cz - 4], [18, 0.04, 12], ["water"], shadow=False))
        kids.append(part("path", "box", [cx, 0.175, cz], [inner, 0.03, 3.0], ["dirt"], shadow=False))
        for k in range(10):
            a = 2 * math.pi * k / 10 + 0.3
            rr = 16 + (k % 3) * 4
            kids.append(inst("tree", "ptree%d" % k, [cx + rr * math.cos(a), 0.15, cz + rr * math.sin(a)],
                             [0, rng.randrange(360), 0]))
        kids.append(part("hedge", "box", [cx, 0.75, cz + inner / 2 - 0.6], [inner - 10, 1.2, 1.0], ["hedge"]))
    else:
        kids.append(part("yard", "box", [cx, 0.16, cz], [inner - 24, 0.04, inner - 24], ["grass"], shadow=False))
        kids += buildings(cx, cz, inner, rng, bi * 10 + bj)
    # street trees and lamps along the pavement, off the corners and clear of the stops
    k = 0
    for side, (nx, nz) in enumerate(((0, -1), (0, 1), (-1, 0), (1, 0))):
        for t in (-18.0, 18.0):
            px = cx + nx * (size / 2 - 1.3) + (t if nz else 0)
            pz = cz + nz * (size / 2 - 1.3) + (t if nx else 0)
            if any(math.hypot(px - sx_, pz - sz_) < 10 for sx_, sz_ in shelters):
                continue
            if (side + int(t > 0)) % 2 == 0:
                kids.append(inst("tree", "tree%d" % k, [px, 0.15, pz], [0, rng.randrange(360), 0]))
            else:
                yaw = {(0, -1): -90, (0, 1): 90, (-1, 0): 0, (1, 0): 180}[(nx, nz)]
                kids.append(inst("street_lamp", "lamp%d" % k, [px, 0.15, pz], [0, yaw, 0]))
            k += 1
    return ent("block_%d_%d" % (bi, bj), children=kids)


def buildings(cx, cz, inner, rng, seed):
    """Six to eight buildings round the edge of a block's inner square, a yard in the middle."""
    out = []
    h = inner / 2
    spots = [(-h + 9, -h + 9, 18, 18), (h - 9, -h + 9, 18, 18), (-h + 9, h - 9, 18, 18), (h - 9, h - 9, 18, 18),
             (0, -h + 8, 16, 16), (0, h - 8, 16, 16), (-h + 7, 0, 14, 16), (h - 7, 0, 14, 16)]
    for k, (ox, oz, w, d) in enumerate(spots):
        if rng.random() < 0.15 and k >= 4:
            continue
        kind = rng.random()
        fac = FACADES[rng.randrange(len(FACADES))][0]
        x, z = cx + ox, cz + oz
        name = "bld%d" % k
        if kind < 0.18 and k >= 4:
            out.append(inst("building_pitched", name, [x, 0.15, z], [0, 90 if abs(ox) > abs(oz) else 0, 0],
                            set_={"body": {"components": {"MeshRenderer": {"materials": [fac, "roof"]}}}}))
            continue
        if kind < 0.38:
            base_h = 6.4 + 3.2 * rng.randrange(2)
            top_h = 9.6 + 3.2 * rng.randrange(5)
            fac2 = FACADES[rng.randrange(len(FACADES))][0]
            out.append(inst("building_tiered", name, [x, 0.15, z], None, set_={
                "base": {"position": [0, base_h / 2, 0], "components": {"MeshRenderer": {"size": [w, base_h, d], "materials": [fac, "roof_flat"]}}},
                "tower": {"position": [0, base_h + top_h / 2, 0], "components": {"MeshRenderer": {"size": [w - 5, top_h, d - 5], "materials": [fac2, "roof_flat"]}}},
                ".": {"components": {"Collider": {"size": [w, base_h, d], "center": [0, base_h / 2, 0]}}},
            }))
            continue
        floors = 3 + rng.randrange(8) if k < 4 else 2 + rng.randrange(4)
        hgt = floors * 3.2 + 0.4
        out.append(inst("building", name, [x, 0.15, z], None, set_={
            "body": {"position": [0, hgt / 2, 0], "components": {"MeshRenderer": {"size": [w, hgt, d], "materials": [fac, "roof_flat"]}}},
            "cap": {"position": [0, hgt + 0.3, 0], "components": {"MeshRenderer": {"size": [w + 0.4, 0.6, d + 0.4]}}},
            ".": {"components": {"Collider": {"size": [w, hgt, d], "center": [0, hgt / 2, 0]}}},
        }))
    return out


def streets():
    kids = []
    half = PITCH / 2
    for i in range(BLOCKS + 1):
        for j in range(BLOCKS):
            kids.append(inst("road_segment", "ns_%d_%d" % (i, j), [i * PITCH, 0, j * PITCH + half]))
            kids.append(inst("road_segment", "ew_%d_%d" % (j, i), [j * PITCH + half, 0, i * PITCH], [0, 90, 0]))
    for i in range(BLOCKS + 1):
        for j in range(BLOCKS + 1):
            p = [i * PITCH, 0, j * PITCH]
            if (i, j) in SIGNALLED:
                # a green wave: each crossing a few seconds after the one before it
                shift = ((i + 2 * j) * 7.0) % 38.0
                sets = {}
                for key, yaw in (("s", 0), ("n", 180)):
                    sets["sig_" + key] = {"components": {"TrafficLight": {"offset": shift}}}
                for key, yaw in (("e", 90), ("w", 270)):
                    sets["sig_" + key] = {"components": {"TrafficLight": {"offset": (shift + 19.0) % 38.0}}}
                kids.append(inst("intersection_signals", "x_%d_%d" % (i, j), p, set_=sets))
            else:
                kids.append(inst("intersection_plain", "x_%d_%d" % (i, j), p))
    return ent("streets", children=kids)


def outskirts(rng):
    """The pavement round the outside of the city, a hedge and trees beyond it, a wall the bus
    cannot leave through (with the depot drive's gap in the south side), and the land beyond."""
    lo, hi = -ROAD_HALF, EXTENT + ROAD_HALF
    w = SIDEWALK
    mid = EXTENT / 2
    full = EXTENT + 2 * ROAD_HALF + 2 * w
    kids = [pavement([
        part("walk_n", "box", [mid, 0.075, lo - w / 2], [full, 0.15, w], ["sidewalk"], shadow=False),
        part("walk_w", "box", [lo - w / 2, 0.075, mid], [w, 0.15, full - 2 * w], ["sidewalk"], shadow=False),
        part("walk_e", "box", [hi + w / 2, 0.075, mid], [w, 0.15, full - 2 * w], ["sidewalk"], shadow=False),
        part("walk_s1", "box", [(lo - w + DEPOT_X - DRIVE_HALF) / 2, 0.075, hi + w / 2],
             [DEPOT_X - DRIVE_HALF - lo + w, 0.15, w], ["sidewalk"], shadow=False),
        part("walk_s2", "box", [(hi + w + DEPOT_X + DRIVE_HALF) / 2, 0.075, hi + w / 2],
             [hi + w - DEPOT_X - DRIVE_HALF, 0.15, w], ["sidewalk"], shadow=False)]),
        part("hedge_n", "box", [mid, 0.7, lo - w - 1.0], [full, 1.4, 1.2], ["hedge"]),
        part("hedge_w", "box", [lo - w - 1.0, 0.7, mid], [1.2, 1.4, full], ["hedge"]),
        part("hedge_e", "box", [hi + w + 1.0, 0.7, mid], [1.2, 1.4, full], ["hedge"]),
    ]
    b = WALL_BACK + WALL_T / 2
    walls = [((lo - b, lo - b), (lo - b, hi + b)), ((hi + b, lo - b), (hi + b, hi + b)),
             ((lo - b, lo - b), (hi + b, lo - b)),
             ((lo - b, hi + b), (DEPOT_X - DRIVE_HALF, hi + b)), ((DEPOT_X + DRIVE_HALF, hi + b), (hi + b, hi + b))]
    kids.append(ent("kerb", children=[kerb_wall("w%d" % i, a, b) for i, (a, b) in enumerate(walls)]))
    k = 0
    for t in range(0, int(EXTENT) + 1, 40):
        for name, p in (("n", [t, 0, lo - w - 5]), ("w", [lo - w - 5, 0, t]), ("e", [hi + w + 5, 0, t])):
            kids.append(inst("tree", "otree_%s%d" % (name, k), p, [0, rng.randrange(360), 0]))
        if abs(t - DEPOT_X) > 60:
            kids.append(inst("tree", "otree_s%d" % k, [t, 0, hi + w + 5], [0, rng.randrange(360), 0]))
        k += 1
    # a few low buildings beyond the hedges
    for k, (x, z, wd, dp, fac) in enumerate(((-40, 60, 20, 30, "fac_white"), (-40, 200, 20, 40, "fac_ochre"),
                                            (EXTENT + 40, 90, 20, 36, "brick"), (EXTENT + 40, 250, 20, 28, "fac_sage"),
                                            (60, -40, 40, 18, "fac_rose"), (240, -40, 36, 18, "fac_steel"))):
        hgt = 9.6 + 3.2 * (k % 3)
        kids.append(inst("building", "out%d" % k, [x, 0, z], None, set_={
            "body": {"position": [0, hgt / 2, 0], "components": {"MeshRenderer": {"size": [wd, hgt, dp], "materials": [fac, "roof_flat"]}}},
            "cap": {"position": [0, hgt + 0.3, 0], "components": {"MeshRenderer": {"size": [wd + 0.4, 0.6, dp + 0.4]}}},
            ".": {"components": {"Collider": {"size": [wd, hgt, dp], "center": [0, hgt / 2, 0]}}},
        }))
    kids.append(horizon.horizon(GROUND))
    return ent("outskirts", children=kids)


def depot():
    """The bus depot: a yard with bays, a shed, and a gated drive up to South Avenue."""
    z_mouth = EXTENT + ROAD_HALF
    x0, x1 = DEPOT_X - 45, DEPOT_X + 45
    zc = (DEPOT_Z0 + DEPOT_Z1) / 2
    kids = [
        part("yard", "box", [DEPOT_X, 0.012, zc], [x1 - x0, 0.02, DEPOT_Z1 - DEPOT_Z0], ["depot_floor"], shadow=False),
        part("drive", "box", [DEPOT_X, 0.013, (z_mouth + DEPOT_Z0) / 2 + 1], [2 * DRIVE_HALF, 0.02, DEPOT_Z0 - z_mouth + 2],
             ["asphalt"], shadow=False),
        part("shed_roof", "box", [DEPOT_X + 22, 7.2, zc + 8], [40, 0.5, 26], ["depot_wall"]),
        part("shed_back", "box", [DEPOT_X + 22, 3.6, DEPOT_Z1 - 0.5], [40, 7.2, 1.0], ["brick"]),
        part("office", "box", [DEPOT_X - 33, 4.0, zc + 14], [16, 8, 14], ["fac_white", "roof_flat"]),
        part("sign", "box", [DEPOT_X - 33, 8.6, zc + 6.9], [10, 1.2, 0.2], ["sign_blue"]),
    ]
    # the roof's posts stand under its edge, clear of the bay's lane (x - 7 put the first one in it)
    for k, x in enumerate((DEPOT_X + 8, DEPOT_X + 22, DEPOT_X + 36)):
        kids.append(part("post%d" % k, "box", [x - 6, 3.6, zc - 4.8], [0.4, 7.2, 0.4], ["pole"]))
    # what the chase camera keeps out of (nothing else touches these): the shed's brick back
    # wall behind the bays, its roof and posts
    cam_only = [("shed_back", [DEPOT_X + 22, 3.6, DEPOT_Z1 - 0.5], [40, 7.2, 1.0]),
                ("shed_roof", [DEPOT_X + 22, 7.2, zc + 8], [40, 0.5, 26])]
    cam_only += [("post%d" % k, [x - 6, 3.6, zc - 4.8], [0.4, 7.2, 0.4]) for k, x in enumerate((DEPOT_X + 8, DEPOT_X + 22, DEPOT_X + 36))]
    kids.append(ent("camera_shapes", children=[ent(n, pos=p, layer=LAYER_CAMERA, comps=[box_collider(s)]) for n, p, s in cam_only]))
    colliders = [
        ("wall_w", [x0 - 0.5, 1.5, zc], [1, 3, DEPOT_Z1 - DEPOT_Z0]),
        ("wall_e", [x1 + 0.5, 1.5, zc], [1, 3, DEPOT_Z1 - DEPOT_Z0]),
        ("wall_s", [DEPOT_X, 1.5, DEPOT_Z1 + 0.5], [x1 - x0, 3, 1]),
        ("wall_n1", [(x0 + DEPOT_X - DRIVE_HALF) / 2, 1.5, DEPOT_Z0 - 0.5], [DEPOT_X - DRIVE_HALF - x0, 3, 1]),
        ("wall_n2", [(x1 + DEPOT_X + DRIVE_HALF) / 2, 1.5, DEPOT_Z0 - 0.5], [x1 - DEPOT_X - DRIVE_HALF, 3, 1]),
        ("drive_w", [DEPOT_X - DRIVE_HALF - 0.5, 1.5, (z_mouth + SIDEWALK + DEPOT_Z0) / 2], [1, 3, DEPOT_Z0 - z_mouth - SIDEWALK]),
        ("drive_e", [DEPOT_X + DRIVE_HALF + 0.5, 1.5, (z_mouth + SIDEWALK + DEPOT_Z0) / 2], [1, 3, DEPOT_Z0 - z_mouth - SIDEWALK]),
        ("office", [DEPOT_X - 33, 4.0, zc + 14], [16, 8, 14]),
    ]
    kids.append(ent("walls", children=[ent(n, pos=p, layer=LAYER_KERB, comps=[box_collider(s)]) for n, p, s in colliders]))
    kids.append(part("fence_w", "box", [x0 - 0.5, 1.0, zc], [0.2, 2.0, DEPOT_Z1 - DEPOT_Z0], ["pole"]))
    kids.append(part("fence_e", "box", [x1 + 0.5, 1.0, zc], [0.2, 2.0, DEPOT_Z1 - DEPOT_Z0], ["pole"]))
    # bays: the bus starts in the first; the others hold the park-bay markers of the other kinds
    bays = []
    for k, (x, kind) in enumerate(((DEPOT_X, "Park_Point1"), (DEPOT_X + 15, "Park_Point2"), (DEPOT_X + 29, "Park_Point3"),
                                   (DEPOT_X - 15, "Park_Point"))):
        marker = ent("marker", layer=LAYER_ZONE, pos=[0, 1.5, 0],
                     comps=[box_collider([3.0, 3.0, 10.0], trigger=True), {"type": kind}])
        bays.append(inst("parking_bay", "bay%d" % k, [x, 0, DEPOT_Z1 - 14], children=[marker]))
    kids.append(ent("bays", children=bays))
    kids.append(inst("gate", "gate", [DEPOT_X - DRIVE_HALF + 3, 0, DEPOT_Z0 - 4]))
    return ent("depot", children=kids), [DEPOT_X, 0, DEPOT_Z1 - 14]


def traffic(rng, loops):
    """Cars round their loops, a few on each, spread along it."""
    import grid as g
    cars = []
    k = 0
    for (x0, z0, x1, z1, n) in loops:
        pts = g.loop_points(x0, z0, x1, z1)
        length = g.polyline_length(pts + [pts[0]])
        for c in range(n):
            paint = CAR_PAINTS[rng.randrange(len(CAR_PAINTS))][0]
            start = length * c / n + rng.uniform(0, 8)
            speed = round(rng.uniform(8.0, 10.5), 2)
            cars.append(inst("traffic_car", "car%d" % k, pts[0], set_={
                ".": {"components": {"TrafficCar": {"points": pts, "startDistance": round(start, 2), "speed": speed}}},
                "body": {"components": {"MeshRenderer": {"materials": [paint]}}},
                "cabin": {"components": {"MeshRenderer": {"materials": [paint]}}},
            }))
            k += 1
    return ent("traffic", children=cars)


def roadworks(segs_free, rng, count=4):
    """Cones and a barrier in the kerb lane of a few streets no level uses."""
    out = []
    for k, seg in enumerate(segs_free[:count]):
        a, b = seg
        d = grid.dir_between(a, b)
        yaw = yaw_of(grid.v3(d))
        kids = [inst("barrier", "barrier", grid.lane_point(a, d, 38, grid.LANE_OUT), [0, yaw + 90, 0])]
        for c in range(5):
            kids.append(inst("cone", "cone%d" % c, grid.lane_point(a, d, 28 + c * 5, grid.LANE_OUT - 1.4 + (c % 2) * 0.5)))
        out.append(ent("works%d" % k, children=kids))
    return ent("roadworks", children=out)
