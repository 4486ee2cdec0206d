#!/usr/bin/env python3
"""Builds the letter-pair models from text in Debian packages.

The Russian corpus is the Russian manual pages of manpages-ru and the Russian
documentation of a few packages (HTML, typographic punctuation kept); the
English one (--language english) the English manual pages of manpages and
manpages-dev and Debian's English documentation; all installed with apt-get
when missing. Markup is stripped; each file goes wholly to the training part
or to the held-back part, decided by the CRC-32 of its path, so the split
never depends on the order of the files.

    gen_model.py [--language english] [--out FILE]
                                       write the model (default: standard output)
    gen_model.py [--language english] --text train|heldback [--source PACKAGE]
                                       print the stripped text, one paragraph a line
    gen_model.py --language english --examples train|heldback
                                       print the lines of the manual pages' examples
    gen_model.py --words [--out FILE]  write the word forms of the Russian training part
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

# The English corpus: package, the folder its pages are in, how their names
# end, and whether pages in folders below it count (other languages' do not).
ENGLISH_SOURCES = {
    "manpages": ("/usr/share/man/", ".gz", True),
    "manpages-dev": ("/usr/share/man/", ".gz", True),
    "debian-reference-en": ("/usr/share/debian-reference/", ".en.html", False),
    "debian-faq": ("/usr/share/doc/debian/FAQ/", ".en.html", False),
    "developers-reference": ("/usr/share/developers-reference/", ".html", False),
    "maint-guide": ("/usr/share/doc/maint-guide/html/", ".en.html", False),
    "aptitude-doc-en": ("/usr/share/doc/aptitude/html/en/", ".html", False),
}
# Whole books that repeat their chapters (and so both parts of the split).
ENGLISH_SKIPPED = {"developers-reference/developers-reference.html", "developers-reference/search.html"}
ENGLISH_LETTERS = "abcdefghijklmnopqrstuvwxyz"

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


def ensure_packages(packages):
    missing = [p for p in packages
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
    if package in ENGLISH_SOURCES:
        root, suffix, below = ENGLISH_SOURCES[package]
        files = sorted(p for p in listing if p.startswith(root) and p.endswith(suffix)
                       and (below or "/" not in p[len(root):]) and os.path.isfile(p)
                       and not os.path.islink(p))
        keys = [(p, package + "/" + p[len(root):]) for p in files]
        return version, [(p, key) for p, key in keys if key not in ENGLISH_SKIPPED]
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


def roff_examples(source):
    """Yields the lines of a page's examples (.EX to .EE), escapes stripped."""
    inside = False
    for raw in source.split("\n"):
        if raw.startswith(".EX"):
            inside = True
        elif raw.startswith(".EE"):
            inside = False
        elif inside and not raw.startswith((".", "'")):
            line = strip_escapes(raw).strip()
            if line:
                yield line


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
    if package == MAN_PACKAGE or path.endswith(".gz"):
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


def examples(corpus, heldback):
    for package, _, files in corpus:
        for path, key in files:
            if path.endswith(".gz") and is_heldback(key) == heldback:
                with gzip.open(path, "rt", encoding="utf-8", errors="replace") as f:
                    yield from roff_examples(f.read())


def count_english(corpus):
    classes = len(ENGLISH_LETTERS) + 1
    boundary = len(ENGLISH_LETTERS)
    pairs = [[0] * classes for _ in range(classes)]
    chars = 0
    for para in paragraphs(corpus, heldback=False):
        prev = boundary
        for ch in para + " ":
            chars += 1
            cls = ENGLISH_LETTERS.find(ch.lower()) if ch.isascii() else -1
            if cls < 0:
                if prev != boundary:
                    pairs[prev][boundary] += 1
                prev = boundary
                continue
            pairs[prev][cls] += 1
            prev = cls
    return pairs, chars - 1


def write_corpus_banner(w, corpus, chars, what):
    w(f"// generated by tools/detector/gen_model.py{what}; do not edit.\n")
    w("// Corpus (training part; a file is held back when the CRC-32 of its path is\n")
    w(f"// divisible by {HELDBACK_MODULUS}), markup stripped, {chars} characters:\n")
    for package, version, files in corpus:
        train = sum(1 for _, key in files if not is_heldback(key))
        w(f"//   Debian {package} {version}, {train} of {len(files)} files\n")


def write_pair_table(w, name, pairs, letters):
    classes, boundary = len(letters) + 1, len(letters)
    w(f"// {name}[previous][current]: a letter after a letter or a run of\n")
    w("// non-letters, or the end of a word after a letter.\n")
    w(f"const int16_t {name}[{classes}][{classes}] = {{\n")
    for prev in range(classes):
        row = pairs[prev]
        total = sum(row)
        outcomes = classes - 1 if prev == boundary else classes
        cells = [0 if (prev == boundary and cur == boundary)
                 else round(SCALE * math.log2((row[cur] + 0.5) / (total + 0.5 * outcomes) * classes))
                 for cur in range(classes)]
        label = letters[prev] if prev < boundary else "_"
        w(f"    /* {label} */ {{" + ", ".join(f"{c:4d}" for c in cells) + "},\n")
    w("};\n")


def write_english_model(out, corpus, pairs, chars):
    w = out.write
    write_corpus_banner(w, corpus, chars, " --language english")
    w(f"// Scores are log2(P / background) in 1/{SCALE} bit; classes are the 26 Latin\n")
    w("// letters, case folded, and a last class for any run of other characters.\n\n")
    write_pair_table(w, "aiEnglishPairScore", pairs, ENGLISH_LETTERS)


WORDS_MIN_COUNT = 2  # a form seen once may be a typing error


def write_words(out, corpus):
    counts = {}
    chars = 0
    for para in paragraphs(corpus, heldback=False):
        chars += len(para) + 1
        for word in re.findall("[" + LETTERS + "]+", para.lower()):
            counts[word] = counts.get(word, 0) + 1
    words = sorted((w for w, c in counts.items() if c >= WORDS_MIN_COUNT), key=lambda w: w.encode())
    w = out.write
    write_corpus_banner(w, corpus, chars - 1, " --words")
    w(f"// The Russian word forms, each seen {WORDS_MIN_COUNT} times or more, in small letters,\n")
    w(f"// sorted by their UTF-8 bytes, with log2 of the count in 1/{SCALE} bit.\n\n")
    w(f"const RussianWord aRussianWords[{len(words)}] = {{\n")
    for i in range(0, len(words), 6):
        w("    " + " ".join(f'{{"{x}", {round(SCALE * math.log2(counts[x]))}}},' for x in words[i:i + 6]) + "\n")
    w("};\n")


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


def write_model(out, corpus, pairs, cases, signs, chars):
    w = out.write
    write_corpus_banner(w, corpus, chars, "")
    w(f"// Scores are log2(P / background) in 1/{SCALE} bit; classes are the 33 Russian\n")
    w("// letters in alphabet order (ё last) and a last class for any non-letter run.\n\n")
    write_pair_table(w, "aiPairScore", pairs, LETTERS)
    w("\n")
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
    parser.add_argument("--language", choices=("russian", "english"), default="russian")
    parser.add_argument("--text", choices=("train", "heldback"))
    parser.add_argument("--examples", choices=("train", "heldback"))
    parser.add_argument("--words", action="store_true", help="the word forms of the Russian training part")
    parser.add_argument("--source", choices=PACKAGES + list(ENGLISH_SOURCES), help="with --text: one package only")
    args = parser.parse_args()
    english = args.language == "english"
    packages = list(ENGLISH_SOURCES) if english else PACKAGES
    ensure_packages(packages)
    corpus = []
    for package in packages:
        version, files = package_files(package)
        if not files:
            sys.exit(f"gen_model.py: no text files of {package} found")
        corpus.append((package, version, files))
    if args.text:
        for para in paragraphs(corpus, args.text == "heldback", args.source):
            sys.stdout.write(para + "\n")
        return
    if args.examples:
        for line in examples(corpus, args.examples == "heldback"):
            sys.stdout.write(line + "\n")
        return
    if args.words:
        write, counts = write_words, ()
    elif english:
        write, counts = write_english_model, count_english(corpus)
    else:
        write, counts = write_model, count(corpus)
    if args.out:
        with open(args.out, "w", encoding="utf-8", newline="\n") as out:
            write(out, corpus, *counts)
    else:
        write(sys.stdout, corpus, *counts)


if __name__ == "__main__":
    main()
