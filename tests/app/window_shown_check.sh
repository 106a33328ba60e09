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
here=$(cd "$(dirname "$0")" && pwd)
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
  python3 - "$here/../../scripts/screenshot-check" "$tmp/hidden.png" "$tmp/shown.png" "$scale" <<'PY'
import importlib.machinery, importlib.util, sys

# the PNG reader of the blank-screenshot check
loader = importlib.machinery.SourceFileLoader("screenshot_check", sys.argv[1])
png = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
loader.exec_module(png)
hidden, shown, scale = png.read_png(sys.argv[2]), png.read_png(sys.argv[3]), sys.argv[4]
if hidden[:3] != shown[:3]:
    sys.exit("scale %s: the shown frame is %dx%d, the hidden one %dx%d" % (scale, shown[0], shown[1], hidden[0], hidden[1]))
w, h, channels = hidden[:3]
differ = sum(1 for ra, rb in zip(hidden[3], shown[3]) for x in range(0, w * channels, channels)
             if ra[x:x + 3] != rb[x:x + 3])
print("scale %s: %d of %d pixels differ between the shown and the hidden window" % (scale, differ, w * h))
if differ > w * h // 100:
    sys.exit("scale %s: the shown window does not show what the hidden one draws" % scale)
PY
done
