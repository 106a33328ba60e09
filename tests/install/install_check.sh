#!/usr/bin/env bash
# The game installed into a prefix, away from any build folder: the desktop layout is there and
# passes the desktops' own validators, the installed program plays level 1 from the prefix's
# content (never the source tree's), and two users' save data lands in their own data folders,
# nothing beside the program.
#   install_check.sh BUILD_DIR SOURCE_CONTENT_DIR
set -euo pipefail
build=$1 source_content=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail() { echo "install_check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }
desktop=$(echo "$prefix"/share/applications/*.desktop)
metainfo=$(echo "$prefix"/share/metainfo/*.metainfo.xml)
[ "$(basename "$desktop" .desktop)" = "$(basename "$metainfo" .metainfo.xml)" ] ||
  fail "one desktop entry and its AppStream file of the same id expected: $desktop $metainfo"
for f in bin/citybus share/citybus/content/build.json share/icons/hicolor/scalable/apps/citybus.svg \
         share/doc/citybus/copyright share/doc/citybus/changelog.Debian.gz share/man/man6/citybus.6.gz; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/citybus" ] || fail "bin/citybus is not executable"
python3 - "$prefix/share/icons/hicolor" <<'PY'
import struct, sys
for n in (16, 32, 48, 64, 128, 256):
    path = "%s/%dx%d/apps/citybus.png" % (sys.argv[1], n, n)
    head = open(path, "rb").read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", head[16:24]) != (n, n):
        sys.exit("install_check: %s is not a %dx%d PNG" % (path, n, n))
PY
grep -q "^Categories=Game;Simulation;" "$desktop" || fail "$desktop: not in the Game and Simulation categories"
for tool in desktop-file-validate appstreamcli; do
  command -v $tool >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
done
desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
appstreamcli validate --no-net --pedantic "$metainfo" >"$tmp/as.log" 2>&1 || { cat "$tmp/as.log" >&2; fail "appstreamcli validate: $metainfo"; }
echo "install_check: $(basename "$desktop") and $(basename "$metainfo") validate"
(cd "$prefix" && find . | sort) >"$tmp/before"

# A player's start: no content or data folder given, from an empty folder, each user their HOME.
play() {  # home trace [wrapper...]
  local home=$1 trace=$2
  shift 2
  mkdir -p "$tmp/run" "$home"
  (cd "$tmp/run" && env -u CITYBUS_CONTENT -u XDG_DATA_HOME HOME="$home" "$@" "$prefix/bin/citybus" \
    --headless --autoplay --start-level 1 --levels 1-1 --trace "$trace") >"$tmp/out" 2>"$tmp/err" ||
    { cat "$tmp/out" "$tmp/err" >&2; fail "the installed game failed (HOME=$home)"; }
  grep -q "^level 1 complete" "$tmp/out" || { cat "$tmp/out" >&2; fail "level 1 was not completed (HOME=$home)"; }
}

# The first user's run is traced for the files it touches when strace can trace here (the leak
# checker cannot run under ptrace; the second run keeps it).
if command -v strace >/dev/null && strace -f -qq -o /dev/null true 2>/dev/null; then
  play "$tmp/home-a" "$tmp/a.jsonl" env "ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0" strace -f -qq -e trace=%file -o "$tmp/files"
  if grep -F "\"$source_content" "$tmp/files" >"$tmp/stray"; then
    head -5 "$tmp/stray" >&2
    fail "the installed game looked into the source tree's content $source_content"
  fi
  grep -qF "\"$prefix/bin/../share/citybus/content/scenes/" "$tmp/files" ||
    fail "the installed game did not read its scenes from $prefix/share/citybus/content"
  echo "install_check: the installed game read its content from the prefix only"
else
  echo "install_check: strace cannot trace here; the content folder is not checked"
  play "$tmp/home-a" "$tmp/a.jsonl"
fi
play "$tmp/home-b" "$tmp/b.jsonl"

# Each user has a save of one completed level; one shared store would hold the sum of both.
for u in a b; do
  db=$tmp/home-$u/.local/share/citybus/prefs.db
  [ -f "$db" ] || fail "no save data at $db"
  score=$(python3 -c "import sqlite3,sys; r=sqlite3.connect(sys.argv[1]).execute(\"select value from prefs where key='Score' and type='int'\").fetchone(); print(r[0] if r else 0)" "$db")
  want=$(python3 -c "import json,sys; v=[j['value'] for j in map(json.loads, open(sys.argv[1])) if j.get('kind')=='pref' and j.get('key')=='Score']; print(v[-1] if v else 0)" "$tmp/$u.jsonl")
  [ "$score" -gt 0 ] && [ "$score" = "$want" ] || fail "user $u: Score $score in $db, the run wrote $want"
  echo "install_check: user $u's save is $db (Score $score)"
done
(cd "$prefix" && find . | sort) >"$tmp/after"
diff "$tmp/before" "$tmp/after" >&2 || fail "the game wrote into its install prefix"
[ -z "$(ls -A "$tmp/run")" ] || fail "the game wrote into the folder it was started from: $(ls -A "$tmp/run")"
echo "install_check: ok"
