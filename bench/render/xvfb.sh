# The set-up the scripts here share, sourced by them (not run): the game's window under Xvfb
# with Mesa's software rasteriser.
#   . "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
#   bench_need BIN [HINT]   stops the script (status 2) when BIN is not an executable
#   $tmp                    a folder of the run's own, removed when the script exits
#   on_xvfb CMD [ARG...]    runs CMD on a 1280x720 screen of its own
export LIBGL_ALWAYS_SOFTWARE=1
# Mesa and SDL keep a few allocations until exit; that is not ours to report
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

bench_need() {
  if [ ! -x "$1" ]; then
    echo "${0##*/}: $1 not found${2:+ ($2)}" >&2
    exit 2
  fi
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

on_xvfb() {
  xvfb-run -a -s "-screen 0 1280x720x24" "$@"
}
