#!/usr/bin/env bash
# Many campaigns in one process: the bot plays levels A-B over and over, printing at every level
# start the live entities, sequences, delayed calls and physics bodies and the resident memory.
# Fails when any count grows between two starts of the same level, when memory grows by more
# than SOAK_RSS_PCT percent (default 5) from the first level start of campaign 2 to that of the
# last campaign, or when the run ends badly (under AddressSanitizer: a leak at exit).
# Usage: tests/long/soak.sh BUILD_DIR [CAMPAIGNS=50] [LEVELS=1-20] [BUS=1]
set -euo pipefail
build=${1:?usage: tests/long/soak.sh BUILD_DIR [CAMPAIGNS] [LEVELS] [BUS]}
campaigns=${2:-50}
levels=${3:-1-20}
bus=${4:-1}
first=${levels%-*}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
start=$(date +%s)
set +e
"$build/citybus" --headless --autoplay --start-level "$first" --levels "$levels" --bus "$bus" --campaigns "$campaigns" --counts \
  --data-dir "$tmp/data" >"$tmp/out.txt" 2>"$tmp/err.txt"
status=$?
set -e
secs=$(( $(date +%s) - start ))
python3 - "$tmp/out.txt" "$status" "$campaigns" "$levels" "$secs" "${SOAK_RSS_PCT:-5}" "$tmp/err.txt" <<'PY'
import re, sys
out, status, campaigns, levels, secs, pct, err = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5], float(sys.argv[6]), sys.argv[7]
rows = {}
completed = failed = 0
for line in open(out):
    m = re.match(r"counts campaign (\d+) level (\d+): entities (\d+) active (\d+) sequences (\d+) calls (\d+) bodies (-?\d+) rss_kb (-?\d+)", line)
    if m:
        c, l, *v = map(int, m.groups())
        rows[(c, l)] = dict(zip(["entities", "active", "sequences", "calls", "bodies", "rss_kb"], v))
    completed += " complete " in line
    failed += " failed " in line
problems = []
if status != 0:
    problems.append("the run ended with status %d: %s" % (status, open(err).read()[-3000:]))
if failed:
    problems.append("%d levels failed" % failed)
camps = sorted({c for c, _ in rows})
if not camps or camps[-1] != campaigns:
    problems.append("played %d of %d campaigns" % (len(camps), campaigns))
# Every level start of a later campaign against the same level in campaign 2 (campaign 1 warms up).
base = 2 if 2 in camps else (camps[0] if camps else 1)
for (c, l), v in sorted(rows.items()):
    if c <= base or (base, l) not in rows:
        continue
    b = rows[(base, l)]
    for k in ("entities", "active", "sequences", "calls", "bodies"):
        if v[k] > b[k]:
            problems.append("campaign %d level %d: %s %d, campaign %d had %d" % (c, l, k, v[k], base, b[k]))
def first_rss(c):
    ls = sorted(l for cc, l in rows if cc == c)
    return rows[(c, ls[0])]["rss_kb"] if ls else None
r2, rn = first_rss(base), first_rss(camps[-1]) if camps else None
growth = 100.0 * (rn - r2) / r2 if r2 and rn else 0.0
if r2 and rn and growth >= pct:
    problems.append("memory grew %.1f %% from campaign %d to %d (%d -> %d kB)" % (growth, base, camps[-1], r2, rn))
last = rows[max(rows)] if rows else {}
print("soak: %d campaigns of levels %s in one process, %d levels completed, %s s; rss at campaign %d %.1f MB, at campaign %d %.1f MB (%+.1f %%); "
      "at each level start: entities %s, sequences %s, calls %s, bodies %s"
      % (len(camps), levels, completed, secs, base, (r2 or 0) / 1024, camps[-1] if camps else 0, (rn or 0) / 1024, growth,
         last.get("entities"), last.get("sequences"), last.get("calls"), last.get("bodies")))
if problems:
    print("soak: FAILED\n  " + "\n  ".join(problems[:40]))
    sys.exit(1)
print("soak: passed")
PY
