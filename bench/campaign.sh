#!/usr/bin/env bash
# Simulation speed headless: game seconds per wall second of the bot's bus-1 campaign, the cost
# of one frame of the busiest level, and the campaign's peak memory.
#   bench/campaign.sh BUILD [LEVEL]     (BUILD holds citybus; LEVEL defaults to 13)
set -euo pipefail
build=${1:?usage: bench/campaign.sh BUILD [LEVEL]}
level=${2:-13}
exe=$build/citybus
[[ -x $exe ]] || { echo "no citybus in $build" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package: time)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the bot with the given options; leaves the trace's last line and /usr/bin/time's report.
run() {
  local name=$1
  shift
  /usr/bin/time -v -o "$work/$name.time" "$exe" --headless --autoplay "$@" --data-dir "$work/$name.data" \
    --trace "$work/$name.jsonl" >"$work/$name.out" 2>"$work/$name.err" || {
    echo "citybus $* failed:" >&2
    tail -5 "$work/$name.err" >&2
    exit 1
  }
}
wall() { awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; print s }' "$1"; }
rss() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }
last() { tail -1 "$work/$1.jsonl" | python3 -c "import json, sys; print(json.load(sys.stdin)['$2'])"; }

run campaign --start-level 1 --levels 1-20 --bus 1
run level --start-level "$level" --levels "$level-$level" --bus 1
# The same start-up and first frame alone, taken off the level's time.
run startup --start-level "$level" --levels "$level-$level" --bus 1 --frames 1

python3 - "$(last campaign t)" "$(wall "$work/campaign.time")" "$(rss "$work/campaign.time")" \
  "$(last level frame)" "$(wall "$work/level.time")" "$(wall "$work/startup.time")" "$level" \
  "$(grep -c ' complete ' "$work/campaign.out")" <<'PY'
import sys
game, wall, rss, frames, lwall, swall, level, done = sys.argv[1:]
game, wall, frames, lwall, swall = float(game), float(wall), int(frames), float(lwall), float(swall)
print(f"campaign bus 1, levels 1-20: {game:.0f} game s in {wall:.1f} wall s = {game / wall:.0f}x real time ({done} levels complete)")
print(f"level {level}: {frames} frames in {lwall - swall:.2f} s after start-up = {(lwall - swall) / max(frames, 1) * 1e6:.1f} us per frame")
print(f"peak RSS headless (campaign): {int(rss) / 1024:.1f} MB")
PY
