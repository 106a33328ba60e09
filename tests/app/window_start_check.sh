#!/usr/bin/env bash
# A window loads its first scene on a helper thread while it opens: the game that follows must
# be the one the headless program plays. Both cases (the bot on level 12, the plain start into
# the menus) run 240 fixed steps windowed under Xvfb and headless; their traces must match.
#   window_start_check.sh CITYBUS_BINARY
set -euo pipefail
bin="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
steps=(--dt 0.0166666666666667 --frames 240)
check() {
  local name="$1"
  shift
  xvfb-run -a -s "-screen 0 1280x720x24" "$bin" "$@" "${steps[@]}" --data-dir "$tmp/w-$name" \
    --trace "$tmp/$name-window.jsonl" >/dev/null 2>"$tmp/$name-window.err" ||
    { cat "$tmp/$name-window.err" >&2; echo "$name: the windowed run failed" >&2; exit 1; }
  "$bin" --headless "$@" "${steps[@]}" --data-dir "$tmp/h-$name" --trace "$tmp/$name-headless.jsonl" >/dev/null 2>&1
  if ! cmp -s "$tmp/$name-window.jsonl" "$tmp/$name-headless.jsonl"; then
    diff "$tmp/$name-window.jsonl" "$tmp/$name-headless.jsonl" | head -20 >&2
    echo "$name: the windowed game differs from the headless one" >&2
    exit 1
  fi
  echo "$name: $(wc -l <"$tmp/$name-window.jsonl") trace lines, the same windowed and headless"
}
check level12 --autoplay --start-level 12 --levels 12-12 --bus 1
check plain --today 2026-03-02
