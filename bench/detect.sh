#!/bin/sh
# Evaluates the code-page detector against uchardet and enca on Russian text
# it was not trained on, and times all three.
#
#   bench/detect.sh [BUILD_DIR] [SNIPPETS_PER_LENGTH]
#
# BUILD_DIR holds bin/quenrick (default: a release build in build-bench,
# made when missing, as bench/peers.sh makes it). The evaluation text is the
# held-back part of manpages-ru, cut into snippets of about 16 to 1024
# characters on whole words and written in six code pages with iconv.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
count=${2:-1000}
"$here/tools/deps.sh" bench >&2
if [ -z "${1:-}" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENRICK_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$(nproc)" >/dev/null
fi
quenrick=$(cd "$build" && pwd)/bin/quenrick
[ -x "$quenrick" ] || { echo "detect.sh: no $quenrick; build first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/tools/detector/gen_model.py" --text heldback > "$work/heldback.txt"
QUENRICK="$quenrick" WORK="$work" COUNT="$count" python3 - <<'PY'
import contextlib, io, os, random, re, subprocess, sys, time

QUENRICK, WORK, COUNT = os.environ["QUENRICK"], os.environ["WORK"], int(os.environ["COUNT"])
LENGTHS = (16, 32, 64, 128, 256, 1024)
PAGES = (("Cyr866", "CP866"), ("Win1251", "CP1251"), ("Koi8-r", "KOI8-R"),
         ("ISO-8859-5", "ISO-8859-5"), ("Macintosh", "MAC-CYRILLIC"), ("UTF-8", "UTF-8"))
RUSSIAN = set("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")
PUNCT = {"«": '"', "»": '"', "“": '"', "”": '"', "„": '"', "‘": "'", "’": "'", "—": "-",
         "–": "-", "…": "...", "\u00a0": " ", "•": "*", "×": "x", "©": "(c)", "®": "(R)"}

def normalise(text):
    """Keeps what all six code pages can hold: ASCII and the Russian alphabet."""
    out = []
    for ch in text:
        ch = PUNCT.get(ch, ch)
        out.append(ch if all(c < "\x80" or c in RUSSIAN for c in ch) else " ")
    return re.sub(r"[ \t]+", " ", "".join(out))

def snippets(stream, length, count, rng):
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
        if sum(c in RUSSIAN for c in letters) * 2 < len(letters):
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
    form = ALIASES.get(label.upper(), label)
    if form in TABLES:
        return data.translate(TABLES[form])
    if form == "ASCII":
        return data
    codec = {"UTF-8": "utf-8"}.get(form, label)
    try:
        return data.decode(codec).encode("cp866", errors="replace")
    except (LookupError, UnicodeError):
        return None

def pct(good, total):
    return f"{100.0 * good / total:6.1f}" if total else "     -"

def table(title, cells):
    print(f"  {title}")
    print("    " + f"{'':12}" + "".join(f"{n:>7}" for n in LENGTHS))
    for form, _ in PAGES:
        print("    " + f"{form:12}" + "".join(f" {pct(*cells[form, n])}" for n in LENGTHS))
    for name, pick in (("all", sum), ("weakest", min)):
        row = []
        for n in LENGTHS:
            if name == "all":
                good = sum(cells[f, n][0] for f, _ in PAGES)
                total = sum(cells[f, n][1] for f, _ in PAGES)
                row.append(pct(good, total))
            else:
                row.append(f"{min(100.0 * cells[f, n][0] / cells[f, n][1] for f, _ in PAGES):6.1f}")
        print("    " + f"{name:12}" + "".join(f" {c}" for c in row))

def main():
    only = os.environ.get("ONLY", "")  # one detector's accuracy alone
    rng = random.Random(20261222)
    with open(os.path.join(WORK, "heldback.txt"), encoding="utf-8") as f:
        stream = normalise(f.read())
    cases = []  # (file, form, length, truth)
    for n in LENGTHS:
        for k, text in enumerate(snippets(stream, n, COUNT, rng)):
            truth = text.encode("cp866")
            for form, codec in PAGES:
                name = os.path.join(WORK, f"s{n}-{k}.{codec}")
                data = text.encode(codec)
                with open(name, "wb") as f:
                    f.write(data)
                cases.append((name, form, n, truth, data))
    files = [c[0] for c in cases]
    print(f"{len(files)} snippets: {COUNT} per length in each of {len(PAGES)} code pages,"
          " from the held-back part of manpages-ru")

    detectors = (("quenrick --detect", [QUENRICK, "--detect"], parse_quenrick),
                 ("uchardet", ["uchardet"], parse_colon),
                 ("enca -L ru", ["enca", "-L", "ru", "-i"], parse_colon))
    for title, cmd, parse in detectors:
        if only and only not in title:
            continue
        answers, _ = run(cmd, files, parse)
        right, exact = {}, {}
        for name, form, n, truth, data in cases:
            label = answers.get(name, "?")
            for cells, ok in ((right, decode(label, data) == truth),
                              (exact, ALIASES.get(label.upper(), label) == form)):
                good, total = cells.get((form, n), (0, 0))
                cells[form, n] = (good + ok, total + 1)
        print(f"\n{title}: answers that decode the snippet right (%) | exact labels (%)")
        a = []
        for cells, head in ((right, "decodes right"), (exact, "exact label")):
            buf = io.StringIO()
            with contextlib.redirect_stdout(buf):
                table(head, cells)
            a.append(buf.getvalue().rstrip("\n").split("\n"))
        width = max(len(l) for l in a[0])
        for left, right_line in zip(a[0], a[1]):
            print(f"{left:<{width}}  | {right_line.strip()}")

    if only:
        return
    # Correct text that the detector would "repair", and real mojibake.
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
    print("\nCorrect text 'repaired' (of all snippets in six code pages):")
    for n in LENGTHS:
        total = sum(1 for c in cases if c[2] == n)
        bad = sum(1 for c in cases if c[2] == n and repaired.get(c[0]))
        print(f"  {n:5} chars: {bad} of {total}")

    mojibake = (("Koi8-r", "cp1251", "utf-8", "KOI8-R read as Windows-1251, saved as UTF-8"),
                ("Win1251", "cp866", "utf-8", "Windows-1251 read as CP866, saved as UTF-8"),
                ("Win1251", "koi8_r", "utf-8", "Windows-1251 read as KOI8-R, saved as UTF-8"),
                ("Koi8-r", "cp1251", "cp866", "KOI8-R read as Windows-1251, saved as CP866"))
    codecs = {"Koi8-r": "koi8_r", "Win1251": "cp1251"}
    read_forms = {"cp1251": "Win1251", "cp866": "Cyr866", "koi8_r": "Koi8-r"}
    print("\nOne wrong recoding: recognised (--verbose names it) / decodes right after ?D (%),"
          " 200 texts a length:")
    print("  " + f"{'':46}" + "".join(f"{n:>14}" for n in LENGTHS))
    for true_form, read_codec, saved_codec, title in mojibake:
        row = []
        for n in LENGTHS:
            texts = [c[3] for c in cases if c[2] == n and c[1] == "Cyr866"][:200]
            names = []
            for k, truth in enumerate(texts):
                name = os.path.join(WORK, f"m-{n}-{k}")
                broken = truth.decode("cp866").encode(codecs[true_form]).decode(read_codec, errors="replace")
                with open(name, "wb") as f:
                    f.write(broken.encode(saved_codec, errors="replace"))
                names.append(name)
            out = subprocess.run([QUENRICK, "--detect", "--verbose"] + names, capture_output=True,
                                 text=True).stdout
            wanted = f"\trepair\t{true_form} read as {read_forms[read_codec]}\t"
            recognised = out.count(wanted)
            good = sum(subprocess.run([QUENRICK, "?D", name, "-"], capture_output=True).stdout == truth
                       for name, truth in zip(names, texts))
            row.append(f"{pct(recognised, len(texts)).strip()}/{pct(good, len(texts)).strip()}")
        print("  " + f"{title:46}" + "".join(f"{c:>14}" for c in row))
    print("  (a letter that the wrong reading turned into a character code page 866 lacks, such as ё\n"
          "  read as Windows-1251's J, is lost before the text reaches the detector)")

    # Speed: a 50 MB file, and many files of 64 characters.
    big = os.path.join(WORK, "big.txt")
    data = stream.encode("cp1251")
    with open(big, "wb") as f:
        f.write((data * (50 * 2**20 // len(data) + 1))[:50 * 2**20])
    print("\nThroughput on a 50 MB Windows-1251 file (best of 3):")
    for title, cmd in (("quenrick --detect", [QUENRICK, "--detect", big]),
                       ("quenrick ?D (detect and recode)", [QUENRICK, "?D", big, os.path.join(WORK, "big.out")]),
                       ("uchardet", ["uchardet", big]), ("enca -L ru", ["enca", "-L", "ru", big])):
        best = min(timed(cmd) for _ in range(3))
        print(f"  {title:34} {50 / best:8.1f} MB/s")
    small = [c[0] for c in cases if c[2] == 64]
    print(f"\nFiles per second on the {len(small)} snippets of 64 characters:")
    for title, cmd, parse in detectors:
        _, seconds = run(cmd, small, parse)
        print(f"  {title:34} {len(small) / seconds:8.0f} files/s")

def timed(cmd):
    started = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - started

main()
PY
