#!/usr/bin/env bash
# Kills the game with SIGKILL at random moments and checks its save data after each kill.
#
#   tests/long/kill.sh BUILD N          e.g. tests/long/kill.sh build-release 200
#
# N is the number of kills (runs that end by themselves before their moment come on top).
# Each run starts one of KILL_STARTS (default "level burst menu"):
#   level  the bot plays a random level with a random bus
#   burst  a random level, plus a script writing hundreds of keys every frame (kills land in commits)
#   menu   a scene of KILL_MENU_SCENES (default "MainMenu"), with a smaller burst half the time
# and is killed after a random 0.1 s to KILL_MAX_DELAY s (default 3). After each kill the store must
# open, pass PRAGMA integrity_check and hold every write the trace shows above its last "commit"
# line (the game writes and flushes that line once a frame's writes are on disk), see kill_check.py.
# With KILL_WINDOW=1 the runs open the game's window (give the script a display, e.g. run it under
# `xvfb-run -a -s "-screen 0 1280x720x24"`), so kills also land while the window, the GL driver
# and the first scene's loading thread start up; the edge cases stay headless.
# Then, unless KILL_EDGES=0, the save-data edge cases: a stale -wal and -shm, a damaged store with
# its -wal, a data dir that is a file, and (as root) a read-only data dir and a full disk.
# Prints "kills N corrupt C lost L edge-failures E" and exits 1 if any is non-zero.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: kill.sh BUILD N}
count=${2:?usage: kill.sh BUILD N}
game=$(cd "$build" && pwd)/citybus
[ -x "$game" ] || { echo "kill.sh: no game at $game" >&2; exit 2; }
starts=(${KILL_STARTS:-level burst menu})
menus=(${KILL_MENU_SCENES:-MainMenu})
max_delay=${KILL_MAX_DELAY:-3}
RANDOM=${KILL_SEED:-$$}
mkdir -p "${TMPDIR:-/tmp}"
work=$(mktemp -d "${TMPDIR:-/tmp}/citybus-kill.XXXXXX")
keep=${KILL_KEEP:-0}
cleanup() { [ "$keep" = 1 ] || rm -rf "$work"; }
trap cleanup EXIT
data="$work/data"
mkdir -p "$data"
check="python3 $here/kill_check.py"

# A script writing `keys` slots every frame for `frames` frames, values unique to run `run`.
burst_script() {  # run keys frames file
  awk -v run="$1" -v keys="$2" -v frames="$3" 'BEGIN {
    for (f = 0; f < frames; ++f) {
      t = f / 60;
      for (k = 0; k < keys; ++k) {
        v = run * 100000 + f;
        if (k % 3 == 0) printf "at %.6f pref int kill/i%d %d\n", t, k, v;
        else if (k % 3 == 1) printf "at %.6f pref float kill/f%d %d.5\n", t, k, v;
        else printf "at %.6f pref string kill/s%d run %d frame %d\n", t, k, run, f;
      }
    }
  }' > "$4"
}

kills=0 corrupt=0 lost=0 edge_fail=0 runs=0
# N kills: a run that ends by itself before its moment (a short level) does not count.
for ((i = 1; kills < count && i <= 3 * count; ++i)); do
  mode=${starts[RANDOM % ${#starts[@]}]}
  level=$((RANDOM % 20 + 1)) bus=$((RANDOM % 6 + 1))
  args=(--data-dir "$data" --trace "$work/trace.jsonl")
  [ "${KILL_WINDOW:-0}" = 1 ] || args+=(--headless)
  case $mode in
    level) args+=(--seconds 900 --autoplay --start-level $level --levels $level-$level --bus $bus) ;;
    burst) burst_script $i 300 240 "$work/burst.txt"
           args+=(--seconds 900 --autoplay --start-level $level --levels $level-$level --bus $bus --script "$work/burst.txt") ;;
    menu)  args+=(--scene "${menus[RANDOM % ${#menus[@]}]}" --seconds 1000000)
           if ((RANDOM % 2)); then burst_script $i 60 240 "$work/burst.txt"; args+=(--script "$work/burst.txt"); fi ;;
  esac
  delay=$(awk -v r=$RANDOM -v m="$max_delay" 'BEGIN { printf "%.3f", 0.1 + (m - 0.1) * r / 32767 }')
  "$game" "${args[@]}" > "$work/run.log" 2>&1 &
  pid=$!
  sleep "$delay"
  if kill -KILL $pid 2>/dev/null; then kills=$((kills + 1)); fi
  wait $pid 2>/dev/null
  out=$($check "$data/prefs.db" "$work/trace.jsonl" "$work/before.json" "$work/after.json")
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "run $i ($mode, level $level, killed after $delay s): $out"
    if grep -q integrity <<<"$out" || grep -q "not JSON" <<<"$out"; then corrupt=$((corrupt + 1)); else lost=$((lost + 1)); fi
    cp -r "$data" "$work/failed-$i" 2>/dev/null; keep=1
    rm -rf "$data"; mkdir -p "$data"; rm -f "$work/before.json"
  else
    mv "$work/after.json" "$work/before.json"
  fi
  if ((i % 20 == 0)); then echo "after $i runs: kills $kills corrupt $corrupt lost $lost"; fi
  runs=$i
  if grep -q "moved it aside" "$work/trace.jsonl" 2>/dev/null; then
    echo "run $i: the store was moved aside after a kill"; corrupt=$((corrupt + 1))
  fi
done

# --- edge cases of the data folder: each must give a clear message and lose nothing it can keep
edge() {  # name, then the check's exit status
  if [ "$2" -eq 0 ]; then echo "edge $1: ok"; else
    echo "edge $1: FAILED; the game said:"; sed 's/^/  /' "$work/edge.log" | tail -5; edge_fail=$((edge_fail + 1))
  fi
}
run_quiet() {  # dir trace extra-args...: a short clean run that writes a few keys
  local dir=$1 tr=$2; shift 2
  printf 'at 0 pref int Edge 7\nat 0 pref string EdgeName kept\nat 0.5 pref int Edge 8\n' > "$work/edge.txt"
  "$game" --headless --data-dir "$dir" --trace "$tr" --scene "${menus[0]}" --seconds 1 --script "$work/edge.txt" "$@" > "$work/edge.log" 2>&1
}
store_has() {  # db key value
  [ "$(python3 -c 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); r=c.execute("select value from prefs where key=? and type=\"int\"",(sys.argv[2],)).fetchone(); print(r[0] if r else "")' "$1" "$2" 2>/dev/null)" = "$3" ]
}
integrity_ok() { [ "$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("pragma integrity_check").fetchone()[0])' "$1" 2>/dev/null)" = ok ]; }
said() { grep -q "$1" "$work/edge.log"; }
# Starts a bursting run on `dir` and kills it once its store has a log (or after 30 s).
kill_with_log() {  # dir script
  "$game" --headless --data-dir "$1" --scene "${menus[0]}" --seconds 600 --script "$2" > /dev/null 2>&1 &
  local pid=$! n=0
  while [ ! -s "$1/prefs.db-wal" ] && [ $n -lt 300 ]; do sleep 0.1; n=$((n + 1)); done
  sleep 0.3; kill -KILL $pid; wait $pid 2>/dev/null
}

if [ "${KILL_EDGES:-1}" = 1 ]; then
  e="$work/edges"; rm -rf "$e"; mkdir -p "$e"
  # A stale -wal and -shm from another store beside a good one: the game starts, and the store
  # is either intact or, if the log damaged it, moved aside with a message and started fresh.
  mkdir -p "$e/a" "$e/b"
  run_quiet "$e/a" "$e/a.trace"
  burst_script 1 300 600 "$work/burst-b.txt"
  kill_with_log "$e/b" "$work/burst-b.txt"
  cp "$e/b/prefs.db-wal" "$e/a/prefs.db-wal" 2>/dev/null
  head -c 32768 /dev/urandom > "$e/a/prefs.db-shm"
  run_quiet "$e/a" "$e/a2.trace"; rc=$?
  { [ $rc -eq 0 ] && integrity_ok "$e/a/prefs.db" && { store_has "$e/a/prefs.db" Edge 8 || { said "moved it aside" && [ -e "$e/a/prefs.db.broken-1" ]; }; }; }
  edge "stale -wal and -shm" $?

  # A damaged store with its log beside it: both go aside together; the fresh store is clean.
  # First pages that the killed run's log will not cover (400 keys written once), then the kill.
  mkdir -p "$e/c"
  awk 'BEGIN { for (k = 0; k < 400; ++k) printf "at 0 pref string pad/%d %040d\n", k, k }' > "$work/pad.txt"
  "$game" --headless --data-dir "$e/c" --scene "${menus[0]}" --seconds 0.5 --script "$work/pad.txt" > /dev/null 2>&1
  burst_script 3 30 600 "$work/burst-c.txt"
  kill_with_log "$e/c" "$work/burst-c.txt"
  have_wal=0; [ -s "$e/c/prefs.db-wal" ] && have_wal=1
  # Every page but the first (the log may hold a good copy of that one) overwritten.
  size=$(stat -c %s "$e/c/prefs.db")
  head -c $((size - 4096)) /dev/urandom | dd of="$e/c/prefs.db" bs=4096 seek=1 conv=notrunc status=none
  run_quiet "$e/c" "$e/c.trace"; rc=$?
  { [ $rc -eq 0 ] && said "moved it aside" && [ -e "$e/c/prefs.db.broken-1" ] && { [ $have_wal = 0 ] || [ -s "$e/c/prefs.db.broken-1-wal" ]; } &&
    integrity_ok "$e/c/prefs.db" && store_has "$e/c/prefs.db" Edge 8 &&
    [ -z "$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("select key from prefs where key like \"kill/%\" or key like \"pad/%\" limit 1").fetchone() or "")' "$e/c/prefs.db")" ]; }
  edge "damaged store with its -wal" $?

  # The data dir is a file: kept aside, and the game saves into a fresh folder.
  echo "my notes" > "$e/file"
  run_quiet "$e/file" "$e/file.trace"; rc=$?
  { [ $rc -eq 0 ] && said "is a file, not a folder" && grep -q "my notes" "$e/file.broken-1" && store_has "$e/file/prefs.db" Edge 8; }
  edge "data dir is a file" $?

  if [ "$(id -u)" = 0 ] && mkdir -p "$e/ro" && mount -t tmpfs -o size=256k tmpfs "$e/ro" 2>/dev/null; then
    # Read-only: the old store is left as it is; the game plays on with its values and says
    # that nothing will be saved.
    run_quiet "$e/ro" "$e/ro.trace"
    mount -o remount,ro "$e/ro"
    printf 'at 0 pref int Edge 9\n' > "$work/edge9.txt"
    "$game" --headless --data-dir "$e/ro" --scene "${menus[0]}" --seconds 1 --script "$work/edge9.txt" > "$work/edge.log" 2>&1; rc=$?
    mount -o remount,rw "$e/ro"  # (a WAL store cannot be read without its -shm)
    { [ $rc -eq 0 ] && said "playing on with its" && said "memory only" && store_has "$e/ro/prefs.db" Edge 8; }
    edge "read-only data dir" $?
    umount "$e/ro"

    # Full disk: the game keeps running and keeps trying; what was saved before stays whole.
    mkdir -p "$e/full" && mount -t tmpfs -o size=64k tmpfs "$e/full"
    # The disk fills while the game runs: commits fail with one message and are retried.
    run_quiet "$e/full" "$e/full.trace"
    burst_script 2 300 360 "$work/burst-full.txt"
    "$game" --headless --data-dir "$e/full" --scene "${menus[0]}" --seconds 6 --script "$work/burst-full.txt" > "$work/edge.log" 2>&1 &
    pid=$! n=0
    while [ ! -s "$e/full/prefs.db-wal" ] && [ $n -lt 300 ]; do sleep 0.1; n=$((n + 1)); done
    head -c 1M /dev/zero > "$e/full/filler" 2>/dev/null
    wait $pid; rc=$?
    { [ $rc -eq 0 ] && said "could not save" && integrity_ok "$e/full/prefs.db" && store_has "$e/full/prefs.db" Edge 8; }
    edge "full disk while playing" $?
    # Full from the start: the store opens if its log finds room, else its values are read and
    # kept in memory; either way nothing is lost.
    run_quiet "$e/full" "$e/full2.trace"; rc=$?
    { [ $rc -eq 0 ] && integrity_ok "$e/full/prefs.db" && store_has "$e/full/prefs.db" Edge 8; }
    edge "full disk at start" $?
    umount "$e/full"
  else
    echo "edge read-only data dir, full disk: skipped (needs root for a small tmpfs)"
  fi
fi

echo "runs $runs kills $kills corrupt $corrupt lost $lost edge-failures $edge_fail"
[ $corrupt -eq 0 ] && [ $lost -eq 0 ] && [ $edge_fail -eq 0 ]
