"""The 20 levels: where each starts, its stops, its route and its time limit."""
import math
import random

import city
import grid
import people
from grid import STOP_AT
from util import ent, inst, yaw_of

# Route lengths (m) that grow with the level; levels 6 to 20 split theirs over two legs.
def target_length(n):
    if n <= 5:
        return 180 + 90 * n
    return 480 + 62 * (n - 6)


def all_sites():
    sites = []
    for i in range(grid.BLOCKS + 1):
        for j in range(grid.BLOCKS + 1):
            for d in grid.DIRS.values():
                b = (i + d[0], j + d[1])
                if grid.in_grid(b):
                    sites.append(((i, j), b))
    # South Avenue by the depot drive has no stop.
    return [s for s in sites if s not in (((1, 4), (2, 4)), ((2, 4), (1, 4)))]


def site_pose(seg, t=STOP_AT):
    a, b = seg
    d = grid.dir_between(a, b)
    return grid.lane_point(a, d, t), yaw_of(grid.v3(d))


def stop_name(seg):
    a, b = seg
    return "%s at %s" % (city.street_name(seg), cross_name(seg))


def cross_name(seg):
    a, b = seg
    if a[0] == b[0]:
        return city.STREETS_Z[b[1]]
    return city.STREETS_X[b[0]]


class Level:
    def __init__(self, n):
        self.n = n
        self.pick = None
        self.drop = None
        self.points = []
        self.stops = []
        self.segs = []


def depot_leg():
    """Level 1 leaves the depot: up the drive and right into South Avenue."""
    x = city.DEPOT_X
    zs = city.DEPOT_Z1 - 14
    z_lane_in = grid.BLOCKS * grid.PITCH + grid.RIGHT_EXIT
    r = grid.RIGHT_R
    o = [x + r, 0.0, z_lane_in + r]
    pts = [[x, 0.0, zs], [x, 0.0, zs - 20], [x, 0.0, o[2] + 4]]
    pts += grid.arc(o, [x, 0.0, o[2]], [x + r, 0.0, z_lane_in], True)
    start_seg = ((1, 4), (2, 4))
    t0 = x + r - 80 + 14
    return pts, start_seg, t0


def plan():
    rng = random.Random(20261222)
    sites = all_sites()
    levels = []
    recent = []
    seg, t0 = None, STOP_AT
    for n in range(1, 21):
        lv = Level(n)
        pts = []
        segs = []
        if n == 1:
            pts, seg, t0 = depot_leg()
            lv.start = ([city.DEPOT_X, 0.0, city.DEPOT_Z1 - 14], 0.0)
        else:
            lv.start = site_pose(seg)
        legs = [0.42, 0.58] if n >= 6 else [1.0]
        for li, share in enumerate(legs):
            want = target_length(n) * share
            best = None
            for s in sites:
                if s == seg or s in recent:
                    continue
                try:
                    # out of the depot the lane change must end short of the next corner's
                    # approach, or the line doubles back on itself there
                    tp = t0 - 8 if n == 1 and li == 0 else t0
                    p, used = grid.leg_points(seg, tp, s, STOP_AT)
                except ValueError:
                    continue
                # Plan on the grid's own distances, so that reshaping a bend leaves the plan alone.
                length = grid.PITCH * (len(used) - 1) - t0 + STOP_AT if len(used) > 1 else STOP_AT - t0
                score = abs(length - want) + rng.uniform(0, 25)
                if best is None or score < best[0]:
                    best = (score, s, p, used)
            _, s, p, used = best
            if pts:
                p = p[1:]
            pts += p
            segs += used
            lv.stops.append(len(grid.dedupe(pts)) - 1)
            if li == 0 and n >= 6:
                lv.pick = s
            else:
                lv.drop = s
            recent = (recent + [s])[-6:]
            seg, t0 = s, STOP_AT
        # run on a few metres past the last stop so a follower has something to aim at
        a, b = lv.drop
        pts.append(grid.lane_point(a, grid.dir_between(a, b), STOP_AT + 8))
        lv.points = grid.dedupe(pts)
        lv.segs = segs
        lv.length = grid.polyline_length(lv.points[:lv.stops[-1] + 1])
        levels.append(lv)
    return levels


# Seconds of the clock the bot (autoplay) used, the slower of the two bus models, measured with
#   citybus --headless --autoplay --start-level 1 --levels 1-20 --bus 1 (and --bus 4)
# A level's limit gives a good driver half as much again (a third of it to spare).
MEASURED = {
    1: 110.1,
    2: 84.6,
    3: 71.2,
    4: 137.7,
    5: 224.1,
    6: 197.1,
    7: 186.7,
    8: 162.5,
    9: 179.3,
    10: 235.3,
    11: 255.7,
    12: 190.8,
    13: 371.8,
    14: 291.2,
    15: 236.7,
    16: 276.4,
    17: 371.0,
    18: 348.5,
    19: 486.2,
    20: 302.8,
}
MARGIN = 1.5
# The slowest bus (bus 4) by the same driver, where it is slower than bus 1. A short level
# must still leave it room for one whole red light and a slow start on top of its drive.
SLOWEST = {
    3: 77.8,
    6: 225.9,
    9: 213.5,
    10: 304.1,
    12: 227.6,
}
RED_ROOM = 40.0


def time_limit(lv):
    if lv.n in MEASURED:
        return int(math.ceil(max(MEASURED[lv.n] * MARGIN, SLOWEST.get(lv.n, 0.0) + RED_ROOM)))
    est = lv.length / 6.0 + 12
    if lv.pick:
        est += 12.1 + 40
    if lv.n >= 5:
        est += 35
    return int(math.ceil(est * MARGIN))


def level_entity(lv):
    kids = []
    if lv.pick:
        p, yaw = site_pose(lv.pick)
        kids.append(inst("pickup_stop", "pickup", p, [0, yaw, 0], children=people.pickup(lv.n, lv.pick)))
    p, yaw = site_pose(lv.drop)
    kids.append(inst("dropoff_stop", "dropoff", p, [0, yaw, 0], children=people.dropoff(lv.n, lv.drop)))
    # the bot's route, and the same road for the HUD's guidance arrow
    kids.append(ent("route", comps=[{"type": "Route", "points": lv.points, "stops": lv.stops},
                                    {"type": "GuideRoute", "points": lv.points, "stops": lv.stops}]))
    return inst("level_root", "level_%d" % lv.n, children=kids)


def start_entity(lv):
    p, yaw = lv.start
    return ent("pos_%d" % lv.n, pos=p, rot=[0, yaw, 0])


def pick_texts(levels):
    out = [""]
    for lv in levels[5:]:
        out.append("Level %d: pick up the passengers at the %s stop." % (lv.n, stop_name(lv.pick)))
    return out


def drop_texts(levels):
    out = [""]
    for lv in levels:
        if lv.n >= 5:
            out.append("%s: open the doors and let your passengers off." % stop_name(lv.drop))
        else:
            out.append("%s: well driven! Your passengers have arrived." % stop_name(lv.drop))
    return out


def short_names(lv):
    """One street name for each of the level's stops, the one a player tells them apart by: a
    stop is named by the crossing it stands before, unless the two stops share that name or
    one of them stands on the street the other is at."""
    stops = [seg for seg in (lv.pick, lv.drop) if seg]
    names = [(city.street_name(seg), cross_name(seg)) for seg in stops]
    if len(names) == 2:
        (s0, c0), (s1, c1) = names
        if c0 == c1:
            return [s0, s1]
        shared = {s0, c0} & {s1, c1}
        if shared:
            return [c0 if c0 not in shared else s0, c1 if c1 not in shared else s1]
    return [c for _, c in names]


def objectives(levels):
    """What each level asks, shown as it starts: short, one line on a phone held sideways."""
    out = []
    for lv in levels:
        names = short_names(lv)
        if lv.n == 1:
            out.append("Walk to your bus, then drive to %s" % names[0])
        elif lv.pick:
            out.append("Pick up at %s \u2014 drop off at %s" % (names[0], names[1]))
        else:
            out.append("Drive your passengers to %s" % names[0])
    return out
