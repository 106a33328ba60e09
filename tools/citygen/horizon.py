"""The land beyond the city, for the eye only: fields out past the far plane, a belt of woods
along the edge of the city's own ground (it hides the join), low wooded hills and the roofs of
the next town in the haze.

Nothing here has a collider (no physics body, so nothing the game does changes) or casts a
shadow (it is all far past the sun's shadow distance), and every piece uses a mesh and material
the city already draws, so it adds instances to existing draws rather than draws of its own.
It has its own random sequence: the city's must stay as it was."""
import math
import random

from materials import FACADES
from util import ent, part

FAR = 1000.0       # the fields reach past the camera's far plane from anywhere in the city
SINK = 0.05        # the fields lie just under the city's ground where they overlap it
OVERLAP = 2.0      # metres of that overlap: no crack along the join


def fields(g):
    """Four planes framing the ground rectangle g = (x0, z0, x1, z1)."""
    x0, z0, x1, z1 = g
    X0, Z0, X1, Z1 = x0 - FAR, z0 - FAR, x1 + FAR, z1 + FAR
    strips = [("n", X0, Z0, X1, z0 + OVERLAP), ("s", X0, z1 - OVERLAP, X1, Z1),
              ("w", X0, z0 + OVERLAP, x0 + OVERLAP, z1 - OVERLAP), ("e", x1 - OVERLAP, z0 + OVERLAP, X1, z1 - OVERLAP)]
    return [part("field_" + n, "plane", [(a + c) / 2, -SINK, (b + d) / 2], [c - a, 1, d - b], ["grass"], shadow=False)
            for n, a, b, c, d in strips]


def ring_points(g, out, step, rng, jitter):
    """Points along the rectangle g grown by `out` metres, about `step` apart, with their
    outward normal."""
    x0, z0, x1, z1 = g[0] - out, g[1] - out, g[2] + out, g[3] + out
    sides = [((x0, z0), (x1, z0), (0, -1)), ((x1, z0), (x1, z1), (1, 0)),
             ((x1, z1), (x0, z1), (0, 1)), ((x0, z1), (x0, z0), (-1, 0))]
    pts = []
    for (ax, az), (bx, bz), n in sides:
        length = math.hypot(bx - ax, bz - az)
        k = max(1, int(length / step))
        for i in range(k):
            t = (i + rng.uniform(0.1, 0.9)) / k
            o = rng.uniform(-jitter, jitter)
            pts.append((ax + (bx - ax) * t + n[0] * o, az + (bz - az) * t + n[1] * o, n))
    return pts


def woods(g, rng):
    """Tree crowns, close and overlapping, in a belt across the join of ground and fields: two
    ranks of broad crowns, now and then a tall narrow one, and a few clearings."""
    kids = []
    for k, (x, z, n) in enumerate(ring_points(g, 4.0, 11.0, rng, 6.0)):
        if rng.random() < 0.05:
            continue  # a clearing
        if rng.random() < 0.12:  # a poplar
            w, h = rng.uniform(4, 6), rng.uniform(14, 19)
        else:
            w, h = rng.uniform(11, 21), rng.uniform(7, 14)
        mat = "leaves_dark" if rng.random() < 0.6 else "leaves"  # "leaves": the street trees' draw
        kids.append(part("w%d" % k, "sphere", [x, h * 0.42, z], [w, h, w * rng.uniform(0.8, 1.2)], [mat], shadow=False))
        if rng.random() < 0.45:  # the rank behind, taller
            d = rng.uniform(8, 16)
            w2, h2 = rng.uniform(10, 20), h * rng.uniform(1.0, 1.35)
            kids.append(part("v%d" % k, "sphere", [x + n[0] * d, h2 * 0.42, z + n[1] * d], [w2, h2, w2], ["leaves_dark"],
                             shadow=False))
    return ent("woods", children=kids)


def hills(g, rng):
    """Long low wooded domes. Little of each lies under the fields: what does is drawn before the
    ground and then painted over, pixels shaded for nothing."""
    kids = []
    for k, (x, z, n) in enumerate(ring_points(g, 110.0, 120.0, rng, 30.0)):
        w = rng.uniform(160, 260)
        rise = rng.uniform(12, 24)   # how much stands above the fields
        h = rise * 2.2
        # long along the edge, shallow across it
        sx, sz = (w, w * 0.5) if n[1] else (w * 0.5, w)
        kids.append(part("h%d" % k, "sphere", [x, rise - h / 2, z], [sx, h, sz], ["leaves_dark"], shadow=False))
    return ent("hills", children=kids)


def towns(g, rng):
    """Two small towns beyond the woods: blocks of flats, a few taller in the middle."""
    kids = []
    x0, z0, x1, z1 = g
    centres = [(x0 - 120, (z0 + z1) / 2 - 60), ((x0 + x1) / 2 + 90, z0 - 130)]
    k = 0
    for cx, cz in centres:
        for i in range(26):
            a = rng.uniform(0, 2 * math.pi)
            r = 70 * math.sqrt(rng.random())
            x, z = cx + r * math.cos(a), cz + r * math.sin(a)
            floors = 2 + rng.randrange(3) + (rng.randrange(5) if r < 30 else 0)
            hgt = floors * 3.2 + 0.4
            w, d = rng.uniform(12, 22), rng.uniform(10, 18)
            fac = FACADES[rng.randrange(len(FACADES))][0]
            kids.append(part("b%d" % k, "box", [x, hgt / 2, z], [w, hgt, d], [fac, "roof_flat"],
                             rot=[0, rng.choice((0, 90)) + rng.uniform(-8, 8), 0], shadow=False))
            k += 1
    return ent("towns", children=kids)


def horizon(ground):
    """Everything beyond the city's ground rectangle (x0, z0, x1, z1)."""
    rng = random.Random(1717)
    return ent("horizon", children=[
        ent("fields", children=fields(ground)),
        woods(ground, rng),
        hills(ground, rng),
        towns(ground, rng),
    ])
