#!/usr/bin/env bash
# Start to first drawn frame of two builds of the game, side by side: their starts alternate
# (A B A B ...) so that both see the same minutes of a machine whose speed drifts. Two cases:
# level 12 with the bot (as bench/render/game-fps.sh times it) and a plain start (the start-up
# scene). 1280x720 under Xvfb, llvmpipe with 4 threads; each build has its own data folder, and
# its first start (which fills the shader caches) is not counted.
#   bench/render/start-ab.sh BIN_A BIN_B [STARTS]
# BIN_A, BIN_B: citybus binaries (e.g. build-release/citybus and a copy of an older one);
# STARTS: counted starts of each build in each case (default 10).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: start-ab.sh BIN_A BIN_B [STARTS]" >&2
  exit 2
fi
a="$1"
b="$2"
starts="${3:-10}"
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
bench_need "$a"
bench_need "$b"
cat > "$tmp/drive.py" <<'PY'
import os, statistics, subprocess, sys, time
a, b, starts, tmp = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
cases = [("level 12, the bot", ["--autoplay", "--start-level", "12", "--levels", "12-12", "--bus", "1", "--frames", "2"]),
         ("plain start", ["--frames", "2"])]

def first_frame(bin_, args, data):
    """Seconds from the start of the process to its "first frame" line."""
    e = dict(os.environ, CB_FRAME_STATS="1", LP_NUM_THREADS="4")
    t0 = time.monotonic()
    p = subprocess.Popen([bin_, *args, "--data-dir", data], env=e, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    first = None
    for line in p.stderr:
        if line.startswith("frame-stats: first frame") and first is None:
            first = time.monotonic() - t0
    if p.wait() != 0 or first is None:
        sys.exit("start-ab.sh: %s exited with %d before drawing a frame" % (bin_, p.returncode))
    return first

print("start to first drawn frame, 1280x720 under Xvfb, llvmpipe, LP_NUM_THREADS=4; %d alternating starts each" % starts)
print("  A: %s\n  B: %s" % (a, b))
for name, args in cases:
    data = {a: os.path.join(tmp, "a-" + name[:5]), b: os.path.join(tmp, "b-" + name[:5])}
    for bin_ in (a, b):
        first_frame(bin_, args, data[bin_])  # fills this build's caches
    ta, tb, ratios = [], [], []
    for _ in range(starts):
        x = first_frame(a, args, data[a])
        y = first_frame(b, args, data[b])
        ta.append(x)
        tb.append(y)
        ratios.append(x / y)
    print("  %-18s A %.3f s  B %.3f s  (medians)  A/B %.2f (median of pairs; A %.3f-%.3f, B %.3f-%.3f)" %
          (name + ":", statistics.median(ta), statistics.median(tb), statistics.median(ratios),
           min(ta), max(ta), min(tb), max(tb)))
PY
on_xvfb python3 "$tmp/drive.py" "$a" "$b" "$starts" "$tmp"
