#!/usr/bin/env bash
# traces.sh BIN OUTDIR: the bus-1 and bus-4 campaign traces and the menu run's trace (compare two builds with compare_traces.py)
set -euo pipefail
bin=$1; out=$2; mkdir -p "$out"; t=$(mktemp -d)
"$bin" --headless --autoplay --start-level 1 --levels 1-20 --bus 1 --data-dir "$t/b1" --trace "$out/bus1.jsonl" > "$out/bus1.out" 2>&1 &
"$bin" --headless --autoplay --start-level 1 --levels 1-20 --bus 4 --data-dir "$t/b4" --trace "$out/bus4.jsonl" > "$out/bus4.out" 2>&1 &
"$bin" --headless --autoplay --today 2026-03-02 --data-dir "$t/m" --trace "$out/menu.jsonl" > "$out/menu.out" 2>&1 &
wait
rm -rf "$t"
md5sum "$out"/*.jsonl
