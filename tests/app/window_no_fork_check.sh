#!/usr/bin/env bash
# A shown window on a machine with no session bus: libdbus would fork from inside SDL to start
# one (at video start, and again when the window takes the focus), and a child forked while one
# of the game's threads holds the allocator's lock hangs, and the game with it. The game must
# start, take its screenshot and end without forking a single child.
#   window_no_fork_check.sh CITYBUS_BINARY
set -euo pipefail
bin="$1"
command -v strace >/dev/null || { echo "strace is not installed (scripts/setup installs it)"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unset DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR
if ! strace -f -qq -e trace=clone,clone3,fork,vfork -o "$tmp/calls" true 2>/dev/null; then
  echo "strace cannot trace here (ptrace not allowed)"; exit 77
fi
CB_SCREENSHOT_SHOWN=1 xvfb-run -a -s "-screen 0 1280x720x24" strace -f -qq -e trace=clone,clone3,fork,vfork \
  -o "$tmp/calls" "$bin" --autoplay --start-level 12 --levels 12-12 --bus 1 --screenshot "$tmp/shot.png" --at 1 \
  --data-dir "$tmp/data" >/dev/null 2>"$tmp/err" || { cat "$tmp/err" >&2; echo "the windowed run failed" >&2; exit 1; }
threads=$(grep -cE 'CLONE_THREAD' "$tmp/calls" || true)
children=$(grep -E 'clone\(|clone3\(|fork\(' "$tmp/calls" | grep -v CLONE_THREAD | grep -vc 'resumed' || true)
echo "the windowed game started $threads threads and forked $children children"
if [ "$children" -ne 0 ]; then
  grep -E 'clone\(|clone3\(|fork\(' "$tmp/calls" | grep -v CLONE_THREAD >&2
  exit 1
fi
