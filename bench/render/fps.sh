#!/usr/bin/env bash
# Frames per second of the renderer at 1280x720 under Xvfb with software rendering, for a busy
# scene: a grid of city blocks (~1500 meshes) with 40 walking figures and the driving interface.
#   bench/render/fps.sh [BUILD_DIR] [FRAMES]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
frames="${2:-300}"
smoke="$build/tools/render_smoke/render_smoke"
. "$here/xvfb.sh"
bench_need "$smoke" "build the render_smoke target first"
on_xvfb "$smoke" --city 6 --figures 40 --bench "$frames" --out "$tmp/street.png"
