#!/bin/sh
# Evaluates the code-page detector against uchardet and enca on Russian text
# it was not trained on, and on Western text it must leave alone, and times
# all three.
#
#   bench/detect.sh [BUILD_DIR] [SNIPPETS_PER_LENGTH]
#
# BUILD_DIR holds bin/quenrick (default: a release build in build-bench,
# made when missing, as bench/peers.sh makes it). The Russian text is the
# held-back part of the detector's corpus (tools/detector/gen_model.py), cut
# into snippets of about 16 to 1024 characters on whole words and written in
# six code pages: the manual pages with ASCII punctuation alone, as before,
# and every source with its typographic punctuation and capitals (a sign a
# page lacks written as its ASCII stand-in). The Western text is the Debian
# FAQ in English, German and French, in Windows-1252 and Latin-1.
set -eu
. "$(dirname "$0")/common.sh"
count=${2:-1000}
python3 "$here/tools/detector/gen_model.py" --text heldback --source manpages-ru > "$work/manpages.txt"
python3 "$here/tools/detector/gen_model.py" --text heldback > "$work/heldback.txt"
QUENRICK="$quenrick" WORK="$work" COUNT="$count" TOOLS="$here/tools/detector" python3 - <<'PY'
import contextlib, io, os, random, re, subprocess, sys, time

QUENRICK, WORK, COUNT = os.environ["QUENRICK"], os.environ["WORK"], int(os.environ["COUNT"])
sys.path.insert(0, os.environ["TOOLS"])
import gen_model  # its HTML reader

LENGTHS = (16, 32, 64, 128, 256, 1024)
TARGETS = {16: 99.0, 32: 99.7, 64: 99.9, 128: 99.9, 256: 99.9, 1024: 100.0}
PAGES = (("Cyr866", "cp866"), ("Win1251", "cp1251"), ("Koi8-r", "koi8_r"),
         ("ISO-8859-5", "iso8859_5"), ("Macintosh", "mac_cyrillic"), ("UTF-8", "utf-8"))
CYRILLIC_FORMS = {form for form, _ in PAGES} | {"EBCDIC"}
RUSSIAN = set("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")
PUNCT = {"«": '"', "»": '"', "“": '"', "”": '"', "„": '"', "‘": "'", "’": "'", "—": "-",
         "–": "-", "…": "...", "\u00a0": " ", "•": "*", "№": "N", "×": "x", "©": "(c)", "®": "(R)"}
TYPOGRAPHIC = set("«»“”„‘’—–…\u00a0•№")

def normalise(text, typographic):
    """Keeps ASCII, the Russian alphabet and, with typographic, Russian typography."""
    out = []
    for ch in text:
        if not (typographic and ch in TYPOGRAPHIC):
            ch = PUNCT.get(ch, ch)
        out.append(ch if all(c < "\x80" or c in RUSSIAN or (typographic and c in TYPOGRAPHIC) for c in ch)
                   else " ")
    return re.sub(r"[ \t]+", " ", "".join(out))

def encode(text, codec):
    """The text in a code page, each sign the page lacks as its ASCII stand-in."""
    return "".join(c if c.encode(codec, errors="ignore") else PUNCT.get(c, " ") for c in text).encode(codec)

def snippets(stream, length, count, rng, russian=True):
    words = [m.start() for m in re.finditer(r"(?<!\S)\S", stream)]
    found, tries = [], 0
    while len(found) < count and tries < count * 200:
        tries += 1
        start = words[rng.randrange(len(words))]
        end = start + length
        while end < len(stream) and not stream[end].isspace():
            end += 1
        cut = stream[start:end].rstrip()
        letters = [c for c in cut if c.isalpha()]
        if len(cut) < length * 0.75 or not letters:
            continue
        if russian and sum(c in RUSSIAN for c in letters) * 2 < len(letters):
            continue
        found.append(cut)
    return found

def run(cmd, files, parse):
    """Runs a detector over many files at once; returns {file: label}, seconds."""
    answers, started = {}, time.perf_counter()
    for i in range(0, len(files), 2000):
        out = subprocess.run(cmd + files[i:i + 2000], capture_output=True, text=True,
                             errors="replace").stdout
        for line in out.splitlines():
            parsed = parse(line)
            if parsed:
                answers[parsed[0]] = parsed[1]
    return answers, time.perf_counter() - started

def parse_quenrick(line):
    if line.startswith("\t"):
        return None
    label, _, name = line.partition("\t")
    return name, label

def parse_colon(line):
    name, sep, label = line.rpartition(": ")
    return (name, label.strip()) if sep else None

# Peer labels to the program's forms; other labels are decoded by Python.
ALIASES = {"IBM866": "Cyr866", "CP866": "Cyr866", "WINDOWS-1251": "Win1251", "CP1251": "Win1251",
           "KOI8-R": "Koi8-r", "KOI8R": "Koi8-r", "ISO-8859-5": "ISO-8859-5", "ISO_8859-5": "ISO-8859-5",
           "MAC-CYRILLIC": "Macintosh", "MACCYRILLIC": "Macintosh", "UTF-8": "UTF-8", "ASCII": "ASCII",
           "US-ASCII": "ASCII"}

def program_tables():
    """The program's own decoding of each code page, read from its recoder."""
    src = os.path.join(WORK, "bytes")
    with open(src, "wb") as f:
        f.write(bytes(range(1, 256)))
    tables = {}
    tables["Cyr866"] = bytes(range(256))
    for form, _ in PAGES[1:-1]:
        out = subprocess.run([QUENRICK, "--from", form, "--to", "Cyr866", src], capture_output=True,
                             check=True).stdout
        assert len(out) == 255, form
        tables[form] = bytes([0]) + out
    return tables

TABLES = program_tables()

def decode(label, data):
    """The CP866 text an answer makes of the bytes, as the program recodes it."""
    form = ALIASES.get(label.upper(), label)
    if form in TABLES:
        return data.translate(TABLES[form])
    if form == "ASCII":
        return data
    codec = {"UTF-8": "utf-8"}.get(form, label)
    try:
        text = data.decode(codec)
    except (LookupError, UnicodeError):
        return None
    return "".join(PUNCT.get(c, c) if c in TYPOGRAPHIC else c for c in text).encode("cp866", errors="replace")

def pct(good, total):
    return f"{100.0 * good / total:6.1f}" if total else "     -"

def table(title, cells, rows):
    print(f"  {title}")
    wide = max(12, max(len(r) for r in rows) + 1)
    print("    " + f"{'':{wide}}" + "".join(f"{n:>7}" for n in LENGTHS))
    for form in rows:
        print("    " + f"{form:{wide}}" + "".join(f" {pct(*cells[form, n])}" for n in LENGTHS))
    for name in ("all", "weakest"):
        row = []
        for n in LENGTHS:
            if name == "all":
                row.append(pct(sum(cells[f, n][0] for f in rows), sum(cells[f, n][1] for f in rows)))
            else:
                row.append(f"{weakest(cells, rows, n):6.1f}")
        print("    " + f"{name:{wide}}" + "".join(f" {c}" for c in row))

def weakest(cells, rows, n):
    return min(100.0 * cells[f, n][0] / cells[f, n][1] for f in rows)

def russian_cases(stream, tag, rng):
    cases = []  # (file, form, length, truth, data)
    for n in LENGTHS:
        for k, text in enumerate(snippets(stream, n, COUNT, rng)):
            for form, codec in PAGES:
                name = os.path.join(WORK, f"{tag}{n}-{k}.{codec}")
                data = encode(text, codec)
                with open(name, "wb") as f:
                    f.write(data)
                truth = decode(form, data)
                cases.append((name, form, n, truth, data))
    return cases

WESTERN_SOURCES = (("English", "debian-faq", "/usr/share/doc/debian/FAQ/", ".en.html"),
                   ("German", "debian-faq-de", "/usr/share/doc/debian/FAQ/de/", ".html"),
                   ("French", "debian-faq-fr", "/usr/share/doc/debian/FAQ/fr/", ".html"))
WESTERN_PAGES = (("Windows-1252", "cp1252"), ("Latin-1", "latin-1"))

def western_cases(rng):
    cases = []  # (file, row, length, data)
    for language, _, folder, suffix in WESTERN_SOURCES:
        paras = []
        for name in sorted(os.listdir(folder)):
            if name.endswith(suffix):
                parser = gen_model.HtmlText()
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    parser.feed(f.read())
                parser.close()
                parser.flush()
                paras += parser.paras
        stream = re.sub(r"[ \t]+", " ", " ".join(paras))
        for n in LENGTHS:
            for k, text in enumerate(snippets(stream, n, COUNT // 2, rng, russian=False)):
                for page, codec in WESTERN_PAGES:
                    name = os.path.join(WORK, f"w-{language}{n}-{k}.{codec}")
                    data = encode(text, codec)
                    with open(name, "wb") as f:
                        f.write(data)
                    cases.append((name, f"{language} {page}", n, data))
    return cases

def side_by_side(tables):
    parts = []
    for args in tables:
        buf = io.StringIO()
        with contextlib.redirect_stdout(buf):
            table(*args)
        parts.append(buf.getvalue().rstrip("\n").split("\n"))
    width = max(len(l) for l in parts[0])
    for left, right in zip(parts[0], parts[1]):
        print(f"{left:<{width}}  | {right.strip()}")

def main():
    only = os.environ.get("ONLY", "")  # one detector's accuracy alone
    rng = random.Random(20261222)
    with open(os.path.join(WORK, "manpages.txt"), encoding="utf-8") as f:
        manpages = normalise(f.read(), False)
    with open(os.path.join(WORK, "heldback.txt"), encoding="utf-8") as f:
        typographic = normalise(f.read(), True)
    sets = (("manual pages, ASCII punctuation", russian_cases(manpages, "s", rng)),
            ("all sources, typographic punctuation and capitals", russian_cases(typographic, "t", rng)))
    western = western_cases(rng)
    files = [c[0] for _, cases in sets for c in cases] + [c[0] for c in western]
    print(f"{sum(len(c) for _, c in sets)} Russian snippets: {COUNT} per length in each of {len(PAGES)}"
          " code pages, twice, from the held-back part of the corpus;")
    print(f"{len(western)} Western snippets ({COUNT // 2} per length, language and page) from the Debian FAQ")
    rows = [form for form, _ in PAGES]
    western_rows = [f"{l} {p}" for l, *_ in WESTERN_SOURCES for p, _ in WESTERN_PAGES]

    detectors = (("quenrick --detect", [QUENRICK, "--detect"], parse_quenrick),
                 ("uchardet", ["uchardet"], parse_colon),
                 ("enca -L ru", ["enca", "-L", "ru", "-i"], parse_colon))
    summary = {}
    for title, cmd, parse in detectors:
        if only and only not in title:
            continue
        answers, _ = run(cmd, files, parse)
        for set_title, cases in sets:
            right, exact = {}, {}
            for name, form, n, truth, data in cases:
                label = answers.get(name, "?")
                if os.environ.get("MISSES") and title == "quenrick --detect" and decode(label, data) != truth:
                    print(f"  miss: {form} as {label}: {truth.decode('cp866')!r}")
                for cells, ok in ((right, decode(label, data) == truth),
                                  (exact, ALIASES.get(label.upper(), label) == form)):
                    good, total = cells.get((form, n), (0, 0))
                    cells[form, n] = (good + ok, total + 1)
            summary[title, set_title] = right
            print(f"\n{title} on {set_title}: answers that decode the snippet right (%) | exact labels (%)")
            side_by_side(((("decodes right", right, rows)), ("exact label", exact, rows)))
        left = {}
        for name, row, n, data in western:
            ok = ALIASES.get(answers.get(name, "?").upper(), answers.get(name, "?")) not in CYRILLIC_FORMS
            good, total = left.get((row, n), (0, 0))
            left[row, n] = (good + ok, total + 1)
        summary[title, "western"] = left
        print(f"\n{title} on Western text: taken for no Russian code page, so left as it is (%)")
        table("not Russian", left, western_rows)

    if only:
        return
    # The answer is what ?D does: Western text comes out byte for byte.
    sample = [c for c in western if c[2] in (16, 64, 256)][::10]
    same = sum(subprocess.run([QUENRICK, "?D", name, "-"], capture_output=True).stdout == data
               for name, _, _, data in sample)
    print(f"\n?D on {len(sample)} of the Western snippets: {same} left byte for byte")
    # ?D repairs wrongly decoded text before it detects: on correct text it
    # must decode as often right as the detector alone.
    for set_title, cases in sets:
        after = {}
        for name, form, n, truth, data in cases:
            subprocess.run([QUENRICK, "?D", name, name + ".d"], capture_output=True)
            with open(name + ".d", "rb") as f:
                ok = f.read() == truth
            good, total = after.get((form, n), (0, 0))
            after[form, n] = (good + ok, total + 1)
        print(f"\n{set_title}: the detector alone | ?D, the repair first (decodes right, %)")
        side_by_side((("--detect", summary["quenrick --detect", set_title], rows), ("?D", after, rows)))
    # Correct text that the detector would "repair", and real mojibake.
    cases = sets[0][1] + sets[1][1]
    files = [c[0] for c in cases]
    repaired = {}
    for i in range(0, len(files), 2000):
        out = subprocess.run([QUENRICK, "--detect", "--verbose"] + files[i:i + 2000], capture_output=True,
                             text=True).stdout
        current = None
        for line in out.splitlines():
            if not line.startswith("\t"):
                current = line.partition("\t")[2]
            elif line.startswith("\trepair\t"):
                repaired[current] = True
    print("\nCorrect text 'repaired' (of all Russian snippets in six code pages):")
    for n in LENGTHS:
        total = sum(1 for c in cases if c[2] == n)
        bad = sum(1 for c in cases if c[2] == n and repaired.get(c[0]))
        print(f"  {n:5} chars: {bad} of {total}")

    mojibake = (("Koi8-r", "cp1251", "utf-8", "KOI8-R read as Windows-1251, saved as UTF-8"),
                ("Win1251", "cp866", "utf-8", "Windows-1251 read as CP866, saved as UTF-8"),
                ("Win1251", "koi8_r", "utf-8", "Windows-1251 read as KOI8-R, saved as UTF-8"),
                ("Koi8-r", "cp1251", "cp866", "KOI8-R read as Windows-1251, saved as CP866"))
    codecs = {"Koi8-r": "koi8_r", "Win1251": "cp1251"}
    read_forms = {"cp1251": "Windows-1251", "cp866": "CP866", "koi8_r": "KOI8-R"}
    page_names = {"Koi8-r": "KOI8-R", "Win1251": "Windows-1251"}
    print("\nOne wrong recoding: recognised (--verbose names it) / decodes right after ?D (%),"
          " 200 texts a length:")
    print("  " + f"{'':46}" + "".join(f"{n:>14}" for n in LENGTHS))
    for true_form, read_codec, saved_codec, title in mojibake:
        row = []
        for n in LENGTHS:
            texts = [c[3] for c in sets[0][1] if c[2] == n and c[1] == "Cyr866"][:200]
            names = []
            for k, truth in enumerate(texts):
                name = os.path.join(WORK, f"m-{n}-{k}")
                broken = truth.decode("cp866").encode(codecs[true_form]).decode(read_codec, errors="replace")
                with open(name, "wb") as f:
                    f.write(broken.encode(saved_codec, errors="replace"))
                names.append(name)
            out = subprocess.run([QUENRICK, "--detect", "--verbose"] + names, capture_output=True,
                                 text=True).stdout
            wanted = f"\trepair\t{page_names[true_form]} read as {read_forms[read_codec]}\n"
            recognised = out.count(wanted)
            good = sum(subprocess.run([QUENRICK, "?D", name, "-"], capture_output=True).stdout == truth
                       for name, truth in zip(names, texts))
            row.append(f"{pct(recognised, len(texts)).strip()}/{pct(good, len(texts)).strip()}")
        print("  " + f"{title:46}" + "".join(f"{c:>14}" for c in row))
    print("  (a letter that the wrong reading turned into a character code page 866 lacks, such as ё\n"
          "  read as Windows-1251's J, is lost before the text reaches the detector)")

    # Speed: a 50 MB file, and many files of 64 characters.
    big = os.path.join(WORK, "big.txt")
    data = manpages.encode("cp1251")
    with open(big, "wb") as f:
        f.write((data * (50 * 2**20 // len(data) + 1))[:50 * 2**20])
    print("\nThroughput on a 50 MB Windows-1251 file (best of 3):")
    speeds = {}
    for title, cmd in (("quenrick --detect", [QUENRICK, "--detect", big]),
                       ("quenrick ?D (detect and recode)", [QUENRICK, "?D", big, os.path.join(WORK, "big.out")]),
                       ("uchardet", ["uchardet", big]), ("enca -L ru", ["enca", "-L", "ru", big])):
        best = min(timed(cmd) for _ in range(3))
        speeds[title] = 50 / best
        print(f"  {title:34} {50 / best:8.1f} MB/s")
    small = [c[0] for c in sets[0][1] if c[2] == 64]
    print(f"\nFiles per second on the {len(small)} snippets of 64 characters:")
    rates = {}
    for title, cmd, parse in detectors:
        _, seconds = run(cmd, small, parse)
        rates[title] = len(small) / seconds
        print(f"  {title:34} {len(small) / seconds:8.0f} files/s")

    ours = "quenrick --detect"
    typo = summary[ours, sets[1][0]]
    print("\nAgainst the targets (weakest code page, typographic text, decodes right):")
    for n in LENGTHS:
        w = weakest(typo, rows, n)
        print(f"  {n:5} chars: {w:6.1f} % (target {TARGETS[n]:5.1f} %) "
              f"{'met' if w >= TARGETS[n] else 'MISSED'}")
    manual = summary[ours, sets[0][0]]
    print("  manual pages, all code pages: " + ", ".join(
        f"{n}: {pct(sum(manual[f, n][0] for f in rows), sum(manual[f, n][1] for f in rows)).strip()} %"
        for n in LENGTHS))
    west = summary[ours, "western"]
    good = sum(v[0] for v in west.values())
    total = sum(v[1] for v in west.values())
    print(f"  Western text left as it is: {pct(good, total).strip()} % (target 100 %) "
          f"{'met' if good == total else 'MISSED'}")
    print(f"  speed: {speeds[ours]:.0f} MB/s on 50 MB (target 1000) "
          f"{'met' if speeds[ours] >= 1000 else 'MISSED'}; {rates[ours]:.0f} files/s against enca's "
          f"{rates['enca -L ru']:.0f} {'met' if rates[ours] > rates['enca -L ru'] else 'MISSED'}")

def timed(cmd):
    started = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - started

main()
PY
