#!/usr/bin/env bash
# Frames per second of the renderer at 1280x720 under Xvfb with software rendering, for a busy
# scene: a grid of city blocks (~1500 meshes) with 40 walking figures and the driving interface.
#   bench/render/fps.sh [BUILD_DIR] [FRAMES]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
frames="${2:-300}"
smoke="$build/tools/render_smoke/render_smoke"
if [ ! -x "$smoke" ]; then
  echo "fps.sh: $smoke not found (build the render_smoke target first)" >&2
  exit 2
fi
out="${TMPDIR:-/tmp}/citybus-fps-$$.png"
# Mesa and SDL keep a few allocations until exit; that is not ours to report
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1280x720x24" "$smoke" --city 6 --figures 40 --bench "$frames" --out "$out"
rm -f "$out"
