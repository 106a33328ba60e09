#!/usr/bin/env bash
# What a player sees is drawn straight into the shown window (at full scale) or stretched onto it
# from a smaller view; screenshots come from a hidden window's own target. The two must show
# the same picture: level 12 at 2 s, at render scale 1 and 0.6, shown against hidden. The depth
# buffers differ in kind (the window's own against the target's), so a few scattered pixels may
# settle a tie the other way; anything more is a fault (a blank, flipped or shifted view, or an
# interface lost).
#   window_shown_check.sh CITYBUS_BINARY
set -euo pipefail
bin="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
shot() {  # scale shown out
  CB_RENDER_SCALE="$1" CB_SCREENSHOT_SHOWN="$2" xvfb-run -a -s "-screen 0 1280x720x24" "$bin" --autoplay \
    --start-level 12 --levels 12-12 --bus 1 --screenshot "$3" --at 2 --data-dir "$tmp/d-$1-$2" \
    >/dev/null 2>"$tmp/err" || { cat "$tmp/err" >&2; echo "scale $1, shown $2: the run failed" >&2; exit 1; }
}
for scale in 1 0.6; do
  shot "$scale" 0 "$tmp/hidden.png"
  shot "$scale" 1 "$tmp/shown.png"
  python3 - "$tmp/hidden.png" "$tmp/shown.png" "$scale" <<'PY'
import struct, sys, zlib

def load(path):
    data = open(path, "rb").read()
    i, idat = 8, b""
    while i < len(data):
        n = struct.unpack(">I", data[i:i + 4])[0]
        kind = data[i + 4:i + 8]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", data[i + 8:i + 18])
        if kind == b"IDAT":
            idat += data[i + 8:i + 8 + n]
        i += 12 + n
    bpp = {2: 3, 6: 4}[colour]
    raw, stride = zlib.decompress(idat), w * bpp
    out, prev = bytearray(), bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + b) & 255
            elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line
        prev = line
    return w, h, bpp, out

hidden, shown, scale = load(sys.argv[1]), load(sys.argv[2]), sys.argv[3]
if hidden[:3] != shown[:3]:
    sys.exit("scale %s: the shown frame is %dx%d, the hidden one %dx%d" % (scale, shown[0], shown[1], hidden[0], hidden[1]))
w, h, bpp = hidden[:3]
a, b = hidden[3], shown[3]
differ = sum(1 for p in range(0, w * h * bpp, bpp) if a[p:p + 3] != b[p:p + 3])
print("scale %s: %d of %d pixels differ between the shown and the hidden window" % (scale, differ, w * h))
if differ > w * h // 100:
    sys.exit("scale %s: the shown window does not show what the hidden one draws" % scale)
PY
done
