#!/usr/bin/env python3
"""Evaluates the repairs beyond code pages on held-back text of both corpora:
lines typed in the wrong keyboard layout (whole, and with a run of 2-4
words), Russian paragraphs whose UTF-8 lost bytes in a reading as
Windows-1252 or ISO-8859-1, Latin text with garbled punctuation; and counts
the correct lines (Russian, English, transliterated Russian, code) that the
repair changed. One case a line, one --repair run a set.

    repair_beyond.py QUENRICK WORK_DIR RUSSIAN_TEXT ENGLISH_TEXT EXAMPLES [COUNT]
"""
import os
import random
import re
import subprocess
import sys

QUENRICK, WORK, RUSSIAN, ENGLISH, EXAMPLES = sys.argv[1:6]
COUNT = int(sys.argv[6]) if len(sys.argv) > 6 else 300
SHOW = os.environ.get("SHOW")  # SHOW=1 prints every case that went wrong
LENGTHS = (16, 32, 64, 128)

# The keys of the two layouts that type different characters (the table of
# ztdll/repair/layout_keys.h, written out again here as the keyboards are).
US = "`~2@3#4$6^7&qQwWeErRtTyYuUiIoOpP[{]}|aAsSdDfFgGhHjJkKlL;:'\"zZxXcCvVbBnNmM,<.>/?"
RU = "ёЁ2\"3№4;6:7?йЙцЦуУкКеЕнНгГшШщЩзЗхХъЪ/фФыЫвВаАпПрРоОлЛдДжЖэЭяЯчЧсСмМиИтТьЬбБюЮ.,"
TO_RU = {u: r for u, r in zip(US, RU) if u != r}
TO_US = {r: u for u, r in zip(US, RU) if u != r}
RU_KEYS = set(RU) | set("0123456789 !%*()-_=+\\") | set("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")
CYRILLIC = set("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")
KEYBOARD = {"«": '"', "»": '"', "“": '"', "”": '"', "„": '"', "—": "-", "–": "-", "…": "...", "\u00a0": " "}


def to_us(text):
    return "".join(TO_US.get(c, c) for c in text)


def to_ru(text):
    return "".join(TO_RU.get(c, c) for c in text)


def snippets(stream, length, count, rng, keep):
    starts = [m.start() for m in re.finditer(r"(?<!\S)\S", stream)]
    found, tries = [], 0
    while len(found) < count and tries < count * 300:
        tries += 1
        start = starts[rng.randrange(len(starts))]
        end = start + length
        while end < len(stream) and not stream[end].isspace():
            end += 1
        cut = stream[start:end].rstrip()
        if len(cut) >= length * 0.75 and keep(cut):
            found.append(cut)
    return found


def russian_on_keys(text):
    letters = [c for c in text if c.isalpha()]
    return len(letters) >= 3 and all(c in CYRILLIC for c in letters) and all(c in RU_KEYS for c in text)


def english(text):
    letters = [c for c in text if c.isalpha()]
    return len(letters) >= 3 and all(" " <= c < "\x7f" for c in text)


def run(name, lines):
    """--repair on the lines, one a line; the output's lines."""
    path = os.path.join(WORK, name)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(line + "\n" for line in lines))
    out = subprocess.run([QUENRICK, "--repair", path], capture_output=True, check=False).stdout
    result = out.decode("utf-8", "replace").split("\n")[:-1]
    return result if len(result) == len(lines) else [""] * len(lines)


def exact(name, pairs):
    """The share of (broken, original) pairs repaired exactly."""
    if not pairs:
        return 0, 0
    got = run(name, [broken for broken, _ in pairs])
    good = 0
    for (broken, original), result in zip(pairs, got):
        good += result == original
        if SHOW and result != original:
            print(f"  {name}: {broken!r}\n    -> {result!r}\n    want {original!r}")
    return good, len(pairs)


def changed(name, lines):
    got = run(name, lines)
    bad = [(line, result) for line, result in zip(lines, got) if line != result]
    if SHOW:
        for line, result in bad:
            print(f"  {name} changed: {line!r}\n    -> {result!r}")
    return len(bad), len(lines)


def pct(good, total):
    return f"{100.0 * good / total:6.1f}" if total else "     -"


def lose(text, latin1, hole, blank):
    """UTF-8 read as Windows-1252 (or ISO-8859-1) by a program that dropped
    the bytes the page leaves undefined (ISO-8859-1: its C1 bytes), and
    with blank wrote a space for a no-break space; with the places of the
    damaged characters."""
    def lost(b):
        return 0x80 <= b <= 0x9f if latin1 else b in (0x81, 0x8d, 0x8f, 0x90, 0x9d)
    out, damaged = [], []
    for i, ch in enumerate(text):
        data = ch.encode("utf-8")
        if any(lost(b) or (blank and b == 0xa0) for b in data[1:]):
            damaged.append(i)
        for b in data:
            if lost(b):
                out.append(hole)
            elif blank and b == 0xa0:
                out.append(" ")
            else:
                out.append(bytes([b]).decode("latin-1" if latin1 else "cp1252"))
    return "".join(out), damaged


def garble(text, page, rng):
    """Each character outside ASCII read as its UTF-8 bytes in the page."""
    out = []
    for ch in text:
        if ch < "\x80":
            out.append(ch)
            continue
        data = ch.encode("utf-8")
        if page == "twice":  # UTF-8 read as Windows-1252, that UTF-8 read as Windows-1251
            out.append(data.decode("cp1252").encode("utf-8").decode("cp1251"))
        else:
            out.append(data.decode(page, "c1"))
    return "".join(out)


def typeset(text, rng):
    """English text as typeset: curly quotes, dashes, a ligature, a pound."""
    text = re.sub(r"(?<=\w)'(?=\w)", "’", text)
    text = re.sub(r'"([^"]*)"', "“\\1”", text)
    text = text.replace(" - ", " – ").replace("--", "—")
    if rng.random() < 0.3:
        text = re.sub(r"fi", "ﬁ", text, count=1)
    if rng.random() < 0.3:
        text = re.sub(r"(?<![\w.])(\d)", "£\\1", text, count=1)
    return text


def main():
    import codecs
    codecs.register_error("c1", lambda e: (chr(e.object[e.start]), e.start + 1))
    rng = random.Random(20270102)
    russian_lines = [line for line in open(RUSSIAN, encoding="utf-8").read().split("\n") if line]
    english_lines = [line for line in open(ENGLISH, encoding="utf-8").read().split("\n") if line]
    russian, english_text = " ".join(russian_lines), " ".join(english_lines)
    russian_keyboard = "".join(KEYBOARD.get(c, c) for c in russian)

    print("Repairs beyond code pages (held-back text of both corpora)\n")
    print("  typed in the wrong layout, whole lines: exact (%)")
    print("    " + f"{'':28}" + "".join(f"{n:>7}" for n in LENGTHS))
    row_ru, row_en = [], []
    for n in LENGTHS:
        ru = snippets(russian_keyboard, n, COUNT, rng, russian_on_keys)
        en = snippets(english_text, n, COUNT, rng, english)
        row_ru.append(exact(f"us{n}", [(to_us(t), t) for t in ru]))
        row_en.append(exact(f"ru{n}", [(to_ru(t), t) for t in en]))
    print("    " + f"{'Russian on the US layout':28}" + "".join(f" {pct(*c)}" for c in row_ru))
    print("    " + f"{'English on the Russian one':28}" + "".join(f" {pct(*c)}" for c in row_en))

    def mixed_cases(lines, convert, keep, count):
        cases = []
        pool = [line for line in lines if 64 <= len(line) <= 160]
        while len(cases) < count and pool:
            line = pool[rng.randrange(len(pool))]
            if not keep(line):
                continue
            words = line.split(" ")
            if len(words) < 8:
                continue
            k = rng.choice((2, 3, 4))
            start = rng.randrange(1, len(words) - k)
            chosen = words[start:start + k]
            if not all(any(c.isalpha() for c in w) for w in chosen):
                continue
            cases.append((" ".join(words[:start] + [convert(w) for w in chosen] + words[start + k:]), line))
        return cases

    mixed_ru = mixed_cases([KEYBOARD_LINE(l) for l in russian_lines], to_us, russian_on_keys, COUNT)
    mixed_en = mixed_cases(english_lines, to_ru, english, COUNT)
    print("\n  a run of 2-4 words in the wrong layout inside a line of 64-160 characters: exact (%)")
    print(f"    Russian line, words on the US layout      {pct(*exact('mixed-ru', mixed_ru))}")
    print(f"    English line, words on the Russian layout {pct(*exact('mixed-en', mixed_en))}")

    print("\n  lost bytes in Russian paragraphs: damaged characters rebuilt right, rebuilt wrong (%),")
    print("  left as U+FFFD (the rest); paragraphs exact (%)")
    paragraphs = [p for p in russian_lines if 80 <= len(p) <= 800 and sum(c in CYRILLIC for c in p) * 2 > len(p)]
    rng.shuffle(paragraphs)
    paragraphs = paragraphs[:COUNT]
    for label, latin1, hole, blank in (("Windows-1252, U+FFFD", False, "\ufffd", False),
                                       ("Windows-1252, ?", False, "?", False),
                                       ("Windows-1252, U+FFFD, blank", False, "\ufffd", True),
                                       ("ISO-8859-1, U+FFFD", True, "\ufffd", False)):
        cases = [lose(p, latin1, hole, blank) for p in paragraphs]
        got = run("lost", [broken for broken, _ in cases])
        right = wrong = total = whole = 0
        for (broken, damaged), original, result in zip(cases, paragraphs, got):
            total += len(damaged)
            if len(result) == len(original):
                right += sum(result[i] == original[i] for i in damaged)
                wrong += sum(result[i] != original[i] and result[i] != "\ufffd" for i in damaged)
            whole += result == original
            if SHOW and result != original:
                print(f"  lost {label}: {original[:80]!r}\n    -> {result[:80]!r}")
        print(f"    {label:28} {pct(right, total)} {pct(wrong, total)} {pct(whole, len(paragraphs))}"
              f"   ({total} damaged characters)")

    print("\n  garbled punctuation in English lines: exact (%)")
    typeset_lines = []
    for t in snippets(english_text, 96, COUNT * 3, rng, english):
        t = typeset(t, rng)
        if any(c >= "\x80" for c in t):
            typeset_lines.append(t)
    typeset_lines = typeset_lines[:COUNT]
    for page, label in (("cp1251", "Windows-1251"), ("cp1252", "Windows-1252"), ("latin-1", "ISO-8859-1"),
                        ("koi8-r", "KOI8-R"), ("twice", "Windows-1252, then 1251")):
        cases = []
        for t in typeset_lines:
            try:
                cases.append((garble(t, page, rng), t))
            except UnicodeError:
                pass
        print(f"    {label:26} {pct(*exact('punct', cases))}   ({len(cases)} lines)")

    print("\n  correct lines changed (of each set)")
    sets = []
    for n in LENGTHS:
        sets.append((f"Russian, {n} characters", snippets(russian, n, COUNT, rng, lambda t: any(c in CYRILLIC for c in t))))
    for n in LENGTHS:
        sets.append((f"English, {n} characters", snippets(english_text, n, COUNT, rng, english)))
    literary_in = snippets(russian, 64, COUNT, rng, russian_on_keys)
    path = os.path.join(WORK, "literary")
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(t + "\n" for t in literary_in))
    literary = subprocess.run([QUENRICK, "--from", "UTF-8", "--to", "Literary", path], capture_output=True,
                              check=False).stdout.decode("utf-8", "replace").split("\n")[:-1]
    sets.append(("transliterated Russian", [t for t in literary if t]))
    sets.append(("English with typography", typeset_lines))
    examples = [line for line in open(EXAMPLES, encoding="utf-8").read().split("\n") if line.strip()]
    sets.append(("manual pages' example lines", examples))
    tokens = set()
    for text in (english_text, russian):
        tokens.update(re.findall(r"\b[\w.+-]+@[\w-]+\.[\w.]+\b", text))
        tokens.update(re.findall(r"(?:https?|ftp)://\S+", text))
        tokens.update(re.findall(r"(?<!\S)(?:~|\.{1,2})?/[\w./-]+", text))
        tokens.update(re.findall(r"\b[A-Za-z]+_[\w]+\b|\b[a-z]+[A-Z]\w*\b|\b\w+\(\d\)", text))
    tokens = sorted(tokens)
    sets.append(("identifiers, paths, URLs, e-mail", tokens))
    sets.append(("the same inside Russian lines", [f"Смотрите {t}, там всё описано." for t in tokens]))
    for label, lines in sets:
        bad, total = changed("correct", lines)
        print(f"    {label:36} {bad:5d} of {total}")


def KEYBOARD_LINE(line):
    return "".join(KEYBOARD.get(c, c) for c in line)


main()
