#!/usr/bin/env python3
"""The game in every language: the layout check's walks (every panel of every scene at its
sizes) played with --lang CODE for each catalog and the pseudo-language, failing on what the
layout check fails on, and on any text on screen that is not its catalog's (English left over),
and any character of any catalog that the face drawing it has no glyph for.

    i18n_check.py CITYBUS LOCALE_DIR FONT_DIR NOTO_DIR [CODE ...]   (no code: every catalog)
"""
import concurrent.futures
import gettext
import glob
import json
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "layout"))
import layout_check  # noqa: E402

LETTER = re.compile(r"[^\W\d_]")
# Texts the same in every language that no catalog holds: the gearbox's letters, and the key and
# pad button names on the controls page (as the keyboard and the pad print them).
SAME = re.compile(r"[NDRP]|[1-9]")
NAMED = re.compile(r".*/controls_page/rows/r\d+/c\d+/(key|pad)/label")


def catalog(mo):
    with open(mo, "rb") as f:
        t = gettext.GNUTranslations(f)
    texts = set()
    for k, v in t._catalog.items():
        if k == "":
            continue
        texts.add(v)
    patterns = []
    for v in texts:
        if "%" in v:
            rx = re.escape(v).replace("%d", r"-?\d+").replace("%s", r".+")
            patterns.append(re.compile(rx))
    return texts, patterns


def language_names():
    src = open(os.path.join(HERE, "..", "..", "src", "platform", "i18n", "language.cpp"), encoding="utf-8").read()
    return set(re.findall(r'\{"[a-zA-Z_]+", "([^"]+)"\}', src)) | {"qps"}


def screen_texts(tmp):
    """(panel file, text) of every element with text in the dumps under tmp."""
    for f in sorted(glob.glob(os.path.join(tmp, "*.jsonl"))):
        with open(f, encoding="utf-8") as fh:
            for line in fh:
                if line.strip():
                    for e in json.loads(line)["elements"]:
                        if "text" in e:
                            yield os.path.basename(f)[:-6], e["path"], e["text"]


def check_language(exe, code, mo, tmp):
    walks = layout_check.walks()
    os.makedirs(tmp, exist_ok=True)
    problems, panels = [], 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(lambda n: layout_check.run_walk(exe, n, walks[n][0] + ["--lang", code], walks[n][1], tmp),
                                walks))
    for p, n in results:
        problems += ["%s: %s" % (code, x) for x in p]
        panels += n
    if code != "en":
        texts, patterns = catalog(mo)
        names = language_names()
        seen = set()
        for panel, path, text in screen_texts(tmp):
            if text in seen or not LETTER.search(text) or text in texts or text in names or SAME.fullmatch(text) \
                    or NAMED.fullmatch(path):
                continue
            if any(p.fullmatch(text) for p in patterns):
                continue
            # a typewriter's label half typed
            if path.endswith("/label") and any(t.startswith(text) for t in texts):
                continue
            seen.add(text)
            problems.append("%s: %s %s shows %r, which is not from the catalog" % (code, panel, path, text))
    return problems, panels


def glyph_problems(locale, font_dir, noto_dir):
    from fontTools.ttLib import TTFont
    faces = {}
    for key, path in [("latin", os.path.join(font_dir, "DejaVuSans.ttf")), ("latin-bold", os.path.join(font_dir, "DejaVuSans-Bold.ttf")),
                      ("deva", os.path.join(noto_dir, "NotoSansDevanagari-Regular.ttf")),
                      ("deva-bold", os.path.join(noto_dir, "NotoSansDevanagari-Bold.ttf"))]:
        faces[key] = set(TTFont(path, lazy=True).getBestCmap())
    problems = []
    for mo in sorted(glob.glob(os.path.join(locale, "*.mo"))):
        with open(mo, "rb") as f:
            t = gettext.GNUTranslations(f)
        chars = set("".join(v for k, v in t._catalog.items() if k != ""))
        for c in sorted(chars):
            cp = ord(c)
            if c in "\n\t":
                continue
            deva = 0x0900 <= cp <= 0x097F or 0xA8E0 <= cp <= 0xA8FF or 0x1CD0 <= cp <= 0x1CFF
            for bold in ("", "-bold"):
                face = ("deva" if deva else "latin") + bold
                if cp not in faces[face]:
                    problems.append("%s: U+%04X %r has no glyph in the %s face" % (os.path.basename(mo), cp, c, face))
    return problems


def main():
    exe, locale, font_dir, noto_dir = sys.argv[1:5]
    codes = sys.argv[5:] or sorted(os.path.basename(m)[:-3] for m in glob.glob(os.path.join(locale, "*.mo")))
    problems = glyph_problems(locale, font_dir, noto_dir)
    panels = 0
    with tempfile.TemporaryDirectory(dir=os.environ.get("CB_TEST_TMP")) as tmp:
        for code in codes:
            p, n = check_language(exe, code, os.path.join(locale, code + ".mo"), os.path.join(tmp, code))
            print("i18n check: %s: %d panels, %d problems" % (code, n, len(p)), flush=True)
            problems += p
            panels += n
    for p in problems:
        print(p)
    print("i18n check: %d languages, %d panels, %d problems" % (len(codes), panels, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
