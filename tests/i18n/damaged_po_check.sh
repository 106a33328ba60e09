#!/usr/bin/env bash
# A damaged catalog stops the build's msgfmt --check with the file and the line: an unclosed
# string, and a translation that drops its number (%d), each in a copy of po/de.po.
set -euo pipefail
src="$1/po/de.po"
tmp="$(mktemp -d "${CB_TEST_TMP:-/tmp}/po.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
status=0
check() {
  local name="$1" sedexpr="$2" line
  sed "$sedexpr" "$src" > "$tmp/de.po"
  line=$(grep -n "$3" "$tmp/de.po" | head -1 | cut -d: -f1)
  if out=$(msgfmt --check -o "$tmp/de.mo" "$tmp/de.po" 2>&1); then
    echo "FAIL $name: msgfmt accepted the damaged catalog"; status=1
  # an unclosed string is reported where the line ends, at the start of the next
  elif ! grep -qE "de.po:($line|$((line + 1))):" <<<"$out"; then
    echo "FAIL $name: the message does not name de.po:$line: $out"; status=1
  else
    echo "ok $name: $(grep -m1 -E "de.po:($line|$((line + 1))):" <<<"$out")"
  fi
}
check "unclosed string" 's/^msgstr "SPIELEN"$/msgstr "SPIELEN/' '^msgstr "SPIELEN$'
check "number dropped" 's/^msgstr "TAG %d"$/msgstr "TAG"/' '^msgstr "TAG"$'
# and the good one compiles
msgfmt --check -o "$tmp/de.mo" "$src" || { echo "FAIL: po/de.po itself does not compile"; status=1; }
exit $status
