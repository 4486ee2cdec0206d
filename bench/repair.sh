#!/bin/sh
# Evaluates --repair and the Auto conversion on Russian text put through the
# wrong decodings people meet, the repairs beyond code pages (the wrong
# keyboard layout, lost bytes, garbled punctuation: bench/repair_beyond.py),
# and times --repair.
#
#   bench/repair.sh [BUILD_DIR] [SNIPPETS_PER_LENGTH]
#
# BUILD_DIR holds bin/quenrick (default: a release build in build-bench,
# made when missing). The text is the held-back part of the detector's corpus, which
# neither the detector's model nor the repair's thresholds were tuned on,
# cut into snippets on whole words; TEXT=train takes the training part
# instead, which the thresholds are tuned on. Single bytes are read the way browsers read them:
# a byte a page leaves undefined becomes the C1 character of its number.
set -eu
. "$(dirname "$0")/common.sh"
count=${2:-300}
python3 "$here/tools/detector/gen_model.py" --text "${TEXT:-heldback}" > "$work/heldback.txt"
python3 "$here/tools/detector/gen_model.py" --language english --text "${TEXT:-heldback}" > "$work/english.txt"
python3 "$here/tools/detector/gen_model.py" --language english --examples "${TEXT:-heldback}" > "$work/examples.txt"
QUENRICK="$quenrick" WORK="$work" COUNT="$count" python3 - <<'PY'
import codecs, os, random, re, subprocess, time

QUENRICK, WORK, COUNT = os.environ["QUENRICK"], os.environ["WORK"], int(os.environ["COUNT"])
SHOW = os.environ.get("SHOW")  # SHOW=1 prints every case that went wrong
LENGTHS = (16, 32, 64, 128, 256, 1024)
codecs.register_error("c1", lambda e: (chr(e.object[e.start]), e.start + 1))
PY_NAME = {"utf8": "utf-8", "cp1251": "cp1251", "cp1252": "cp1252", "latin1": "latin-1", "koi8r": "koi8-r",
           "cp866": "cp866", "iso5": "iso-8859-5", "mac": "mac-cyrillic", "cp437": "cp437"}

def encode(text, page):
    if page == "mac":  # iconv's Mac Cyrillic has the euro sign at 0xFF
        return text.replace("€", "¤").encode("mac-cyrillic")
    return text.encode(PY_NAME[page])

def decode(data, page):
    text = data.decode(PY_NAME[page], "c1")
    return text.replace("€", "¤") if page == "mac" else text

def holds(text, page):
    try:
        encode(text, page)
        return True
    except UnicodeError:
        return False

# (label, the page the text was written in, the pages it was read in, in order)
CHAINS = [("UTF-8 as Windows-1251", "utf8", ["cp1251"]), ("UTF-8 as Windows-1252", "utf8", ["cp1252"]),
          ("UTF-8 as ISO-8859-1", "utf8", ["latin1"]), ("UTF-8 as KOI8-R", "utf8", ["koi8r"]),
          ("UTF-8 as CP866", "utf8", ["cp866"]), ("UTF-8 as Mac Cyrillic", "utf8", ["mac"]),
          ("UTF-8 as ISO-8859-5", "utf8", ["iso5"]), ("UTF-8 as CP437", "utf8", ["cp437"]),
          ("Win-1251 as KOI8-R", "cp1251", ["koi8r"]),
          ("KOI8-R as Win-1251", "koi8r", ["cp1251"]), ("Win-1251 as Win-1252", "cp1251", ["cp1252"]),
          ("KOI8-R as Win-1252", "koi8r", ["cp1252"]), ("CP866 as Win-1251", "cp866", ["cp1251"]),
          ("Win-1251 as CP866", "cp1251", ["cp866"]),
          ("UTF-8 as Win-1251 twice", "utf8", ["cp1251", "cp1251"])]

FORMS = {"cp866": "Cyr866", "cp1251": "Win1251", "koi8r": "Koi8-r", "iso5": "ISO-8859-5", "mac": "Macintosh"}
RUSSIAN = set("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")
PLAIN = {"“": "«", "”": "»", "„": "«", "‘": "'", "’": "'", "\u00a0": " "}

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
        if len(cut) < length * 0.75 or not letters or sum(c in RUSSIAN for c in letters) * 2 < len(letters):
            continue
        found.append(cut)
    return found

def fit(text, page):
    """What of the text a page can hold: other characters become spaces."""
    out = "".join(ch if holds(ch, page) else " " for ch in text)
    return re.sub(r"[ \t]+", " ", out)

def mojibake(text, true_page, reads):
    for page in reads:
        text = decode(encode(text, true_page), page)
        true_page = "utf8"
    return text

def letters(text):
    return [c for c in text if c.isalnum()]

def run_many(args_of):
    """Runs the program once per (input file, output file) pair."""
    for inp, out in args_of:
        subprocess.run([QUENRICK] + inp, stdout=open(out, "wb"), stderr=subprocess.DEVNULL, check=False)

def pct(good, total):
    return f"{100.0 * good / total:6.1f}" if total else "     -"

def main():
    rng = random.Random(20261222)
    with open(os.path.join(WORK, "heldback.txt"), encoding="utf-8") as f:
        stream = "".join(PLAIN.get(c, c) for c in f.read())
    cases = []  # (chain index or label, length, original, path of input)
    by_length = {n: snippets(stream, n, COUNT, rng) for n in LENGTHS}
    jobs = []
    for n in LENGTHS:
        for k, text in enumerate(by_length[n]):
            for i, (label, true_page, reads) in enumerate(CHAINS):
                original = fit(text, true_page) if true_page != "utf8" else text
                name = os.path.join(WORK, f"m{n}-{k}-{i}")
                with open(name, "w", encoding="utf-8") as f:
                    f.write(mojibake(original, true_page, reads))
                cases.append((i, n, original, name))
                jobs.append((["--repair", name], name + ".out"))
            name = os.path.join(WORK, f"c{n}-{k}")
            with open(name, "w", encoding="utf-8") as f:
                f.write(text)
            cases.append(("correct", n, text, name))
            jobs.append((["--repair", name], name + ".out"))
            for page in ("cp866", "cp1251", "koi8r", "iso5", "mac"):
                original = fit(text, page)
                pname = f"{name}.{page}"
                with open(pname, "wb") as f:
                    f.write(encode(original, page))
                cases.append(("?D " + page, n, original, pname))
                jobs.append((["?D", pname, pname + ".out"], pname + ".log"))
                if page != "cp866":
                    jobs.append((["--from", FORMS[page], "--to", "Cyr866", pname], pname + ".plain"))
    started = time.perf_counter()
    run_many(jobs)
    seconds = time.perf_counter() - started
    print(f"{len(jobs)} runs, {COUNT} snippets per length, {os.environ.get('TEXT', 'heldback')} part of the corpus ({seconds:.0f} s)\n")

    cells = {}
    for key, n, original, name in cases:
        if isinstance(key, str) and key.startswith("?D"):
            data = open(name, "rb").read()
            result = open(name + ".out", "rb").read()
            expected = data if key.endswith("cp866") else open(name + ".plain", "rb").read()
            try:
                data.decode("utf-8")
                utf8 = True
            except UnicodeError:
                utf8 = False
            wrong, changed, total = cells.get((key, n), (0, 0, 0))
            cells[key, n] = (wrong + (result != expected), changed + (result != expected and utf8), total + 1)
            if SHOW and result != expected:
                print(f"{key} {n}: {expected!r} -> {result!r}")
            continue
        result = open(name + ".out", encoding="utf-8", errors="replace").read()
        if key == "correct":
            good, total = cells.get((key, n), (0, 0))
            cells[key, n] = (good + (result != original), total + 1)
            continue
        if SHOW and result != original:
            print(f"{CHAINS[key][0]} {n}: {original!r} -> {result!r}")
        rep, ex, total = cells.get((key, n), (0, 0, 0))
        cells[key, n] = (rep + (letters(result) == letters(original)), ex + (result == original), total + 1)

    head = "    " + f"{'':26}" + "".join(f"{n:>7}" for n in LENGTHS)
    for title, pick in (("repaired: same letters and digits as the original (%)", 0),
                        ("exact: the original character for character (%)", 1)):
        print(f"  {title}")
        print(head)
        for i, (label, _, _) in enumerate(CHAINS):
            print("    " + f"{label:26}" + "".join(f" {pct(cells[i, n][pick], cells[i, n][2])}" for n in LENGTHS))
        print()
    print(f"  correct text changed by the repair (of {COUNT} snippets: --repair on UTF-8; ?D on each")
    print("  8-bit page, counting the snippets whose bytes are also valid UTF-8)")
    print(head)
    print("    " + f"{'--repair UTF-8':26}" + "".join(f" {cells['correct', n][0]:6d}" for n in LENGTHS))
    pages = ["?D " + p for p in ("cp866", "cp1251", "koi8r", "iso5", "mac")]
    for key in pages:
        print("    " + f"{key:26}" + "".join(f" {cells[key, n][1]:6d}" for n in LENGTHS))
    print("\n  ?D unlike the plain recoding from the text's own page (the detector's own errors)")
    print(head)
    for key in pages:
        print("    " + f"{key:26}" + "".join(f" {cells[key, n][0]:6d}" for n in LENGTHS))

main()
PY

echo
python3 "$here/bench/repair_beyond.py" "$quenrick" "$work" "$work/heldback.txt" "$work/english.txt" \
    "$work/examples.txt" "$count"
echo

# Speed: 64 MiB of correct UTF-8, and the same text as mojibake.
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
text = open(f"{work}/heldback.txt", encoding="utf-8").read().encode()
size = 64 << 20
data = (text * (size // len(text) + 1))[:size]
data = data[:len(data.decode("utf-8", "ignore").encode())]
open(f"{work}/correct.txt", "wb").write(data)
# The same without the odd signs some of it holds (a pilcrow after each
# heading): text that streams through without a line being looked at.
keep = set("«»—–…№“”„\u00a0абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")
plain = "".join(c for c in data.decode("utf-8") if c < "\x80" or c in keep)
open(f"{work}/plain.txt", "w", encoding="utf-8").write(plain)

PY
python3 - "$work" <<'PY'
import codecs, sys
codecs.register_error("c1", lambda e: (chr(e.object[e.start]), e.start + 1))
work = sys.argv[1]
data = open(f"{work}/correct.txt", "rb").read()
cut = data[:48 << 20]
cut = cut[:len(cut.decode("utf-8", "ignore").encode())]
open(f"{work}/mojibake.txt", "w", encoding="utf-8").write(cut.decode("cp1251", "c1"))
PY
for kind in correct plain mojibake; do
    bytes=$(wc -c < "$work/$kind.txt")
    best=
    for run in 1 2 3; do
        start=$(date +%s%N)
        "$quenrick" --repair "$work/$kind.txt" -o "$work/$kind.out"
        end=$(date +%s%N)
        t=$((end - start))
        [ -z "$best" ] || [ "$t" -lt "$best" ] && best=$t
    done
    echo "--repair on $bytes bytes of $kind text: $(awk "BEGIN { printf \"%.0f\", $bytes / ($best / 1e9) / 1e6 }") MB/s"
done

# The repair alone, in memory, without the command line's file input and output.
if [ -x "$build/bin/bench_repair" ]; then
    "$build/bin/bench_repair" 2>/dev/null | grep '^BM_'
fi
