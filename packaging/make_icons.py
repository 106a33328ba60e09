#!/usr/bin/env python3
"""Draws the game's icon: a yellow city bus on a road under a blue sky.

One list of shapes on a 256-unit canvas gives both the scalable SVG and the PNGs, so the sizes
never drift apart. The PNGs are rasterised here (signed distances give the antialiasing) and
written with zlib and struct only, byte for byte the same on every run.

    make_icons.py OUT_DIR [SIZE ...]     writes OUT_DIR/<n>x<n>/citybus.png and OUT_DIR/citybus.svg
"""
import math
import os
import struct
import sys
import zlib

CANVAS = 256.0


def rrect(x0, y0, x1, y1, r):
    return ("rrect", x0, y0, x1, y1, r)


def circle(cx, cy, r):
    return ("circle", cx, cy, r)


# (shape, colour, clip): clip is a shape the fill stays inside (the rounded tile for the road).
TILE = rrect(8, 8, 248, 248, 48)
BODY = rrect(24, 64, 232, 196, 20)
SHAPES = [
    (TILE, "#3a86c8", None),
    (rrect(8, 176, 248, 248, 0), "#4a4f57", TILE),  # road
    (rrect(8, 214, 248, 222, 0), "#e8e8e8", TILE),  # road marking
    (BODY, "#f6b90e", None),
    (rrect(24, 150, 232, 164, 0), "#d9480f", BODY),  # stripe
    (rrect(38, 80, 74, 130, 8), "#cdeeff", None),  # side windows
    (rrect(82, 80, 118, 130, 8), "#cdeeff", None),
    (rrect(126, 80, 162, 130, 8), "#cdeeff", None),
    (rrect(172, 80, 200, 186, 6), "#2d4f6c", None),  # door
    (rrect(177, 86, 195, 130, 4), "#cdeeff", None),
    (rrect(206, 80, 224, 130, 6), "#cdeeff", None),  # windscreen
    (circle(218, 176, 7), "#fff4b8", None),  # headlight
    (circle(70, 196, 24), "#1e1f22", None),  # wheels
    (circle(70, 196, 10), "#a7adb5", None),
    (circle(186, 196, 24), "#1e1f22", None),
    (circle(186, 196, 10), "#a7adb5", None),
]


def sdist(shape, x, y):
    """Signed distance from (x, y) to the shape's edge, negative inside."""
    if shape[0] == "circle":
        _, cx, cy, r = shape
        return math.hypot(x - cx, y - cy) - r
    _, x0, y0, x1, y1, r = shape
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    dx = abs(x - (x0 + x1) / 2) - hx
    dy = abs(y - (y0 + y1) / 2) - hy
    outside = math.hypot(max(dx, 0.0), max(dy, 0.0))
    return outside + min(max(dx, dy), 0.0) - r


def bounds(shape):
    if shape[0] == "circle":
        _, cx, cy, r = shape
        return cx - r, cy - r, cx + r, cy + r
    return shape[1:5]


def rgb(hexcolour):
    return tuple(int(hexcolour[i:i + 2], 16) / 255.0 for i in (1, 3, 5))


def render(size):
    """Premultiplied RGBA floats, row by row, of the icon at size x size pixels."""
    unit = CANVAS / size  # canvas units per pixel
    px = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]
    for shape, colour, clip in SHAPES:
        r, g, b = rgb(colour)
        bx0, by0, bx1, by1 = bounds(shape)
        if clip:
            cx0, cy0, cx1, cy1 = bounds(clip)
            bx0, by0, bx1, by1 = max(bx0, cx0), max(by0, cy0), min(bx1, cx1), min(by1, cy1)
        i0, i1 = max(0, int(bx0 / unit) - 1), min(size, int(math.ceil(bx1 / unit)) + 1)
        j0, j1 = max(0, int(by0 / unit) - 1), min(size, int(math.ceil(by1 / unit)) + 1)
        for j in range(j0, j1):
            y = (j + 0.5) * unit
            for i in range(i0, i1):
                x = (i + 0.5) * unit
                d = sdist(shape, x, y)
                if clip:
                    d = max(d, sdist(clip, x, y))
                a = min(max(0.5 - d / unit, 0.0), 1.0)
                if a <= 0.0:
                    continue
                p = px[j * size + i]
                k = 1.0 - a
                p[0] = r * a + p[0] * k
                p[1] = g * a + p[1] * k
                p[2] = b * a + p[2] * k
                p[3] = a + p[3] * k
    return px


def png_bytes(size, px):
    rows = bytearray()
    for j in range(size):
        rows.append(0)  # no filter
        for i in range(size):
            r, g, b, a = px[j * size + i]
            if a > 0:
                r, g, b = r / a, g / a, b / a
            rows += bytes(int(round(min(max(c, 0.0), 1.0) * 255)) for c in (r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def svg_text():
    def element(shape, colour, extra=""):
        if shape[0] == "circle":
            _, cx, cy, r = shape
            return f'<circle cx="{cx:g}" cy="{cy:g}" r="{r:g}" fill="{colour}"{extra}/>'
        _, x0, y0, x1, y1, r = shape
        rx = f' rx="{r:g}"' if r else ""
        return f'<rect x="{x0:g}" y="{y0:g}" width="{x1 - x0:g}" height="{y1 - y0:g}"{rx} fill="{colour}"{extra}/>'

    clips = []
    out = []
    for shape, colour, clip in SHAPES:
        extra = ""
        if clip:
            if clip not in clips:
                clips.append(clip)
            extra = f' clip-path="url(#clip{clips.index(clip)})"'
        out.append("  " + element(shape, colour, extra))
    defs = "".join(f'    <clipPath id="clip{n}">{element(c, "#000")}</clipPath>\n' for n, c in enumerate(clips))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">\n'
            f"  <defs>\n{defs}  </defs>\n" + "\n".join(out) + "\n</svg>\n")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    out = argv[1]
    sizes = [int(s) for s in argv[2:]] or [16, 32, 48, 64, 128, 256]
    for size in sizes:
        write(os.path.join(out, f"{size}x{size}", "citybus.png"), png_bytes(size, render(size)))
    write(os.path.join(out, "citybus.svg"), svg_text().encode())


if __name__ == "__main__":
    main(sys.argv)
