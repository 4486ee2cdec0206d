#!/usr/bin/env bash
# The command line streams: every conversion run in small pieces (down to
# the smallest the program takes, at odd sizes so that every kind of cut
# falls somewhere) gives the bytes and the exit code of the same conversion
# run over the whole text in one piece.
# Usage: stream_test.sh PATH-TO-QUENRICK
set -u
Q=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
failures=0
checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Texts that put the seams of every step everywhere: line ends of each kind,
# escapes and "=" before line ends, markers, grave accents, Latin letters
# that begin two- and three-letter sounds, UUencode length characters.
python3 - <<'PY'
import random
random.seed(11)
cyr = bytes(range(0x80, 0xB0)) + bytes(range(0xE0, 0xF2))
bits = [b' ', b'\r\n', b'\n', b'\r', b'=', b'==', b'<r>', b'<l>', b'<', b'`', b'=3D', b'=00', b'=\r\n', b'=E0',
        b'SCH', b'Sch', b'sc', b'zh', b'kS', b'M', b'`', b'====', b'AAAA']
def text(n, seed):
    r = random.Random(seed)
    out = []
    while sum(map(len, out)) < n:
        x = r.random()
        if x < 0.45: out.append(bytes(r.choice(cyr) for _ in range(r.randint(1, 8))))
        elif x < 0.7: out.append(r.choice(bits))
        elif x < 0.9: out.append(bytes(r.choice(b'abcehijkosuzACEHJKOSUZQq') for _ in range(r.randint(1, 6))))
        else: out.append(bytes(r.randint(1, 255) for _ in range(r.randint(1, 5))))
    return b''.join(out)[:n]
open('mix.txt', 'wb').write(text(9000, 1))
open('short.txt', 'wb').write(text(150, 2))
open('one.txt', 'wb').write(b'\xa0')
open('empty.txt', 'wb').write(b'')
# Base64 and UUencode without line breaks, and a text with no line end at all.
open('letters.txt', 'wb').write(b'SCHSCHsch' * 300 + b'Z' * 200)
# Western text in UTF-8: the bridge reads all of it as Windows-1252.
open('western.utf8', 'wb').write(('Déjà vu, ç’est «très» bien. ' * 200).encode())
open('bom.utf8', 'wb').write(b'\xef\xbb\xbf' + ('Ёжик «в» тумане — № 5 €. ' * 300).encode())
# U+FEFF inside the text is a character, wherever a piece starts.
open('midmark.utf8', 'wb').write(''.join('Ёж\ufeff' * (i % 3) + 'ик ' + 'x' * (i % 7) for i in range(600)).encode())
PY
for form in Base64 UUencode Quoted; do "$Q" --from Text --to $form mix.txt -o mix.$form; done
for form in Literary Volapyuk Translit; do "$Q" --from Cyr866 --to $form mix.txt -o mix.$form; done
"$Q" --from Cyr866 --to UTF-8 mix.txt -o mix.utf8
tr -d '\r\n' <mix.Base64 >flat.Base64
printf 'M86DA``' >stop.UUencode

# same FROM TO FILE: pieces of several sizes against one whole piece.
same() {
  local size
  checks=$((checks + 1))
  QUENRICK_PIECE_SIZE=$((1 << 20)) "$Q" --from "$1" --to "$2" "$3" >whole.out 2>whole.err
  local code=$?
  for size in 64 65 66 67 71 100 127 128 129 1000 4099; do
    QUENRICK_PIECE_SIZE=$size "$Q" --from "$1" --to "$2" "$3" >piece.out 2>piece.err
    local got=$?
    if [ "$got" != "$code" ] || ! cmp -s whole.out piece.out || ! cmp -s whole.err piece.err; then
      fail "$1 -> $2 on $3 in pieces of $size: exit $got (whole $code), $(cmp whole.out piece.out 2>&1 | head -1)"
      return
    fi
  done
}

for file in mix.txt short.txt one.txt empty.txt letters.txt; do
  for form in Base64 UUencode Quoted; do same Text $form $file; done
  for form in Literary Volapyuk Translit Win1251 EBCDIC UTF-8; do same Cyr866 $form $file; done
  for form in Literary Volapyuk Translit; do same $form Cyr866 $file; done
  for form in Base64 UUencode Quoted; do same $form Text $file; done
  same Koi8-r UTF-8 $file
done
for form in Base64 UUencode Quoted Literary Volapyuk Translit; do
  same $form $([ $form = Literary ] || [ $form = Volapyuk ] || [ $form = Translit ] && echo Cyr866 || echo Text) mix.$form
done
same Base64 Text flat.Base64
same UUencode Text stop.UUencode
for file in mix.utf8 western.utf8 bom.utf8 midmark.utf8; do
  for form in Cyr866 Win1251 Koi8-r Macintosh EBCDIC Literary; do same UTF-8 $form $file; done
done

# The schemes over UTF-8 text: a letter's case and GOST-B's Ц depend on the
# letters beside it, also across a cut, and one long word has no space to cut at.
python3 -c "
open('word.utf8', 'w').write('ЩцИЪьЯ' * 700 + 'Ц')
open('names.utf8', 'w').write('Юлия ЩЕРБАКОВА, Щука; цирк, съезд СЪЕЗД — «ёж» \r\n' * 60)"
for file in mix.utf8 word.utf8 names.utf8; do
  for form in ICAO GOST-B; do same UTF-8 $form $file; done
  "$Q" --from UTF-8 --to GOST-B $file -o $file.gost
  same GOST-B UTF-8 $file.gost
done
checks=$((checks + 1))
"$Q" --from GOST-B --to UTF-8 names.utf8.gost | cmp -s - names.utf8 || fail "GOST-B does not come back"

# Each kind of cut right at a piece boundary (pieces of 64): the pattern
# starts 1 to 4 bytes before it.
python3 - <<'PY'
cases = {
    'crlf.Quoted': (b'\xe0' * 20, b'\r\n'),        # a CR LF after escapes, split
    'group.Base64': (b'QUJD', b'REVG\r\n'),       # a group split
    'escape.Quoted': (b'x', b'=E0=41=\r\nz'),     # an escape and a soft break split
    'sound.Literary': (b'a', b'SCHuka ZHuk'),      # two- and three-letter sounds split
    'marker.Volapyuk': (b'a', b'<r>zhu`k<l>'),     # a marker and a grave accent split
    'line.UUencode': (b'', b'#86)C\r\n'),         # a length character and its group split
}
for name, (fill, pattern) in cases.items():
    for back in range(1, 5):
        uu_line = b'M' + b'!!!!' * 15 + b'\r\n'
        head = ((fill * 64) if fill else uu_line)[:64 - back]
        open(f'{back}.{name}', 'wb').write(head + pattern + b' tail\r\n')
PY
for back in 1 2 3 4; do
  same Quoted Text $back.crlf.Quoted
  same Text Quoted $back.crlf.Quoted
  same Base64 Text $back.group.Base64
  same Quoted Text $back.escape.Quoted
  same Literary Cyr866 $back.sound.Literary
  same Volapyuk Cyr866 $back.marker.Volapyuk
  same UUencode Text $back.line.UUencode
done

# Auto detects on a sample and then streams the recoding as detected.
"$Q" --from Cyr866 --to Win1251 mix.txt -o mix.1251
"$Q" --from Cyr866 --to Koi8-r mix.txt -o mix.koi8
for file in mix.1251 mix.koi8 mix.utf8 mix.txt; do
  same Auto Cyr866 $file
  same Auto Koi8-r $file
done
checks=$((checks + 1))
QUENRICK_PIECE_SIZE=64 "$Q" ?D mix.1251 detected.txt
cmp -s detected.txt <(QUENRICK_PIECE_SIZE=64 "$Q" --from Auto --to Cyr866 mix.1251) || fail "?D differs from --from Auto"
for i in $(seq 400); do echo 'Съешь же ещё этих мягких французских булок, да выпей чаю.'; done | iconv -t KOI8-R >ru.koi8
[ "$("$Q" --detect ru.koi8 | cut -f1)" = Koi8-r ] || fail "--detect: $("$Q" --detect ru.koi8)"
same Auto UTF-8 ru.koi8

# From a pipe the text read ahead (the bridge's question, the detector's
# sample) comes back from a spool: the same bytes as from the file.
for job in "UTF-8 Cyr866 western.utf8" "UTF-8 Literary bom.utf8" "Auto Cyr866 mix.koi8"; do
  set -- $job
  checks=$((checks + 1))
  "$Q" --from "$1" --to "$2" "$3" -o file.out
  cat "$3" | QUENRICK_PIECE_SIZE=100 "$Q" --from "$1" --to "$2" >pipe.out
  cmp -s file.out pipe.out || fail "$1 -> $2 from a pipe differs from the file"
done

# A User table with 0 entries cuts the text at any offset.
python3 -c "
import sys
t = bytearray(range(256)); t[0xA0] = 0; t[0x41] = 0
open('USER.COD', 'wb').write(bytes(t))"
for form in Cyr866 EBCDIC; do same User $form mix.txt; done
same Cyr866 User mix.txt
rm USER.COD

echo "stream: $((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
