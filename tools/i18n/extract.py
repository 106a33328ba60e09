#!/usr/bin/env python3
"""The scenes' texts as a gettext template: every Text's `text` and the HUD's objectives in the
content folder, with the file and the first entity that shows each, and the browser page's own
texts (its `T('...')`) with their lines. Texts without a letter (numbers, "--:--") are not
translated. Usage: extract.py CONTENT_DIR OUT.pot [PAGE.html]"""
import json
import re
import sys
from pathlib import Path

# Component fields whose strings a player reads, beside Text.text.
TEXT_LISTS = {("Hud", "objectives")}


def strip_comments(text):
    # the content allows // and /* */ comments (outside strings)
    out, i, n, in_str = [], 0, len(text), False
    while i < n:
        c = text[i]
        if in_str:
            out.append(c)
            if c == "\\" and i + 1 < n:
                out.append(text[i + 1])
                i += 1
            elif c == '"':
                in_str = False
        elif c == '"':
            in_str = True
            out.append(c)
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            continue
        else:
            out.append(c)
        i += 1
    return "".join(out)


def texts(node, path, found):
    if isinstance(node, dict):
        name = node.get("name")
        here = f"{path}/{name}" if isinstance(name, str) else path
        for comp in node.get("components", []) if isinstance(node.get("components"), list) else []:
            if not isinstance(comp, dict):
                continue
            kind = comp.get("type")
            if kind == "Text" and isinstance(comp.get("text"), str):
                found.append((comp["text"], here))
            for field, value in comp.items():
                if (kind, field) in TEXT_LISTS and isinstance(value, list):
                    found.extend((v, here) for v in value if isinstance(v, str))
        # prefab overrides: {"set": {path: {"components": {"Text": {"text": ...}}}}}
        sets = node.get("set")
        if isinstance(sets, dict):
            for sub, over in sets.items():
                comps = over.get("components") if isinstance(over, dict) else None
                if isinstance(comps, dict) and isinstance(comps.get("Text"), dict):
                    t = comps["Text"].get("text")
                    if isinstance(t, str):
                        found.append((t, f"{here}/{sub}"))
        for child in node.get("children", []) if isinstance(node.get("children"), list) else []:
            texts(child, here, found)
        for root in node.get("entities", []) if isinstance(node.get("entities"), list) else []:
            texts(root, "", found)
    return found


def page_texts(page):
    # T('...') in the page's script, with the line each is on
    found = []
    for n, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
        for m in re.finditer(r"\bT\('((?:[^'\\]|\\.)*)'\)", line):
            found.append((re.sub(r"\\(.)", r"\1", m.group(1)), n))
    return found


def po_quote(s):
    s = s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t")
    return f'"{s}"'


def main():
    content, out = Path(sys.argv[1]), Path(sys.argv[2])
    entries = {}  # msgid -> (refs, first path)
    files = sorted((content / "scenes").glob("*.json")) + sorted((content / "prefabs").glob("*.json"))
    for f in files:
        rel = f"content/{f.relative_to(content).as_posix()}"
        doc = json.loads(strip_comments(f.read_text(encoding="utf-8")))
        for text, where in texts(doc, "", []):
            if not re.search(r"[^\W\d_]", text):
                continue
            refs, _ = entries.setdefault(text, ([], where or "/"))
            if rel not in refs:
                refs.append(rel)
    page_entries = {}  # msgid -> lines
    if len(sys.argv) > 3:
        for text, n in page_texts(Path(sys.argv[3])):
            page_entries.setdefault(text, []).append(f"{sys.argv[3]}:{n}")
    lines = [
        'msgid ""', 'msgstr ""', '"Content-Type: text/plain; charset=UTF-8\\n"',
        '"Content-Transfer-Encoding: 8bit\\n"', "",
    ]
    for text in sorted(entries):
        refs, where = entries[text]
        lines.append(f"#. {where}")
        lines.append("#: " + " ".join(r.replace(" ", "\u00a0") for r in refs))
        lines.append(f"msgid {po_quote(text)}")
        lines.append('msgstr ""')
        lines.append("")
    for text in sorted(page_entries):
        lines.append("#. the browser page")
        lines.append("#: " + " ".join(page_entries[text]))
        if "%s" in text:
            lines.append("#, c-format")
        lines.append(f"msgid {po_quote(text)}")
        lines.append('msgstr ""')
        lines.append("")
    out.write_text("\n".join(lines), encoding="utf-8")


if __name__ == "__main__":
    main()
