"""The street grid: nodes, lanes, turns and route polylines.

Streets run along x = i * PITCH and z = j * PITCH for i, j in 0..BLOCKS. Each street has two
lanes each way (3.5 m); traffic keeps to the right. The bus uses the kerb lane (LANE_OUT from
the centre line), the city's cars the inner lane (LANE_IN).
"""
import heapq
import math

PITCH = 80.0
BLOCKS = 4
ROAD_HALF = 7.0
LANE = 3.5
LANE_OUT = 5.25
LANE_IN = 1.75
BUS_LANE = 4.8              # the bus drives a little left of the kerb lane's middle: its tail swings out in turns
SIDEWALK = 4.0
CROSSWALK = (7.0, 10.0)     # zebra, metres from the intersection centre
STOP_LINE = 10.5
SIGNAL_ZONE = (10.5, 12.5)  # a signal's stop zone along the approach
SIGNAL_ZONE_X = (1.2, 6.8)  # and across it, from the centre line (a turning bus's nose swings over the rest)
RIGHT_R = 10.0              # bus turning radii (right turns end between the lanes)
RIGHT_EXIT = 3.5            # where a right turn ends, metres right of the new street's centre line
LEFT_R = 10.5
LEFT_EXIT = 3.6             # and left turns a little way out from the kerb lane: the bus's front
                            # runs wide of the arc's end while the steering unwinds
STOP_AT = 46.0              # a bus stop's parking spot, metres along its segment

DIRS = {"E": (1, 0), "W": (-1, 0), "N": (0, -1), "S": (0, 1)}


def node_pos(n):
    return [n[0] * PITCH, 0.0, n[1] * PITCH]


def in_grid(n):
    return 0 <= n[0] <= BLOCKS and 0 <= n[1] <= BLOCKS


def dir_between(a, b):
    return (b[0] - a[0], b[1] - a[1])


def v3(d):
    return [float(d[0]), 0.0, float(d[1])]


def right_of(d):
    """Right-hand side of heading d (grid step or vector)."""
    if len(d) == 2:
        return (-d[1], d[0])
    return [-d[2], 0.0, d[0]]


def lane_point(a, d, s, off=LANE_OUT):
    """Point s metres from node a along heading d, `off` to the right of the centre line."""
    p = node_pos(a)
    r = right_of(d)
    return [p[0] + d[0] * s + r[0] * off, 0.0, p[2] + d[1] * s + r[1] * off]


def arc(center, p0, p1, right_turn, steps=8):
    a0 = math.atan2(p0[2] - center[2], p0[0] - center[0])
    a1 = math.atan2(p1[2] - center[2], p1[0] - center[0])
    da = a1 - a0
    while da > math.pi:
        da -= 2 * math.pi
    while da < -math.pi:
        da += 2 * math.pi
    rad = math.hypot(p0[0] - center[0], p0[2] - center[2])
    pts = []
    for k in range(steps + 1):
        a = a0 + da * k / steps
        pts.append([center[0] + rad * math.cos(a), 0.0, center[2] + rad * math.sin(a)])
    return pts


def turn_points(n, d_in, d_out, off=BUS_LANE, right_r=RIGHT_R, left_r=LEFT_R):
    """Points through node n entering with heading d_in and leaving with d_out. A 12 m bus
    cannot turn right from kerb lane to kerb lane round the corner: it swings out towards the
    inner lane of the new street and moves back to the kerb after the turn."""
    c = node_pos(n)
    if d_in == d_out:
        return [lane_point(n, d_in, -14.0, off), lane_point(n, d_in, 14.0, off)]
    rin = right_of(d_in)
    rout = right_of(d_out)
    is_right = tuple(d_out) == tuple(rin)
    off_out = RIGHT_EXIT if is_right else LEFT_EXIT
    # Where the two lane lines cross.
    cx = [c[0] + rin[0] * off + rout[0] * off_out, 0.0, c[2] + rin[1] * off + rout[1] * off_out]
    rr = right_r if is_right else left_r
    t1 = [cx[0] - d_in[0] * rr, 0.0, cx[2] - d_in[1] * rr]
    t2 = [cx[0] + d_out[0] * rr, 0.0, cx[2] + d_out[1] * rr]
    o = [cx[0] - d_in[0] * rr + d_out[0] * rr, 0.0, cx[2] - d_in[1] * rr + d_out[1] * rr]
    before = [t1[0] - d_in[0] * 4.0, 0.0, t1[2] - d_in[1] * 4.0]
    pts = [before] + arc(o, t1, t2, is_right)
    # back to the kerb lane over the next 20 m
    pts.append(lane_point(n, d_out, 20.0, off_out))
    pts.append(lane_point(n, d_out, 30.0, off))
    return pts


def shortest_nodes(start_seg, end_seg, blocked=()):
    """Grid nodes from the end of start_seg (a, b) to the start of end_seg (A, B), with no
    U-turns, cheapest first (length plus a little for each turn). Returns [b, ..., A]."""
    a, b = start_seg
    A, B = end_seg
    d0 = dir_between(a, b)
    goal_dir = dir_between(A, B)
    best = {}
    heap = [(0.0, 0, b, d0, [b])]
    count = 1
    while heap:
        cost, _, n, d, path = heapq.heappop(heap)
        key = (n, d)
        if key in best:
            continue
        best[key] = cost
        if n == A and goal_dir != (-d[0], -d[1]):
            return path
        for nd in DIRS.values():
            if nd == (-d[0], -d[1]):
                continue
            m = (n[0] + nd[0], n[1] + nd[1])
            if not in_grid(m) or (n, m) in blocked:
                continue
            c = cost + PITCH + (0 if nd == d else 15.0)
            heapq.heappush(heap, (c, count, m, nd, path + [m]))
            count += 1
    raise ValueError("no route from %s to %s" % (start_seg, end_seg))


def leg_points(start_seg, t0, end_seg, t1, blocked=()):
    """Kerb-lane polyline from t0 along start_seg to t1 along end_seg, and the segments used."""
    a, b = start_seg
    A, B = end_seg
    d0 = dir_between(a, b)
    if start_seg == end_seg and t1 > t0 + 5:
        return [lane_point(a, d0, t0), lane_point(a, d0, t1)], [start_seg]
    nodes = shortest_nodes(start_seg, end_seg, blocked)
    pts = [lane_point(a, d0, t0), lane_point(a, d0, t0 + 8, BUS_LANE)]
    segs = [start_seg]
    seq = [a] + nodes + [B]
    for i in range(1, len(seq) - 1):
        n = seq[i]
        d_in = dir_between(seq[i - 1], n)
        d_out = dir_between(n, seq[i + 1])
        pts += turn_points(n, d_in, d_out)
        segs.append((n, seq[i + 1]))
    d1 = dir_between(A, B)
    # pull in to the kerb for the stop
    pts.append(lane_point(A, d1, max(t1 - 16, 16.0), BUS_LANE))
    pts.append(lane_point(A, d1, t1))
    return pts, segs


def polyline_length(pts):
    return sum(math.dist(pts[i], pts[i + 1]) for i in range(len(pts) - 1))


def dedupe(pts, eps=0.05):
    out = []
    for p in pts:
        if not out or math.dist(out[-1], p) > eps:
            out.append([round(p[0], 3), 0.0, round(p[2], 3)])
    return out


def loop_points(x0, z0, x1, z1, off=LANE_IN, r=6.0):
    """A counter-clockwise loop (the block on the left) round the rectangle of streets
    x0..x1, z0..z1 in the lane `off` right of each centre line; left turns at the corners."""
    X0, Z0, X1, Z1 = x0 * PITCH, z0 * PITCH, x1 * PITCH, z1 * PITCH
    corners = [  # (corner point, incoming heading, outgoing heading)
        ((X1 + off, Z0 - off), (0, -1), (-1, 0)),
        ((X0 - off, Z0 - off), (-1, 0), (0, 1)),
        ((X0 - off, Z1 + off), (0, 1), (1, 0)),
        ((X1 + off, Z1 + off), (1, 0), (0, -1)),
    ]
    pts = []
    for (cx, cz), di, do in corners:
        t1 = [cx - di[0] * r, 0.0, cz - di[1] * r]
        t2 = [cx + do[0] * r, 0.0, cz + do[1] * r]
        o = [cx - di[0] * r + do[0] * r, 0.0, cz - di[1] * r + do[1] * r]
        pts += arc(o, t1, t2, False, 6)
    return dedupe(pts)


# The city's extent, and the depot: south of the city, reached by a drive off South Avenue at
# x = 120 (the city and level 1's walk-in both stand on it).
EXTENT = BLOCKS * PITCH
DEPOT_X = 120.0
DEPOT_Z0, DEPOT_Z1 = EXTENT + ROAD_HALF + SIDEWALK + 14.0, EXTENT + ROAD_HALF + SIDEWALK + 70.0
