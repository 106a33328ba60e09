#!/usr/bin/env bash
# Peak memory (the kernel's maximum resident set size of the game process): headless, the bot's
# bus-1 campaign of levels 1-20; windowed, level 12 with the bot driving for SECONDS at 1280x720
# under Xvfb with Mesa's software rasteriser (LP_NUM_THREADS=4, the default render scale, a new
# data folder each run, so the programs are built from source as at a first start).
#   bench/memory.sh BIN [OLD_BIN] [RUNS] [SECONDS]
# BIN, OLD_BIN: citybus binaries (or build folders holding one). With OLD_BIN the two are run in
# turn, run by run, and both columns are printed: compare them, not figures from other minutes.
# RUNS: runs of each (default 3; the median is printed); SECONDS: windowed game seconds (default 12).
set -euo pipefail
exe() { if [[ -d $1 ]]; then echo "$1/citybus"; else echo "$1"; fi; }
new=$(exe "${1:?usage: bench/memory.sh BIN [OLD_BIN] [RUNS] [SECONDS]}")
old=${2:+$(exe "$2")}
runs=${3:-3}
seconds=${4:-12}
for b in "$new" ${old:+"$old"}; do [[ -x $b ]] || { echo "memory.sh: no citybus at $b" >&2; exit 2; }; done
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package: time)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "needs xvfb-run (Debian package: xvfb)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Peak RSS in MB of one run: peak TAG KIND BIN
peak() {
  local tag=$1 kind=$2 bin=$3 data
  data=$(mktemp -d -p "$work")
  if [[ $kind == headless ]]; then
    /usr/bin/time -v -o "$work/t" "$bin" --headless --autoplay --start-level 1 --levels 1-20 --bus 1 \
      --data-dir "$data" >/dev/null 2>"$work/err" || { tail -3 "$work/err" >&2; exit 1; }
  else
    LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=4 xvfb-run -a -s "-screen 0 1280x720x24" \
      /usr/bin/time -v -o "$work/t" "$bin" --autoplay --start-level 12 --levels 12-12 --bus 1 \
      --seconds "$seconds" --data-dir "$data" >/dev/null 2>"$work/err" || { tail -3 "$work/err" >&2; exit 1; }
  fi
  awk -F': ' '/Maximum resident set size/ { printf "%.1f\n", $2 / 1024 }' "$work/t" >>"$work/$tag-$kind"
}

for ((i = 0; i < runs; ++i)); do
  for kind in headless windowed; do
    peak new "$kind" "$new"
    [[ -n $old ]] && peak old "$kind" "$old"
  done
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
all() { sort -n "$1" | paste -sd ' ' -; }
echo "peak RSS, median of $runs runs (all runs in brackets)"
for kind in headless windowed; do
  line=$(printf "  %-9s new %6s MB (%s)" "$kind" "$(median "$work/new-$kind")" "$(all "$work/new-$kind")")
  [[ -n $old ]] && line+=$(printf "   old %6s MB (%s)" "$(median "$work/old-$kind")" "$(all "$work/old-$kind")")
  echo "$line"
done
