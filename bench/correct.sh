#!/bin/sh
# Measures how much correct text the command line changes: --repair, Auto to
# UTF-8 and ?D on correct text in UTF-8 and in the 8-bit pages that hold it,
# all-capital Russian in every page, and Auto on whole files against iconv.
#
#   bench/correct.sh [BUILD_DIR] [TEXTS_PER_SET | quick]
#
# BUILD_DIR holds bin/quenrick (default: a release build in build-bench, made
# when missing). TEXTS_PER_SET defaults to 1000; quick is 200. JOBS=8 runs
# the program on that many workers; SHOW=N prints up to N examples of each
# failure (default 5). The texts are documentation only: the held-back part
# of the detector's corpus for Russian and Debian's translated manual pages
# and FAQ for the other languages; the random choices are seeded, so a run
# on the same packages cuts the same texts.
set -eu
. "$(dirname "$0")/common.sh"
count=${2:-1000}
[ "$count" = quick ] && count=200
python3 "$here/tools/detector/gen_model.py" --text heldback > "$work/heldback.txt"
QUENRICK="$quenrick" WORK="$work" COUNT="$count" TOOLS="$here/tools/detector" python3 - <<'PY'
import concurrent.futures, gzip, os, random, re, subprocess, sys, time, unicodedata

QUENRICK, WORK, COUNT = os.environ["QUENRICK"], os.environ["WORK"], int(os.environ["COUNT"])
JOBS = int(os.environ.get("JOBS", "8"))
SHOW = int(os.environ.get("SHOW", "5"))
sys.path.insert(0, os.environ["TOOLS"])
import gen_model  # the corpus, its split and its roff and HTML readers

RUSSIAN = set("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")
RUSSIAN_WORD = re.compile(r"[а-яёА-ЯЁ]+(?:-[а-яёА-ЯЁ]+)*")
TYPOGRAPHY = set("«»—…№ёЁ")
# What a page that lacks a sign holds in its place.
STAND_INS = {"«": '"', "»": '"', "“": '"', "”": '"', "„": '"', "‘": "'", "’": "'", "—": "-",
             "–": "-", "…": "...", "\u00a0": " ", "•": "*", "№": "N", "×": "x", "©": "(c)",
             "®": "(R)", "ё": "е", "Ё": "Е", "ґ": "г", "Ґ": "Г"}
NBSP_SHOWN = "⍽"


def run_all(jobs):
    """Runs (command, standard input) pairs on JOBS workers: [(status, out, err)]."""
    def one(job):
        cmd, given = job
        r = subprocess.run(cmd, input=given, capture_output=True)
        return r.returncode, r.stdout, r.stderr
    with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        return list(pool.map(one, jobs))


# ---- code pages: iconv's tables, read one byte at a time, and the program's EBCDIC

class Page:
    """A single-byte page: what each byte decodes to, and the byte of each character."""
    def __init__(self, name, form, table, codes=None):
        self.name, self.form, self.table = name, form, table
        self.codes = codes if codes is not None else {}
        if codes is None:
            for b in range(1, 256):
                if table[b] is not None:
                    self.codes.setdefault(table[b], b)

    def holds(self, text):
        return all(c in self.codes for c in text)

    def encode(self, text):
        return bytes(self.codes[c] for c in text)

    def decode(self, data):
        return "".join(self.table[b] if self.table[b] is not None else f"\\x{b:02x}" for b in data)

    def fit(self, text):
        """The text with what the page lacks as a stand-in, a base letter or '?'."""
        out = []
        for c in text:
            if c not in self.codes:
                base = unicodedata.normalize("NFKD", c)[:1]
                c = next((s for s in (STAND_INS.get(c), base) if s and self.holds(s)), "?")
            out.append(c)
        return "".join(out)


ICONV = (("Cyr866", "Cyr866", "CP866"), ("Win1251", "Win1251", "CP1251"), ("Koi8-r", "Koi8-r", "KOI8-R"),
         ("ISO-8859-5", "ISO-8859-5", "ISO-8859-5"), ("Macintosh", "Macintosh", "MAC-CYRILLIC"),
         ("KOI8-U", None, "KOI8-U"), ("Windows-1252", None, "CP1252"), ("ISO-8859-1", None, "ISO-8859-1"),
         ("Windows-1250", None, "CP1250"), ("ISO-8859-2", None, "ISO-8859-2"),
         ("Windows-1253", None, "CP1253"), ("ISO-8859-7", None, "ISO-8859-7"))


def load_pages():
    jobs = [(["iconv", "-f", iconv, "-t", "UTF-8"], bytes([b])) for _, _, iconv in ICONV for b in range(256)]
    results = iter(run_all(jobs))
    pages = {}
    for name, form, iconv in ICONV:
        table = []
        for b in range(256):
            status, out, _ = next(results)
            table.append(out.decode("utf-8") if status == 0 and out else None)
        table[0] = None
        pages[name] = Page(name, form, table)
    # The program's EBCDIC is defined against code page 866: its table both ways.
    every = os.path.join(WORK, "every-byte")
    with open(every, "wb") as f:
        f.write(bytes(range(1, 256)))
    to866, from866 = (subprocess.run([QUENRICK, "--from", a, "--to", b, every], capture_output=True,
                                     check=True).stdout for a, b in (("EBCDIC", "Cyr866"), ("Cyr866", "EBCDIC")))
    assert len(to866) == len(from866) == 255
    cp866 = pages["Cyr866"]
    table = [None] + [cp866.table[c] for c in to866]
    codes = {ch: from866[b - 1] for ch, b in cp866.codes.items()}
    for letter in "ёЁ":  # the page has no ё: the text is written with е
        del codes[letter]
    pages["EBCDIC"] = Page("EBCDIC", "EBCDIC", table, codes)
    return pages


PAGES = load_pages()
RUSSIAN_PAGES = [PAGES[p] for p in ("Cyr866", "Win1251", "Koi8-r", "ISO-8859-5", "Macintosh")]
CYRILLIC_PAGES = [PAGES[p] for p in ("Win1251", "ISO-8859-5", "KOI8-U", "Koi8-r")]


# ---- the sources

def dpkg_version(package):
    r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True)
    return r.stdout if r.returncode == 0 else None


def package_files(package, folder, suffix):
    listing = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True).stdout.split("\n")
    return sorted(p for p in listing if p.startswith(folder) and p.endswith(suffix)
                  and os.path.isfile(p) and not os.path.islink(p))


def tidy(para):
    """Runs of blanks as one space; no-break spaces kept."""
    return re.sub(r"[ \t\n]+", " ", para).strip(" ")


def man_paragraphs(path, nbsp):
    with gzip.open(path, "rb") as f:
        raw = f.read()
    try:
        source = raw.decode("utf-8")
    except UnicodeDecodeError:
        return []
    if nbsp:  # French sets « », ; : ! ? off with roff's unbreakable spaces
        source = re.sub(r"(?<!\\)\\[ ~]", "\u00a0", source)
    return [t for t in (tidy(p) for p in gen_model.roff_paragraphs(source)) if t]


def html_paragraphs(path):
    with open(path, "rb") as f:
        raw = f.read()
    try:
        source = raw.decode("utf-8")
    except UnicodeDecodeError:
        return []
    parser = gen_model.HtmlText()
    parser.feed(source)
    parser.close()
    parser.flush()
    return [t for t in (tidy(p) for p in parser.paras) if t]


def is_cyrillic(c):
    return "\u0400" <= c <= "\u04ff"


def share(text, test, least):
    letters = [c for c in text if c.isalpha()]
    hits = sum(1 for c in letters if test(c))
    return hits >= least and hits * 10 >= len(letters) * 7


def clean_line(text):
    return "\ufffd" not in text and not any(ord(c) < 32 or 0x7f <= ord(c) < 0xa0 for c in text)


KEEP = {
    "cyrillic": lambda t: share(t, is_cyrillic, 10),
    "french": lambda t: share(t, lambda c: c < "\u0250", 10) and any(c in "«»\u00a0" for c in t),
    "accented": lambda t: share(t, lambda c: c < "\u0250", 10) and any(c.isalpha() and c > "\x7f" for c in t),
    "greek": lambda t: share(t, lambda c: "\u0370" <= c <= "\u03ff", 10),
    "han": lambda t: sum(1 for c in t if "\u4e00" <= c <= "\u9fff") >= 4,
}

# language, its sources (package, folder, kind), what a line of it must show,
# the 8-bit pages to write it in, whether those pages are Cyrillic ones.
OTHERS = (
    ("Ukrainian", "uk", [("manpages-uk", "/usr/share/man/uk/", "man")], "cyrillic", CYRILLIC_PAGES, True),
    ("Serbian", "sr", [("manpages-sr", "/usr/share/man/sr/", "man")], "cyrillic", CYRILLIC_PAGES, True),
    ("Macedonian", "mk", [("manpages-mk", "/usr/share/man/mk/", "man")], "cyrillic", CYRILLIC_PAGES, True),
    ("Belarusian", "be", None, "cyrillic", CYRILLIC_PAGES, True),
    ("Kazakh", "kk", None, "cyrillic", CYRILLIC_PAGES, True),
    ("Bulgarian", "bg", None, "cyrillic", CYRILLIC_PAGES, True),
    ("French", "fr", [("manpages-fr", "/usr/share/man/fr/", "man"),
                      ("debian-faq-fr", "/usr/share/doc/debian/FAQ/fr/", "html")], "french",
     [PAGES["Windows-1252"], PAGES["ISO-8859-1"]], False),
    ("German", "de", [("manpages-de", "/usr/share/man/de/", "man")], "accented",
     [PAGES["Windows-1252"], PAGES["ISO-8859-1"]], False),
    ("Czech", "cs", [("manpages-cs", "/usr/share/man/cs/", "man")], "accented",
     [PAGES["Windows-1250"], PAGES["ISO-8859-2"]], False),
    ("Polish", "pl", [("manpages-pl", "/usr/share/man/pl/", "man")], "accented",
     [PAGES["Windows-1250"], PAGES["ISO-8859-2"]], False),
    ("Greek", "el", [("manpages-el", "/usr/share/man/el/", "man")], "greek",
     [PAGES["Windows-1253"], PAGES["ISO-8859-7"]], False),
    ("Chinese", "zh_CN", [("manpages-zh", "/usr/share/man/zh_CN/", "man")], "han", [], False),
)


def found_manual_pages(code):
    """The packages that ship manual pages in a language Debian has no manpages-XX for."""
    folder = f"/usr/share/man/{code}/"
    if not os.path.isdir(folder):
        return []
    owners = set()
    for root, _, names in os.walk(folder):
        for name in names:
            r = subprocess.run(["dpkg", "-S", os.path.join(root, name)], capture_output=True, text=True)
            owners.update(o.strip() for o in r.stdout.partition(":")[0].split(","))
    return [(o, folder, "man") for o in sorted(owners) if o]


def read_sources(sources, code):
    """[(package, version, files)], [(file, paragraphs)]"""
    named, docs = [], []
    for package, folder, kind in sources:
        version = dpkg_version(package)
        files = package_files(package, folder, ".gz" if kind == "man" else ".html") if version else []
        named.append((package, version, len(files)))
        for path in files:
            paras = man_paragraphs(path, code == "fr") if kind == "man" else html_paragraphs(path)
            if paras:
                docs.append((path, paras))
    return named, docs


# ---- cutting texts

WORD_START = re.compile(r"(?<!\S)\S")


def cut_lines(paras, count, rng, keep, shortest=24, longest=160):
    """Distinct pieces of paragraphs, on whole words, that keep() accepts."""
    found, seen, tries = [], set(), 0
    while paras and len(found) < count and tries < count * 400:
        tries += 1
        para = paras[rng.randrange(len(paras))]
        if len(para) <= longest:
            cut = para
        else:
            m = WORD_START.search(para, rng.randrange(len(para) - shortest))
            if not m:
                continue
            end = m.start() + rng.randint(shortest, longest)
            while end < len(para) and not para[end].isspace():
                end += 1
            cut = para[m.start():end].rstrip()
        if len(cut) < shortest or cut in seen or not clean_line(cut) or not keep(cut):
            continue
        seen.add(cut)
        found.append(cut)
    return found


def words_and_phrases(paras):
    words, phrases = set(), set()
    for para in paras:
        run = []
        for token in para.split(" ") + [""]:
            if RUSSIAN_WORD.fullmatch(token):
                run.append(token)
                continue
            for i in range(len(run)):
                words.add(run[i])
                for n in (2, 3):
                    if i + n <= len(run):
                        phrases.add(" ".join(run[i:i + n]))
            run = []
    return sorted(words), sorted(phrases)


def russian_share(text, least=1):
    return share(text, lambda c: c in RUSSIAN, least)


# ---- showing a failure

def visible(text):
    out = []
    for c in text:
        if c == "\u00a0":
            out.append(NBSP_SHOWN)
        elif c == "\n":
            out.append("⏎")
        elif ord(c) < 32 or 0x7f <= ord(c) < 0xa0:
            out.append(f"<U+{ord(c):04X}>")
        else:
            out.append(c)
    return "".join(out)


def shown(data, how):
    """The bytes as text for the eye: UTF-8, or a page's characters."""
    if how == "utf-8":
        return visible(data.decode("utf-8", "backslashreplace"))
    return visible(PAGES[how].decode(data))


def window(a, b, width=100):
    """Both texts cut around their first difference when long."""
    if len(a) <= width and len(b) <= width:
        return a, b
    i = next((k for k, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    start = max(0, i - 30)
    cut = lambda s: ("…" if start else "") + s[start:start + width] + ("…" if len(s) > start + width else "")
    return cut(a), cut(b)


def pct(part, whole):
    return f"{100.0 * part / whole:6.2f}" if whole else "     -"


# ---- the checks: one run of the program, what it must give

class Check:
    def __init__(self, mode, text, path, cmd, expected=None, ref=None, out_as="utf-8", page=None):
        self.mode, self.text, self.path, self.cmd = mode, text, path, cmd
        self.expected, self.ref, self.out_as, self.page = expected, ref, out_as, page


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def set_checks(tag, texts, pages, cyrillic, russian, fit):
    """The checks of one set of correct texts in every mode that fits it."""
    checks = []
    for k, text in enumerate(texts):
        data = text.encode("utf-8")
        path = write(os.path.join(WORK, f"{tag}-{k}.utf8"), data)
        checks.append(Check("--repair, UTF-8", text, path, [QUENRICK, "--repair", path], expected=data))
        checks.append(Check("-f Auto -t UTF-8, UTF-8", text, path,
                            [QUENRICK, "--from", "Auto", "--to", "UTF-8", path], expected=data))
        # Text in another script, which code page 866 cannot hold, is left as it is.
        foreign = not any("\u0400" <= c <= "\u04ff" for c in text) and any(
            ord(c) >= 0x80 and not c.encode("cp866", errors="ignore") for c in text)
        if foreign:
            checks.append(Check("?D, UTF-8 (as -f UTF-8 -t Cyr866, another script as it is)", text, path,
                                [QUENRICK, "?D", path, "-"], expected=data))
        else:
            checks.append(Check("?D, UTF-8 (as -f UTF-8 -t Cyr866, another script as it is)", text, path,
                                [QUENRICK, "?D", path, "-"],
                                ref=[QUENRICK, "--from", "UTF-8", "--to", "Cyr866", path], out_as="Cyr866"))
        for page in pages:
            written = page.fit(text) if fit else text
            if not page.holds(written):
                continue
            raw = page.encode(written)
            ppath = write(os.path.join(WORK, f"{tag}-{k}.{page.name}"), raw)
            expected = page.decode(raw).encode("utf-8") if cyrillic else raw
            checks.append(Check(f"-f Auto -t UTF-8, {page.name}", written, ppath,
                                [QUENRICK, "--from", "Auto", "--to", "UTF-8", ppath], expected=expected,
                                out_as="utf-8" if cyrillic else page.name, page=page))
            if russian:
                ref = None if page.name == "Cyr866" else [QUENRICK, "--from", page.form, "--to", "Cyr866", ppath]
                checks.append(Check(f"?D, {page.name} (as -f {page.name} -t Cyr866)", written, ppath,
                                    [QUENRICK, "?D", ppath, "-"], expected=raw if ref is None else None,
                                    ref=ref, out_as="Cyr866", page=page))
    return checks


def run_checks(checks):
    jobs, index = [], {}
    for c in checks:
        for cmd in (c.cmd, c.ref):
            if cmd is not None and tuple(cmd) not in index:
                index[tuple(cmd)] = len(jobs)
                jobs.append((cmd, None))
    results = run_all(jobs)
    for c in checks:
        c.status, c.out, c.err = results[index[tuple(c.cmd)]]
        if c.ref is not None:
            status, c.expected, err = results[index[tuple(c.ref)]]
            if status != 0:
                c.ref_failed = err.decode("utf-8", "replace").strip()
        c.refused = c.status != 0
        c.changed = c.refused or c.out != c.expected


def message(c):
    return f"exit {c.status}: " + c.err.decode("utf-8", "replace").strip().replace(WORK + "/", "")[:120]


def describe(c):
    """input [page] → output (expected …, where that is not the input), readable."""
    src = visible(c.text)
    page = f"  [{c.page.name}]" if c.page is not None else ""
    if c.refused:
        return f"{window(src, src)[0]}{page}  →  {message(c)}"
    want, got = shown(c.expected, c.out_as), shown(c.out, c.out_as)
    src_w, got_w = window(src, got)
    if want == src:
        return f"{src_w}{page}  →  {got_w}"
    return f"{src_w}{page}  →  {got_w}   (expected {window(want, got)[0]})"


def report_set(short, title, checks, totals):
    order = ("--repair", "-f Auto", "?D")
    modes = sorted(dict.fromkeys(c.mode for c in checks), key=lambda m: [m.startswith(o) for o in order].index(True))
    print(f"\n{title}")
    print(f"    {'mode':46} {'texts':>6} {'changed':>8} {'refused':>8} {'%':>7}")
    for mode in modes:
        mine = [c for c in checks if c.mode == mode]
        bad = [c for c in mine if c.changed]
        refused = sum(c.refused for c in mine)
        command, _, source = mode.partition(", ")
        key = f"{command}, {'UTF-8' if source.startswith('UTF-8') else '8-bit'} in"
        cell = totals.setdefault(short, {}).setdefault(key, [0, 0])
        cell[0] += len(bad)
        cell[1] += len(mine)
        print(f"    {mode:46} {len(mine):6} {len(bad) - refused:8} {refused:8} {pct(len(bad), len(mine))}  "
              f"{'met' if not bad else 'MISSED'}")
    for mode in modes:
        bad = [c for c in checks if c.mode == mode and c.changed]
        if bad and SHOW:
            print(f"      {mode}:")
            for c in bad[:SHOW]:
                print(f"        {describe(c)}")
    failed_refs = [c for c in checks if getattr(c, "ref_failed", None)]
    if failed_refs:
        print(f"      (the reference run failed on {len(failed_refs)} texts: {failed_refs[0].ref_failed[:80]})")


# ---- all-capital Russian, per page

def capitals(lines):
    pages = RUSSIAN_PAGES + [PAGES["EBCDIC"]]
    checks = []
    for k, line in enumerate(lines):
        for page in pages:
            written = page.fit(line)
            raw = page.encode(written)
            path = write(os.path.join(WORK, f"caps-{k}.{page.name}"), raw)
            checks.append(Check(page.name, written, path, [QUENRICK, "--from", "Auto", "--to", "UTF-8", path],
                                expected=page.decode(raw).encode("utf-8"), page=page))
    run_checks(checks)
    labels = {}
    paths = [c.path for c in checks]
    batches = [paths[i:i + 500] for i in range(0, len(paths), 500)]
    for status, out, _ in run_all([([QUENRICK, "--detect"] + b, None) for b in batches]):
        for row in out.decode("utf-8", "replace").splitlines():
            label, _, name = row.partition("\t")
            labels[name] = label
    print(f"\nAll-capital Russian lines: {len(lines)} held-back lines in capitals, in each page"
          " (what a page lacks as its stand-in; EBCDIC has no Ё and is read back with the program's"
          " own -f EBCDIC table)")
    print(f"    {'page':14} {'lines':>6} {'Auto right %':>13} {'--detect right %':>17} {'lower-cased':>12}")
    worst = 100.0
    for page in pages:
        mine = [c for c in checks if c.page is page]
        right = sum(not c.changed for c in mine)
        named = sum(labels.get(c.path) == page.form for c in mine)
        lower = 0
        for c in mine:
            got = c.out.decode("utf-8", "replace")  # counted only, after the bytes were compared
            small = sum(1 for ch in got if is_cyrillic(ch) and ch.islower())
            big = sum(1 for ch in got if is_cyrillic(ch) and ch.isupper())
            lower += small > big
        share_right = 100.0 * right / len(mine)
        worst = min(worst, share_right)
        print(f"    {page.name:14} {len(mine):6} {pct(right, len(mine)):>13} {pct(named, len(mine)):>17}"
              f" {lower:12}  {'met' if share_right >= 99 else 'MISSED'}")
    for page in pages:
        bad = [c for c in checks if c.page is page and c.changed]
        if bad and SHOW:
            print(f"      {page.name} (--detect says {', '.join(sorted({labels.get(c.path, '?') for c in bad}))}):")
            for c in bad[:SHOW]:
                print(f"        {describe(c)}")
    return worst


# ---- whole files against iconv

def whole_files(docs, pages, title):
    """docs: [(name, text)]; Auto to UTF-8 on each in each page against iconv."""
    checks = []
    for k, (name, text) in enumerate(docs):
        for page in pages:
            if page is None:  # UTF-8
                data = text.encode("utf-8")
                path = write(os.path.join(WORK, f"doc-{title[:2]}{k}.utf8"), data)
                for mode, cmd in (("UTF-8, -f Auto -t UTF-8", ["--from", "Auto", "--to", "UTF-8"]),
                                  ("UTF-8, --repair", ["--repair"])):
                    c = Check(mode, name, path, [QUENRICK] + cmd + [path], expected=data)
                    checks.append(c)
                continue
            raw = page.encode(page.fit(text))
            path = write(os.path.join(WORK, f"doc-{title[:2]}{k}.{page.name}"), raw)
            iconv = next((i for n, _, i in ICONV if n == page.name), None)
            ref = ["iconv", "-f", iconv, "-t", "UTF-8", path] if iconv else \
                [QUENRICK, "--from", page.form, "--to", "UTF-8", path]
            checks.append(Check(page.name, name, path, [QUENRICK, "--from", "Auto", "--to", "UTF-8", path],
                                ref=ref, page=page))
    run_checks(checks)
    modes = list(dict.fromkeys(c.mode for c in checks))
    print(f"\n{title}: -f Auto -t UTF-8 against iconv -f PAGE -t UTF-8 (UTF-8: against the file itself),"
          " byte for byte")
    print(f"    {'page':28} {'files':>6} {'equal':>6} {'differ':>7}")
    differ = 0
    for mode in modes:
        mine = [c for c in checks if c.mode == mode]
        bad = [c for c in mine if c.changed]
        differ += len(bad)
        print(f"    {mode:28} {len(mine):6} {len(mine) - len(bad):6} {len(bad):7}  {'met' if not bad else 'MISSED'}")
    for mode in modes:
        bad = [c for c in checks if c.mode == mode and c.changed]
        if not bad:
            continue
        print(f"      {mode}:")
        limit = len(bad) if os.environ.get("ALL_FILES") else 12
        for c in bad[:limit]:
            if c.status != 0:
                print(f"        {c.text}: {message(c)}")
                continue
            want, got = c.expected.split(b"\n"), c.out.split(b"\n")
            n = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want), len(got)))
            a = shown(want[n] if n < len(want) else b"", "utf-8")
            b = shown(got[n] if n < len(got) else b"", "utf-8")
            a, b = window(a, b, 90)
            print(f"        {c.text}, line {n + 1}:\n          expected: {a}\n          Auto:     {b}")
        if len(bad) > limit:
            print(f"        … and {len(bad) - limit} more (ALL_FILES=1 lists every one)")
    return differ, len(checks)


# ---- speed

def timed(cmd):
    best = None
    for _ in range(5):
        started = time.perf_counter()
        r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        seconds = time.perf_counter() - started
        best = seconds if best is None else min(best, seconds)
    return best, r.returncode


def speed(heldback):
    size = 64 << 20
    text = "\n".join(heldback) + "\n"
    win = PAGES["Win1251"]
    data = win.encode(win.fit(text))
    big = write(os.path.join(WORK, "big.1251"), (data * (size // len(data) + 1))[:size])
    out = os.path.join(WORK, "big.out")
    seconds, status = timed([QUENRICK, "--from", "Auto", "--to", "UTF-8", big, "-o", out])
    same = subprocess.run(["iconv", "-f", "CP1251", "-t", "UTF-8", big], capture_output=True).stdout == \
        open(out, "rb").read()
    auto = size / seconds / 1e6
    utf8 = text.encode("utf-8")
    utf8 = (utf8 * (size // len(utf8) + 1))[:size]
    utf8 = utf8[:len(utf8.decode("utf-8", "ignore").encode("utf-8"))]
    big8 = write(os.path.join(WORK, "big.utf8"), utf8)
    rseconds, rstatus = timed([QUENRICK, "--repair", big8, "-o", out])
    rsame = open(out, "rb").read() == utf8
    repair = len(utf8) / rseconds / 1e6
    print(f"\nSpeed (best of 5, the whole command, file to file): -f Auto -t UTF-8 on 64 MiB of Windows-1251"
          f" Russian {auto:.0f} MB/s (target 1000) {'met' if auto >= 1000 else 'MISSED'},"
          f" {'equal to' if same and status == 0 else 'NOT equal to'} iconv's;"
          f" --repair on {len(utf8) / 2**20:.0f} MiB of correct UTF-8 Russian {repair:.0f} MB/s,"
          f" {'unchanged' if rsame and rstatus == 0 else 'CHANGED'}")
    return auto


def main():
    started = time.perf_counter()
    rng = random.Random(20261222)
    with open(os.path.join(WORK, "heldback.txt"), encoding="utf-8") as f:
        heldback = [line.rstrip("\n") for line in f if line.strip()]
    corpus = []
    for package in gen_model.PACKAGES:
        version, files = gen_model.package_files(package)
        corpus.append((package, version, files))

    print(f"Correct text changed by the command line; {COUNT} texts a set (seed 20261222, {JOBS} workers)")
    print("Sources (Debian documentation packages; no message catalogues, no fortune collections):")
    print("  Russian: the held-back part of the detector's corpus (one file in five):")
    for p, v, files in corpus:
        print(f"    {p} {v} ({sum(gen_model.is_heldback(k) for _, k in files)} of {len(files)} files)")
    sets = []  # (title, checks)
    words, phrases = words_and_phrases(heldback)
    as_written_words = rng.sample(words, min(COUNT, len(words)))
    as_written_phrases = rng.sample(phrases, min(COUNT, len(phrases)))
    pool = [w for w in words + phrases if w[0].islower()]
    capitalised = [w[0].upper() + w[1:] for w in rng.sample(pool, min(COUNT // 2, len(pool)))]
    all_caps = [w.upper() for w in rng.sample(pool, min(COUNT // 2, len(pool)))]
    typographic = cut_lines(heldback, COUNT, rng,
                            lambda t: russian_share(t, 10) and any(c in TYPOGRAPHY for c in t))
    russian = (("Russian single words, as written", as_written_words, "-words"),
               ("Russian 2-3-word phrases, as written", as_written_phrases, "-phrases"),
               ("Russian words and phrases, Capitalised", capitalised, "-Capitalised"),
               ("Russian words and phrases, ALL CAPITALS", all_caps, "-CAPITALS"),
               ("Russian lines with typography (« » — … № ё)", typographic, "-typography"))
    for title, texts, tag in russian:
        checks = set_checks("ru" + tag, texts, RUSSIAN_PAGES, True, True, True)
        sets.append((f"Russian {tag[1:]}", f"{title}: {len(texts)} texts, in UTF-8 and the five pages"
                     " (a sign a page lacks as its stand-in)", checks))

    left_out, ukrainian_docs = [], []
    for language, code, sources, keep, pages, cyrillic in OTHERS:
        if sources is None:
            sources = found_manual_pages(code)
            if not sources:
                left_out.append(language)
                print(f"  {language}: NO documentation source found in Debian's packages (no manual pages,"
                      " guides or FAQs in the language): left out")
                continue
        named, docs = read_sources(sources, code)
        paras = [p for _, ps in docs for p in ps]
        texts = cut_lines(paras, COUNT, rng, KEEP[keep])
        print(f"  {language}: " + ", ".join(f"{p} {v or 'NOT INSTALLED'} ({n} files)" for p, v, n in named)
              + f"; {len(texts)} lines")
        if not texts:
            left_out.append(language)
            continue
        held = {p.name: sum(p.holds(t) for t in texts) for p in pages}
        extra = f"{', '.join(f'{n} holds {h}' for n, h in held.items())}" if pages else "UTF-8 only"
        what = {"french": " with « » or no-break spaces", "accented": " with letters beyond ASCII"}.get(keep, "")
        sets.append((language, f"{language} lines{what}: {len(texts)} texts; {extra}"
                     + (" (each page only where it holds the line)" if pages else ""),
                     set_checks(code, texts, pages, cyrillic, False, False)))
        if code == "uk":
            ukrainian_docs = docs
    print("Changed: exit status 0 and other bytes than expected; refused: an exit status other than 0;"
          " % counts both.")
    print(f"In the examples {NBSP_SHOWN} is a no-break space and ⏎ a line break; [PAGE] is the page the input"
          " was written in.")

    all_checks = [c for _, _, checks in sets for c in checks]
    run_checks(all_checks)
    totals = {}
    for short, title, checks in sets:
        report_set(short, title, checks, totals)

    caps_lines = [t.upper() for t in cut_lines(heldback, max(200, min(400, COUNT)), rng,
                                               lambda t: russian_share(t, 12), 20, 100)]
    worst_caps = capitals(caps_lines)

    docs = []
    for package, _, files in corpus:
        for path, key in files:
            if gen_model.is_heldback(key):
                paras = [" ".join(p.split()) for p in gen_model.file_paragraphs(package, path)]
                text = "\n".join(p for p in paras if p) + "\n"
                if sum(map(is_cyrillic, text)) >= 100:  # some pages are only a link
                    docs.append((f"{package}:{key}", text))
    ru_diff, ru_total = whole_files(docs, RUSSIAN_PAGES + [PAGES["EBCDIC"], None],
                                    f"Whole files, Russian: the {len(docs)} held-back documents with text (EBCDIC against"
                                    " the program's own -f EBCDIC -t UTF-8; it has no line break)")
    uk = [(os.path.basename(p), "\n".join(ps) + "\n") for p, ps in ukrainian_docs
          if sum(map(is_cyrillic, "".join(ps))) >= 300 and any(c in "іїє" for c in "".join(ps))]
    uk = rng.sample(uk, min(len(uk), max(10, COUNT // 25)))
    uk_diff, uk_total = whole_files(uk, [PAGES["Win1251"], PAGES["ISO-8859-5"], PAGES["KOI8-U"], None],
                                    f"Whole files, Ukrainian: {len(uk)} manual pages of manpages-uk"
                                    " (ґ as г in ISO-8859-5)")

    auto_speed = speed(heldback)

    columns = ("--repair, UTF-8 in", "-f Auto -t UTF-8, UTF-8 in", "-f Auto -t UTF-8, 8-bit in", "?D, UTF-8 in",
               "?D, 8-bit in")
    print("\nAgainst the targets: correct texts not given back as expected, changed or refused, of those run"
          " (target 0 in every set)")
    print(f"    {'':22}" + "".join(f"{c.replace(' -t UTF-8', '').replace(',', '').replace(' in', ''):>14}"
                                    for c in columns))
    for short, cells in totals.items():
        row = "".join(f"{'-' if c not in cells else f'{cells[c][0]}/{cells[c][1]}':>14}" for c in columns)
        print(f"    {short:22}{row}  {'met' if all(v[0] == 0 for v in cells.values()) else 'MISSED'}")
    print(f"  all-capital Russian, weakest page: {worst_caps:.2f} % decoded right (target 99 %)"
          f" {'met' if worst_caps >= 99 else 'MISSED'}")
    print(f"  whole files equal to iconv: {ru_total + uk_total - ru_diff - uk_diff} of {ru_total + uk_total}"
          f" {'met' if not ru_diff + uk_diff else 'MISSED'}")
    print(f"  -f Auto -t UTF-8 speed: {auto_speed:.0f} MB/s (target 1000) {'met' if auto_speed >= 1000 else 'MISSED'}")
    if left_out:
        print(f"  left out, no documentation source: {', '.join(left_out)}")
    print(f"  ({time.perf_counter() - started:.0f} s)")


main()
PY
