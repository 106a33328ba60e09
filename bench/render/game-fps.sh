#!/usr/bin/env bash
# Frame rate of the real game in a 1280x720 window under Xvfb with Mesa's software rasteriser:
# level 12 with the bot driving, the quality presets side by side (Low and High at full render
# scale with 4 and 2 rasteriser threads, and High at 60 %, the scale it gets when chosen on a
# software rasteriser), in ROUNDS rounds taking turns, so that every figure sees the same
# minutes of a shared machine; then the time from process start to the first drawn frame and
# the windowed peak RSS of the default start (Auto: Low on a software rasteriser).
#   bench/render/game-fps.sh [BUILD_DIR] [SECONDS] [STARTS] [ROUNDS]
# BUILD_DIR: a Release build (default build-release); SECONDS: game (= wall) seconds per run
# (default 12, of which the first two are not counted); STARTS: start-up runs (default 5, the
# median is printed); ROUNDS: runs of each case (default 2; the median and all are printed).
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build-release}"
seconds="${2:-12}"
starts="${3:-5}"
rounds="${4:-2}"
bin="$build/citybus"
. "$here/bench/render/xvfb.sh"
bench_need "$bin" "build the citybus target first"
cat > "$tmp/drive.py" <<'PY'
import os, re, statistics, subprocess, sys, time
bin_, seconds, starts, tmp, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], int(sys.argv[5])
level = ["--autoplay", "--start-level", "12", "--levels", "12-12", "--bus", "1"]

def run(args, env, tag):
    """Runs the game; returns (seconds to the first frame, the fps line, peak RSS in MB)."""
    e = dict(os.environ, CB_FRAME_STATS="1", **env)
    data = os.path.join(tmp, "data-" + tag)
    t0 = time.monotonic()
    p = subprocess.Popen([bin_, *args, "--data-dir", data], env=e, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    first, fps = None, None
    for line in p.stderr:
        if line.startswith("frame-stats: first frame") and first is None:
            first = time.monotonic() - t0
        elif line.startswith("frame-stats:"):
            fps = line.strip()[len("frame-stats: "):]
    _, status, ru = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        sys.exit("game-fps.sh: the game exited with %d (%s)" % (p.returncode, tag))
    return first, fps, ru.ru_maxrss / 1024.0

print("level 12, bus 1, the bot driving; 1280x720 under Xvfb, llvmpipe; %s s a run, %d rounds" % (seconds, rounds))
cases = [("low", "4", "1"), ("high", "4", "1"), ("low", "2", "1"), ("high", "2", "1"), ("high", "4", "0.6")]
got = {c: [] for c in cases}
for r in range(rounds):
    for c in cases:
        quality, threads, scale = c
        _, fps, rss = run([*level, "--seconds", seconds, "--quality", quality],
                          {"LP_NUM_THREADS": threads, "CB_RENDER_SCALE": scale}, "fps-%s-%s-%s" % c)
        m = re.search(r"([0-9.]+) fps", fps or "")
        cpu = re.search(r"cpu ([0-9.]+) ms a frame", fps or "")
        got[c].append((float(m.group(1)) if m else 0.0, rss, float(cpu.group(1)) if cpu else 0.0))
for c in cases:
    quality, threads, scale = c
    f = [x[0] for x in got[c]]
    print("  %-4s render scale %3d %%, LP_NUM_THREADS=%s: %6.1f fps   (all: %s; CPU of all threads %.1f ms a frame; peak RSS %.0f MB)" %
          (quality, round(float(scale) * 100), threads, statistics.median(f), ", ".join("%.1f" % x for x in f),
           statistics.median(x[2] for x in got[c]), max(x[1] for x in got[c])))
for threads in ("4", "2"):
    lo = statistics.median(x[0] for x in got[("low", threads, "1")])
    hi = statistics.median(x[0] for x in got[("high", threads, "1")])
    print("  Low / High at full scale, LP_NUM_THREADS=%s: %.2f (medians)" % (threads, lo / hi if hi else 0.0))
firsts, rsss = [], []
for i in range(starts):
    # one data folder: the first start fills the shader cache, the later ones use it
    first, _, rss = run([*level, "--frames", "2"], {"LP_NUM_THREADS": "4"}, "start")
    if first is None:
        sys.exit("game-fps.sh: no frame was drawn")
    firsts.append(first)
    rsss.append(rss)
warm = firsts[1:] or firsts
print("  start to first drawn frame: %.3f s (median of %d later starts; the first start %.3f s; all: %s)" %
      (statistics.median(warm), len(warm), firsts[0], ", ".join("%.3f" % f for f in firsts)))
print("  peak RSS at start: %.0f MB" % max(rsss))
PY
on_xvfb python3 "$tmp/drive.py" "$bin" "$seconds" "$starts" "$tmp" "$rounds"
