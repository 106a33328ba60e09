#!/usr/bin/env bash
# The same inputs give the same game, byte for byte:
#  - a windowed session under Xvfb (keys, touches on the screen and driving) is recorded, then
#    replayed REPLAYS times headless and twice windowed: every replay's trace is identical, and
#    identical to the recorded session's apart from the line that ends it;
#  - a bot campaign run twice gives the same trace, and so does a run at --dt 1/30 and at 1/120
#    against itself;
#  - a replay against changed content says so and stops (status 2).
# Usage: tests/long/determinism.sh BUILD_DIR [LEVELS=1-20] [REPLAYS=10]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: tests/long/determinism.sh BUILD_DIR [LEVELS] [REPLAYS]}
levels=${2:-1-20}
replays=${3:-10}
bin="$build/citybus"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0  # SDL's and Mesa's own allocations
xrun() { xvfb-run -a -s "-screen 0 1280x720x24" "$@"; }
same() {  # a b what
  if cmp -s "$1" "$2"; then return 0; fi
  echo "determinism: $3 differ:"; diff <(head -c 200000 "$1") <(head -c 200000 "$2") | head -6; exit 1
}
game_lines() { grep -v '"kind":"quit"' "$1" || true; }

# A session of keys, finger taps and drags and driving, recorded in a window.
cat > "$tmp/session.script" <<'S'
at 0.5 key down Up
at 2 touch down 1700 900
at 2.3 touch move 1650 880
at 2.6 touch up 1650 880
at 3 key down Right
at 4.5 key up Right
at 5 touch down 200 200
at 5.1 touch up 200 200
at 6 key down Left
at 7 key up Left
at 8 key up Up
at 8 key down Space
at 9 key up Space
at 9.5 key down Escape
at 9.6 key up Escape
at 10 touch down 960 540
at 10.2 touch up 960 540
at 14 quit
S
printf 'at 0 pref int CarSelection 4\nat 0 pref int Levels 3\nat 0 quit\n' > "$tmp/seed.script"
"$bin" --headless --scene MainMenu --data-dir "$tmp/rec" --script "$tmp/seed.script" >/dev/null
xrun "$bin" --scene GamePlay --dt 0.0166666666666667 --data-dir "$tmp/rec" --script "$tmp/session.script" \
  --record "$tmp/session.rec" --trace "$tmp/recorded.jsonl" >/dev/null
n=$(wc -l < "$tmp/recorded.jsonl")
for i in $(seq 1 "$replays"); do
  "$bin" --headless --replay "$tmp/session.rec" --trace "$tmp/replay-h$i.jsonl" >/dev/null
  same "$tmp/replay-h1.jsonl" "$tmp/replay-h$i.jsonl" "headless replays 1 and $i"
done
for i in 1 2; do
  xrun "$bin" --replay "$tmp/session.rec" --trace "$tmp/replay-w$i.jsonl" >/dev/null
  same "$tmp/replay-h1.jsonl" "$tmp/replay-w$i.jsonl" "the headless replay and windowed replay $i"
done
same <(game_lines "$tmp/recorded.jsonl") <(game_lines "$tmp/replay-h1.jsonl") "the recorded session and its replay"
echo "determinism: a recorded session ($n trace lines) replayed $replays times headless and twice windowed: identical"

# Changed content: the replay refuses.
cp -r "$here/content" "$tmp/content"
echo " " >> "$tmp/content/scenes/GamePlay.json"  # a changed scene
set +e
"$bin" --headless --replay "$tmp/session.rec" --content "$tmp/content" --trace "$tmp/changed.jsonl" 2>"$tmp/changed.err" >/dev/null
status=$?
set -e
if [ "$status" != 2 ] || ! grep -q "recorded with other content" "$tmp/changed.err"; then
  echo "determinism: a replay against changed content ran on (status $status):"; cat "$tmp/changed.err"; exit 1
fi
echo "determinism: a replay against changed content stops: $(head -1 "$tmp/changed.err")"

# Campaigns: twice the same, and each frame time against itself.
first=${levels%-*}
campaign() {  # name dt
  "$bin" --headless --autoplay --start-level "$first" --levels "$levels" --bus 1 --dt "$2" --data-dir "$tmp/d-$1" \
    --trace "$tmp/$1.jsonl" > "$tmp/$1.out" || echo "exit status $?" >> "$tmp/$1.out"  # a failed level is a result too
}
for dt in 0.0166666666666667 0.0333333333333333 0.00833333333333333; do
  campaign "a-$dt" "$dt"
  campaign "b-$dt" "$dt"
  same "$tmp/a-$dt.jsonl" "$tmp/b-$dt.jsonl" "two campaigns of levels $levels at --dt $dt"
  echo "determinism: levels $levels twice at --dt $dt: identical traces ($(wc -l < "$tmp/a-$dt.jsonl") lines; $(grep -c complete "$tmp/a-$dt.out") levels completed)"
done
echo "determinism: passed"
