#!/usr/bin/env python3
"""Builds the detector's model from Russian text in Debian packages.

The corpus is the Russian manual pages of manpages-ru and the Russian
documentation of a few packages (HTML, typographic punctuation kept), all
installed with apt-get when missing. Markup is stripped; each file goes
wholly to the training part or to the held-back part, decided by the CRC-32
of its path, so the split never depends on the order of the files.

    gen_model.py [--out FILE]          write the model (default: standard output)
    gen_model.py --text train|heldback [--source PACKAGE]
                                       print the stripped text, one paragraph a line
"""
import argparse
import gzip
import html.parser
import math
import os
import re
import subprocess
import sys
import zlib

MAN_PACKAGE = "manpages-ru"
MAN_ROOT = "/usr/share/man/ru/"
# package: the folder its Russian HTML pages are in
HTML_PACKAGES = {
    "debian-faq-ru": "/usr/share/doc/debian/FAQ/ru/",
    "developers-reference-ru": "/usr/share/developers-reference/ru/",
    "maint-guide-ru": "/usr/share/doc/maint-guide-ru/html/",
    "aptitude-doc-ru": "/usr/share/doc/aptitude/html/ru/",
}
PACKAGES = [MAN_PACKAGE] + list(HTML_PACKAGES)
HELDBACK_MODULUS = 5  # one file in five is kept out of training

LETTERS = "абвгдежзийклмнопрстуфхцчшщъыьэюяё"
BOUNDARY = len(LETTERS)
CLASSES = len(LETTERS) + 1
SCALE = 16  # scores are in sixteenths of a bit
SENTENCE_ENDS = ".!?"  # and the start of a paragraph
# The typographic signs the detector knows, in the order of aiSignScore.
SIGNS = "«»“”„‘’—–…•№"
# Signs that one text writes and another writes otherwise share one count.
SIGN_GROUPS = ("«»“”„—–", "‘’", "…", "•", "№")

NAMED_CHARS = {
    "em": "—", "en": "–", "hy": "-", "aq": "'", "dq": '"', "lq": "“", "rq": "”",
    "Fo": "«", "Fc": "»", "bu": "•", "co": "©", "rg": "®", "ha": "^", "ti": "~",
    "rs": "\\", "sl": "/", "ba": "|", "lh": "<", "rh": ">", "mu": "×", "de": "°",
    "oq": "‘", "cq": "’", "at": "@", "sh": "#", "Do": "$", "dd": "‡", "dg": "†",
}


def ensure_packages():
    missing = [p for p in PACKAGES
               if subprocess.run(["dpkg", "-s", p], capture_output=True).returncode != 0]
    if missing:
        subprocess.run(["apt-get", "install", "-y", "--no-install-recommends"] + missing,
                       check=True, stdout=sys.stderr)


def package_files(package):
    """The package's version and its text files, as (path, key of the split)."""
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                             capture_output=True, text=True, check=True).stdout
    listing = subprocess.run(["dpkg", "-L", package], capture_output=True,
                             text=True, check=True).stdout.split("\n")
    if package == MAN_PACKAGE:
        root, suffix = MAN_ROOT, ".gz"
    else:
        root, suffix = HTML_PACKAGES[package], ".html"
    files = sorted(p for p in listing if p.startswith(root) and p.endswith(suffix)
                   and os.path.isfile(p) and not os.path.islink(p))
    # Manual pages keep the key they always had, so their split stays put.
    key = (lambda p: p[len(root):]) if package == MAN_PACKAGE else (lambda p: package + "/" + p[len(root):])
    return version, [(p, key(p)) for p in files]


def is_heldback(key):
    return zlib.crc32(key.encode()) % HELDBACK_MODULUS == 0


def strip_escapes(line):
    def named(m):
        return NAMED_CHARS.get(m.group(1) or m.group(2), " ")
    line = re.sub(r"\\f(?:\[[^\]]*\]|\(..|.)", "", line)
    line = re.sub(r"\\s[+-]?\d", "", line)
    line = re.sub(r"\\\*(?:\[[^\]]*\]|\(..|.)", "", line)
    line = re.sub(r"\\\((..)|\\\[([^\]]*)\]", named, line)
    line = line.replace("\\-", "-").replace("\\e", "\\").replace("\\ ", " ").replace("\\~", " ")
    line = re.sub(r"\\[&|^c%:0]", "", line)
    return re.sub(r"\\.", "", line)


def roff_paragraphs(source):
    """Yields the running text of a page, one paragraph at a time."""
    skip_until = None
    para = []
    for raw in source.split("\n"):
        if skip_until:
            if raw.startswith(skip_until):
                skip_until = None
            continue
        if raw.startswith((".\\\"", "'\\\"", "\\\"")):
            continue
        if raw.startswith((".", "'")):
            words = raw[1:].split(None, 1)
            macro = words[0] if words else ""
            rest = words[1] if len(words) > 1 else ""
            if macro in ("EX", "TS", "EQ", "de"):
                skip_until = {"EX": ".EE", "TS": ".TE", "EQ": ".EN", "de": ".."}[macro]
            elif macro in ("SH", "SS", "B", "I", "BI", "BR", "IB", "IR", "RB", "RI", "SM", "SB"):
                text = strip_escapes(rest.replace('"', " "))
                if macro in ("SH", "SS"):
                    if para:
                        yield " ".join(para)
                    para = []
                    yield text
                else:
                    para.append(text)
            elif para:
                yield " ".join(para)
                para = []
            continue
        text = strip_escapes(raw).strip()
        if text:
            para.append(text)
        elif para:
            yield " ".join(para)
            para = []
    if para:
        yield " ".join(para)


class HtmlText(html.parser.HTMLParser):
    """The running text of a page, one paragraph per block; code blocks dropped."""
    BLOCKS = {"p", "li", "dd", "dt", "td", "th", "h1", "h2", "h3", "h4", "h5", "h6",
              "div", "br", "tr", "title", "blockquote", "caption"}
    SKIPPED = {"pre", "script", "style", "head"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.paras, self.current, self.skipping = [], [], 0

    def flush(self):
        text = " ".join("".join(self.current).split())
        if text:
            self.paras.append(text)
        self.current = []

    def handle_starttag(self, tag, attrs):
        if tag in self.SKIPPED:
            self.skipping += 1
        elif tag in self.BLOCKS:
            self.flush()

    def handle_endtag(self, tag):
        if tag in self.SKIPPED:
            self.skipping = max(0, self.skipping - 1)
        elif tag in self.BLOCKS:
            self.flush()

    def handle_data(self, data):
        if not self.skipping:
            self.current.append(data)


def file_paragraphs(package, path):
    if package == MAN_PACKAGE:
        with gzip.open(path, "rt", encoding="utf-8", errors="replace") as f:
            yield from roff_paragraphs(f.read())
        return
    parser = HtmlText()
    with open(path, encoding="utf-8", errors="replace") as f:
        parser.feed(f.read())
    parser.close()
    parser.flush()
    yield from parser.paras


def paragraphs(corpus, heldback, only=None):
    for package, _, files in corpus:
        if only and package != only:
            continue
        for path, key in files:
            if is_heldback(key) != heldback:
                continue
            for para in file_paragraphs(package, path):
                para = " ".join(para.split())
                if para:
                    yield para


def count(corpus):
    pairs = [[0] * CLASSES for _ in range(CLASSES)]
    # state: after a non-letter, a small letter, a capital, the end of a
    # sentence; 4: after a Latin word; 5: after two capitals in a row in a
    # word; 6: the start of a word after a word of capitals alone; 7: after
    # the capital that starts such a word
    cases = [[0, 0] for _ in range(8)]
    signs = [0] * len(SIGNS)
    chars = 0
    for para in paragraphs(corpus, heldback=False):
        prev, state = BOUNDARY, 3
        in_word = capitals = 0  # letters of the word so far; capitals in a row
        word_caps = prev_caps = False
        for ch in para + " ":
            chars += 1
            low = ch.lower()
            cls = LETTERS.find(low) if len(low) == 1 else -1
            if cls < 0:
                if ch in SIGNS:
                    signs[SIGNS.index(ch)] += 1
                if prev != BOUNDARY:
                    pairs[prev][BOUNDARY] += 1
                    prev_caps = word_caps and in_word >= 2
                prev = BOUNDARY
                in_word = capitals = 0
                if "a" <= low <= "z":
                    state, prev_caps = 4, False
                elif ch in SENTENCE_ENDS:
                    state = 3
                elif state not in (3, 4):
                    state = 0
                continue
            upper = ch != low
            if in_word == 0:
                word_caps = True
                if prev_caps and state != 4:
                    state = 6
            pairs[prev][cls] += 1
            cases[state][upper] += 1
            in_word += 1
            word_caps = word_caps and upper
            capitals = capitals + 1 if upper else 0
            prev = cls
            state = (7 if state == 6 else 5 if capitals >= 2 else 2) if upper else 1
    return pairs, cases, signs, chars - 1


def score(count_, total, outcomes):
    return round(SCALE * math.log2((count_ + 0.5) / (total + 0.5 * outcomes) * CLASSES))


def write_model(out, corpus, pairs, cases, signs, chars):
    w = out.write
    w("// generated by tools/detector/gen_model.py; do not edit.\n")
    w("// Corpus (training part; a file is held back when the CRC-32 of its path is\n")
    w(f"// divisible by {HELDBACK_MODULUS}), markup stripped, {chars} characters:\n")
    for package, version, files in corpus:
        train = sum(1 for _, key in files if not is_heldback(key))
        w(f"//   Debian {package} {version}, {train} of {len(files)} files\n")
    w(f"// Scores are log2(P / background) in 1/{SCALE} bit; classes are the 33 Russian\n")
    w("// letters in alphabet order (ё last) and a last class for any non-letter run.\n\n")
    w("// aiPairScore[previous][current]: a letter after a letter or a run of\n")
    w("// non-letters, or the end of a word after a letter.\n")
    w(f"const int16_t aiPairScore[{CLASSES}][{CLASSES}] = {{\n")
    for prev in range(CLASSES):
        row = pairs[prev]
        total = sum(row)
        outcomes = CLASSES - 1 if prev == BOUNDARY else CLASSES
        cells = [0 if (prev == BOUNDARY and cur == BOUNDARY) else score(row[cur], total, outcomes)
                 for cur in range(CLASSES)]
        label = LETTERS[prev] if prev < BOUNDARY else "_"
        w(f"    /* {label} */ {{" + ", ".join(f"{c:4d}" for c in cells) + "},\n")
    w("};\n\n")
    w("// aiCaseScore[after a non-letter, a small letter, a capital, the end of a\n")
    w("// sentence or the start of a paragraph, the start of a text, two capitals in\n")
    w("// a row in a word, the start of a word after a word of capitals alone, the\n")
    w("// capital that starts such a word][small, capital]. A text may start\n")
    w("// anywhere in a sentence: there, neither case is favoured.\n")
    w("const int16_t aiCaseScore[8][2] = {\n")
    for state in (0, 1, 2, 3, None, 5, 6, 7):
        if state is None:
            w("    {0, 0},\n")
            continue
        total = sum(cases[state])
        cells = [round(SCALE * math.log2((cases[state][u] + 0.5) / (total + 1.0) * 2)) for u in (0, 1)]
        w(f"    {{{cells[0]}, {cells[1]}}},\n")
    w("};\n\n")
    w("// aiLatinCaseScore[small, capital]: as aiCaseScore, after a Latin word.\n")
    cells = [round(SCALE * math.log2((cases[4][u] + 0.5) / (sum(cases[4]) + 1.0) * 2)) for u in (0, 1)]
    w(f"const int16_t aiLatinCaseScore[2] = {{{cells[0]}, {cells[1]}}};\n\n")
    w("// aiSignScore[sign]: log2 of the count of a typographic sign's group against\n")
    w("// the most frequent group's: how much typography prefers it (how often a\n")
    w("// text uses signs at all, and which of a group, varies too much to be\n")
    w("// evidence). The signs: " + " ".join(SIGNS) + "; the groups: " + " ".join(SIGN_GROUPS) + "\n")
    groups = [sum(signs[SIGNS.index(c)] for c in g) for g in SIGN_GROUPS]
    cells = [round(SCALE * math.log2((groups[i] + 0.5) / (max(groups) + 0.5)))
             for c in SIGNS for i, g in enumerate(SIGN_GROUPS) if c in g]
    w(f"const int16_t aiSignScore[{len(SIGNS)}] = {{" + ", ".join(str(c) for c in cells) + "};\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", help="model file to write")
    parser.add_argument("--text", choices=("train", "heldback"))
    parser.add_argument("--source", choices=PACKAGES, help="with --text: one package only")
    args = parser.parse_args()
    ensure_packages()
    corpus = []
    for package in PACKAGES:
        version, files = package_files(package)
        if not files:
            sys.exit(f"gen_model.py: no text files of {package} found")
        corpus.append((package, version, files))
    if args.text:
        for para in paragraphs(corpus, args.text == "heldback", args.source):
            sys.stdout.write(para + "\n")
        return
    counts = count(corpus)
    if args.out:
        with open(args.out, "w", encoding="utf-8", newline="\n") as out:
            write_model(out, corpus, *counts)
    else:
        write_model(sys.stdout, corpus, *counts)


if __name__ == "__main__":
    main()
