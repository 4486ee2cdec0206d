#!/usr/bin/env bash
# Large files are read ahead and written behind on threads of their own, and
# -i converts many files on workers: every result, message and exit code is
# that of the plain way (a pipe in, a pipe out, one file after another).
# Small pieces (QUENRICK_PIECE_SIZE) start the threads on small files.
# Usage: overlap_test.sh PATH-TO-QUENRICK
set -u
export LC_ALL=C
Q=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
failures=0
checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { checks=$((checks + 1)); eval "$2" || fail "$1"; }

python3 - <<'PY'
import random
r = random.Random(27)
words = ['Съешь', 'же', 'ещё', 'этих', 'мягких', 'французских', 'булок,', 'да', 'выпей', 'чаю', '—', '«№', '5»',
         'Ёлка', 'and', 'some', 'Latin', 'text', '2.1']
lines = [' '.join(r.choice(words) for _ in range(r.randint(1, 14))) for _ in range(9000)]
text = '\r\n'.join(lines) + '\r\n'
open('big.utf8', 'wb').write(text.encode())
open('big.1251', 'wb').write(text.encode('cp1251'))
open('big.866', 'wb').write(text.encode('cp866', 'replace'))
PY
"$Q" --from Text --to Base64 big.866 -o big.b64
"$Q" --from Text --to UUencode big.866 -o big.uu
"$Q" --from Text --to Quoted big.866 -o big.qp

# same FROM TO FILE: a regular file in and out (the threads) against pipes.
same() {
  checks=$((checks + 1))
  cat "$3" | "$Q" --from "$1" --to "$2" 2>plain.err | cat >plain.out
  local code=${PIPESTATUS[1]}
  "$Q" --from "$1" --to "$2" "$3" >file.out 2>file.err
  local got=$?
  "$Q" --from "$1" --to "$2" "$3" -o named.out 2>named.err
  local named=$?
  sed -i 's/standard input/'"$3"'/' plain.err
  if [ "$got" != "$code" ] || [ "$named" != "$code" ] || ! cmp -s plain.out file.out || ! cmp -s plain.out named.out ||
     ! cmp -s plain.err file.err; then
    fail "$1 -> $2 on $3 (pieces of ${QUENRICK_PIECE_SIZE:-default}): exit $got/$named (pipes $code), $(cmp plain.out file.out 2>&1 | head -1)"
  fi
}
for size in 4096 65536 ""; do
  if [ -n "$size" ]; then export QUENRICK_PIECE_SIZE=$size; else unset QUENRICK_PIECE_SIZE; fi
  same Win1251 Cyr866 big.1251
  same Win1251 UTF-8 big.1251
  same UTF-8 Koi8-r big.utf8
  same Auto UTF-8 big.1251
  same Auto Cyr866 big.1251
  same Text Base64 big.866
  same Base64 Text big.b64
  same UUencode Text big.uu
  same Quoted Text big.qp
  same Cyr866 Literary big.866
done

# --repair of a long text on workers: the bytes, the report and the message
# of one thread, with lines of several wrong readings, a wrong layout, lines
# longer than a line may be, a byte order mark and invalid UTF-8 deep inside.
python3 - <<'PY'
import random
r = random.Random(9)
text = open('big.utf8', encoding='utf-8').read().splitlines(keepends=True)
lines = []
for i in range(30000):
    line = r.choice(text)
    k = r.random()
    if k < 0.05:
        line = line.encode().decode(r.choice(['cp1251', 'koi8-r', 'cp1252']), 'replace')
    elif k < 0.06:
        line = 'ghbdtn rfr ltkf ' + line
    elif k < 0.0604:
        line = 'Ёлка ' * 15000 + '\n'
    lines.append(line)
data = (''.join(lines) + 'и в конце строка без её конца ' * 1000).encode()
open('mixed.utf8', 'wb').write(b'\xef\xbb\xbf' + data)
half = len(data) // 2 + 1001
open('broken.utf8', 'wb').write(data[:half] + b'\xc0' + data[half:])
open('mojibake.utf8', 'w', encoding='utf-8').write(''.join(l.encode().decode('cp1251', 'replace') if i % 40 else l
                                                           for i, l in enumerate(text * 3)))
PY
alone() {
  checks=$((checks + 1))
  QUENRICK_THREADS=1 "$Q" "$@" >alone.out 2>alone.err
  local want=$?
  "$Q" "$@" >crew.out 2>crew.err
  local got=$?
  if [ "$got" != "$want" ] || ! cmp -s alone.out crew.out || ! cmp -s alone.err crew.err; then
    fail "$* (pieces of ${QUENRICK_PIECE_SIZE:-default}) on workers: exit $got/$want, $(cmp alone.out crew.out 2>&1 | head -1)"
  fi
}
for size in 4096 65536 ""; do
  if [ -n "$size" ]; then export QUENRICK_PIECE_SIZE=$size; else unset QUENRICK_PIECE_SIZE; fi
  for f in mixed.utf8 broken.utf8 mojibake.utf8; do
    alone -v --repair "$f"
    alone --from Auto --to Cyr866 "$f"
  done
done
check "the broken text is refused at its invalid byte, not repaired past it" \
  'QUENRICK_PIECE_SIZE=4096 "$Q" --repair broken.utf8 2>&1 >/dev/null | grep -q "not valid UTF-8 at byte offset"'
export QUENRICK_PIECE_SIZE=4096

# Read to its end, the input's offset is where a plain reader leaves it.
{ "$Q" --from Win1251 --to Cyr866 >read.out 2>&1; cat >rest.out; } <big.1251
check "the offset after a file read ahead: at its end" '[ ! -s rest.out ]'

# A write behind that fails (the file size limit) fails the run as a write does.
echo old >kept.txt
(ulimit -f 300; "$Q" --from Text --to Base64 big.866 -o kept.txt 2>err.txt)
rc=$?
check "file size limit behind: exit 1, the old file, nothing beside" \
  '[ $rc = 1 ] && grep -q "too large" err.txt && [ "$(cat kept.txt)" = old ] && [ "$(ls -A | grep -c "^\.quenrick")" = 0 ]'
(ulimit -f 300; "$Q" --from Text --to Base64 big.866 >stdout.b64 2>err.txt)
rc=$?
check "file size limit on standard output: exit 1, what came before written" \
  '[ $rc = 1 ] && grep -q "too large" err.txt && [ "$(stat -c %s stdout.b64)" = $((300 * 1024)) ]'

# -i on workers: the files and every line said as one file after another
# gives them (--backup goes one by one), in the order of the files.
mkdir a
for i in $(seq 40); do
  case $((i % 8)) in
    0) head -c $((i * 997)) big.1251 >a/f$i.txt ;;
    1) head -c $((i * 991)) big.utf8 | iconv -c -f UTF-8 -t UTF-8 >a/f$i.txt 2>>iconv.err ;;
    2) : >a/f$i.txt ;;
    3) printf 'Gr\xfc\xdfe aus M\xfcnchen\n' >a/f$i.txt ;;
    4) printf 'a\0b' >a/f$i.txt ;;
    5) ln -s f$((i - 1)).txt a/f$i.txt ;;
    6) mkdir a/f$i.txt ;;
    7) cp big.1251 a/f$i.txt ;;
  esac
done
cp -a a b
names() { for i in $(seq 40); do echo "$1/f$i.txt"; done; echo "$1/missing.txt"; }
"$Q" -i -t UTF-8 $(names a) >a.out 2>a.err
rca=$?
"$Q" -i --backup=.bak -t UTF-8 $(names b) >b.out 2>b.err
rcb=$?
rm -f b/*.bak
sed -i 's|b/|a/|g' b.err
check "-i on workers: the exit code, messages and files of one by one" \
  '[ $rca = $rcb ] && cmp -s a.err b.err && diff -r a b >/dev/null'
"$Q" -n -i -t UTF-8 $(names a) >n.out 2>n.err
"$Q" -n -i --backup -t UTF-8 $(names a) >n1.out 2>n1.err
check "-n -i on workers: the lines in the order of the files" 'cmp -s n.out n1.out && cmp -s n.err n1.err'

echo "overlap: $((checks - failures)) passed, $failures failed"
[ "$failures" = 0 ]
