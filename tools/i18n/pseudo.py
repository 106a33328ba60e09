#!/usr/bin/env python3
"""The pseudo-language qps from the template: every text accented, in brackets and about 40 %
longer, its format directives (%d, %s) kept, so that the layout check finds the boxes that fit
English only and a text left out of the catalogs stands out in plain English.
Names, the texts every catalog keeps as they are (the game's name, an ad's game), are only
accented: no translation makes them longer.
Usage: pseudo.py citybus.pot qps.po [CATALOG.po ...]"""
import math
import re
import sys

ACCENTS = dict(zip(
    "abcdeghilnorstuwyzABCDEGHILNORSTUWYZ",
    "ąƀçđéĝĥíĺñőŕšţúŵýžÅƁÇĐÉĜĤÎĹÑÖŔŠŢÜŴÝŽ"))
FILLER = "ŀőŕéɱ ĩƥšũɱ đőĺőŕ šĩţ ąɱéţ çőñšéçţéţũŕ ąđĩƥĩšçĩñĝ éĺĩţ "


def unquote(s):
    return bytes(s[1:-1], "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")


def quote(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def pseudo(text):
    if not text:
        return text
    parts = re.split(r"(%[ds%]|\n)", text)
    out = "".join(p if re.fullmatch(r"%[ds%]|\n", p) else "".join(ACCENTS.get(c, c) for c in p) for p in parts)
    letters = len(re.sub(r"%[ds%]", "", text))
    pad = max(1, math.ceil(letters * 0.4) - 2)  # the brackets count
    return "[" + out + " " + (FILLER * (pad // len(FILLER) + 1))[:pad].rstrip() + "]"


def entries(lines):
    cur, key = {}, None
    for line in lines + [""]:
        line = line.rstrip("\n")
        if not line.strip():
            if cur:
                yield cur
            cur, key = {}, None
            continue
        if line.startswith("#"):
            if line.startswith("#,"):
                cur["flags"] = line
            continue
        m = re.match(r'(msgctxt|msgid_plural|msgid|msgstr(?:\[\d+\])?) (".*")$', line)
        if m:
            key = m.group(1)
            cur[key] = unquote(m.group(2))
        elif line.startswith('"') and key:
            cur[key] += unquote(line)


def names(catalogs):
    """msgids whose translation is themselves in every catalog."""
    same = None
    for po in catalogs:
        with open(po, encoding="utf-8") as f:
            kept = {e["msgid"] for e in entries(f.readlines()) if e.get("msgid") and e.get("msgstr") == e["msgid"]}
        same = kept if same is None else same & kept
    return same or set()


def main():
    src, dst = sys.argv[1], sys.argv[2]
    kept = names(sys.argv[3:])
    with open(src, encoding="utf-8") as f:
        lines = f.readlines()
    out = [
        'msgid ""', 'msgstr ""', quote("Project-Id-Version: citybus\n"), quote("PO-Revision-Date: 2027-01-04\n"),
        quote("Last-Translator: tools/i18n/pseudo.py\n"), quote("Language-Team: none\n"), quote("Language: qps\n"), quote("MIME-Version: 1.0\n"),
        quote("Content-Type: text/plain; charset=UTF-8\n"), quote("Content-Transfer-Encoding: 8bit\n"),
        quote("Plural-Forms: nplurals=2; plural=(n != 1);\n"), "",
    ]
    for e in entries(lines):
        if e.get("msgid", "") == "" and "msgctxt" not in e:
            continue
        if "flags" in e:
            out.append(e["flags"])
        if "msgctxt" in e:
            out.append("msgctxt " + quote(e["msgctxt"]))
        out.append("msgid " + quote(e["msgid"]))
        if "msgid_plural" in e:
            out.append("msgid_plural " + quote(e["msgid_plural"]))
            out.append("msgstr[0] " + quote(pseudo(e["msgid"])))
            out.append("msgstr[1] " + quote(pseudo(e["msgid_plural"])))
        else:
            # a decimal separator and the like stay what they are
            text = e["msgid"]
            if text in kept:
                text = "".join(ACCENTS.get(c, c) for c in text)
            elif re.search(r"[A-Za-z]", text):
                text = pseudo(text)
            out.append("msgstr " + quote(text))
        out.append("")
    with open(dst, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
