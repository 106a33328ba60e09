#!/usr/bin/env python3
"""Every character the game can show, for subsetting its fonts for the browser: the catalogs'
texts (po/*.po and the pseudo-language), the English of the content and the code, and the
renderer's Latin set. Usage: font_text.py OUT.txt PO_OR_POT_FILE..."""
import re
import sys

chars = set(chr(c) for c in range(32, 127)) | set(chr(c) for c in range(160, 256))
chars |= set("\u2013\u2014\u2018\u2019\u201c\u201d\u2022\u2026\u20ac\u2190\u2192\u2605\u2713\u00d7\ufffd")
for path in sys.argv[2:]:
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'(?:msgstr(?:\[\d+\])?|msgid(?:_plural)?|msgctxt)? ?"(.*)"$', line.strip())
            if m:
                chars |= set(bytes(m.group(1), "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8"))
chars -= set("\n\t\r")
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("".join(sorted(chars)))
