#!/usr/bin/env bash
# The graphics quality: Auto picks Low on a software rasteriser; the settings panel's choice is
# applied at once and kept in the save data; --quality overrides it for a run. Read from the
# window's "render: quality ..." line on stderr, under Xvfb with Mesa's llvmpipe.
#   window_quality_check.sh CITYBUS_BINARY
set -euo pipefail
bin="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run() {  # run NAME ARGS...: a windowed run on the shared save data; its stderr in $tmp/NAME.err
  local name="$1"
  shift
  xvfb-run -a -s "-screen 0 1280x720x24" "$bin" --dt 0.0166666666666667 --data-dir "$tmp/data" "$@" \
    >/dev/null 2>"$tmp/$name.err" || { cat "$tmp/$name.err" >&2; echo "$name: the run failed" >&2; exit 1; }
}
expect() {  # expect NAME TEXT: the run's stderr has a line with TEXT
  if ! grep -qF "$2" "$tmp/$1.err"; then
    grep "render: quality" "$tmp/$1.err" >&2 || true
    echo "$1: expected \"$2\"" >&2
    exit 1
  fi
  echo "$1: $2"
}
run first --frames 3
expect first "render: quality low (auto: a software rasteriser"
# the settings panel: controls chosen, then the gear, the SCREEN page and HIGH
cat >"$tmp/high.txt" <<'SCRIPT'
when shown /Menu/controls_panel/left after 0.5 press /Menu/controls_panel/left
when shown /Menu/Main_panel/settings after 0.5 press /Menu/Main_panel/settings
when shown /Menu/Setting_panel/card/tabs/screen_page after 0.5 press /Menu/Setting_panel/card/tabs/screen_page
when shown /Menu/Setting_panel/card/screen_page/quality/high after 0.5 press /Menu/Setting_panel/card/screen_page/quality/high
at 8 quit
SCRIPT
run panel --scene MainMenu --script "$tmp/high.txt" --seconds 9
expect panel "render: quality high (set)"
run kept --frames 3
expect kept "render: quality high (chosen"
run flag --frames 3 --quality low
expect flag "render: quality low (chosen"
run flag-auto --frames 3 --quality AUTO
expect flag-auto "render: quality low (auto: a software rasteriser"
run still-kept --frames 3
expect still-kept "render: quality high (chosen"
