#!/usr/bin/env bash
# What the minimap costs a frame on Low: level 12 with the bot driving, in a 1280x720 window
# under Xvfb with Mesa's software rasteriser, the map on and off (the save data's MinimapOff)
# taking turns for ROUNDS rounds, so both see the same minutes of a shared machine. Prints the
# median frame time and main-thread CPU of each, and the difference (the map's cost).
#   bench/render/minimap-cost.sh [BUILD_DIR] [SECONDS] [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build-release}"
seconds="${2:-12}"
rounds="${3:-3}"
bin="$build/citybus"
. "$here/bench/render/xvfb.sh"
bench_need "$bin" "build the citybus target first"
export LP_NUM_THREADS=4
cat > "$tmp/run.py" <<'PY'
import os, re, statistics, subprocess, sys
bin_, seconds, rounds, tmp = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
got = {"on": [], "off": []}
for r in range(rounds):
    for case in ("on", "off"):
        script = os.path.join(tmp, case + ".txt")
        with open(script, "w") as f:
            f.write("at 0 pref int MinimapOff %d\n" % (1 if case == "off" else 0))
        data = os.path.join(tmp, "data-%s-%d" % (case, r))
        p = subprocess.run([bin_, "--autoplay", "--start-level", "12", "--levels", "12-12", "--bus", "1",
                            "--quality", "low", "--seconds", seconds, "--script", script, "--data-dir", data],
                           env=dict(os.environ, CB_FRAME_STATS="1"), capture_output=True, text=True)
        line = [l for l in p.stderr.splitlines() if l.startswith("frame-stats:") and "fps" in l]
        if p.returncode != 0 or not line:
            sys.exit("minimap-cost.sh: the game exited with %d (%s)" % (p.returncode, case))
        fps = float(re.search(r"([0-9.]+) fps", line[-1]).group(1))
        cpu = re.search(r"cpu ([0-9.]+) ms a frame", line[-1])
        got[case].append((1000.0 / fps, float(cpu.group(1)) if cpu else 0.0))
print("level 12 on Low, the bot driving; 1280x720 under Xvfb, llvmpipe; %s s a run, %d rounds" % (seconds, rounds))
med = {}
for case in ("on", "off"):
    ms = [x[0] for x in got[case]]
    med[case] = (statistics.median(ms), statistics.median(x[1] for x in got[case]))
    print("  minimap %-3s: %.2f ms a frame (all: %s), CPU %.2f ms a frame" %
          (case, med[case][0], ", ".join("%.2f" % x for x in ms), med[case][1]))
print("  the minimap's cost: %+.2f ms a frame, %+.2f ms CPU (medians, on minus off)" %
      (med["on"][0] - med["off"][0], med["on"][1] - med["off"][1]))
PY
on_xvfb python3 "$tmp/run.py" "$bin" "$seconds" "$rounds" "$tmp"
