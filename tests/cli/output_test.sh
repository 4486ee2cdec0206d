#!/usr/bin/env bash
# Every kind of OUTPUT: regular files are replaced only when complete (and
# never leave anything beside them), everything else is written into; write
# errors end the run with exit 1. The nodes are made here, never the
# machine's own. Inputs that end early or come in short reads.
# Usage: output_test.sh PATH-TO-QUENRICK
set -u
Q=$1
WORK=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
failures=0
checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { checks=$((checks + 1)); eval "$2" || fail "$1"; }
only() { [ "$(ls -A out | tr '\n' ' ')" = "$1" ]; }  # the files in out/, and nothing else

printf '\xaf\xe0\xa8\xa2\xa5\xe2 \xac\xa8\xe0\r\n' >in.txt     # "Привет мир" in CP866
"$Q" --from Cyr866 --to Koi8-r in.txt -o expected.txt
mkdir out

# A new name, then a file replaced with its mode kept, then through a link.
"$Q" --from Cyr866 --to Koi8-r in.txt -o out/new.txt
check "new file" 'cmp -s out/new.txt expected.txt && only "new.txt "'
echo old >out/kept.txt && chmod 640 out/kept.txt
"$Q" --from Cyr866 --to Koi8-r in.txt -o out/kept.txt
check "replaced file keeps its mode" 'cmp -s out/kept.txt expected.txt && [ "$(stat -c %a out/kept.txt)" = 640 ]'
ln -s kept.txt out/link.txt && echo old >out/kept.txt
"$Q" --from Cyr866 --to Koi8-r in.txt -o out/link.txt
check "link: target replaced, link kept" '[ -L out/link.txt ] && cmp -s out/kept.txt expected.txt'
rm out/*

# A FIFO with a reader: the reader gets the text, the FIFO stays.
mkfifo out/fifo
cat out/fifo >fifo.got &
"$Q" --from Cyr866 --to Koi8-r in.txt -o out/fifo
wait $!
check "FIFO written into" '[ -p out/fifo ] && cmp -s fifo.got expected.txt'
rm out/fifo

# Character devices made here: a null one takes everything, a full one fails.
if mknod out/null c 1 3 2>/dev/null && mknod out/full c 1 7 2>/dev/null; then
  "$Q" --from Cyr866 --to Koi8-r in.txt -o out/null
  rc=$?
  check "null device written into, still a device" '[ $rc = 0 ] && [ -c out/null ]'
  "$Q" --from Text --to Base64 in.txt -o out/full 2>err.txt
  rc=$?
  check "full device: exit 1 with a message" '[ $rc = 1 ] && grep -q "No space left" err.txt && [ -c out/full ]'
  "$Q" --from Text --to Base64 in.txt >out/full 2>err.txt
  rc=$?
  check "standard output on a full device: exit 1" '[ $rc = 1 ] && grep -q "standard output" err.txt'
  rm out/null out/full
else
  echo "skipped: devices (mknod not permitted)"
fi

# Standard output into a pipe, under "-", none, and a link to our own fd 1.
ln -s /proc/self/fd/1 out/stdout
for target in "-o -" "" "-o out/stdout"; do
  "$Q" --from Cyr866 --to Koi8-r in.txt $target | cat >pipe.got
  check "standard output as '$target'" 'cmp -s pipe.got expected.txt && [ -L out/stdout ]'
done
rm out/stdout

# A reader that goes away ends the program as it ends cat: by SIGPIPE, quietly.
head -c 3000000 /dev/urandom | tr -d '\0' >large.txt
"$Q" --from Text --to Base64 large.txt 2>err.txt | head -c 10 >head.got
rc=${PIPESTATUS[0]}
check "closed pipe: quiet, as cat" '[ $rc = 141 ] && [ ! -s err.txt ]'
for opt in --help --list; do
  "$Q" $opt 2>err.txt | head -c 1 >head.got
  check "closed pipe after $opt: quiet" '[ ! -s err.txt ]'
done

# A write beyond the file size limit: exit 1, the old file intact, nothing left.
head -c 300000 /dev/urandom | tr -d '\0' >big.txt
echo old >out/kept.txt
(ulimit -f 100; "$Q" --from Text --to Base64 big.txt -o out/kept.txt 2>err.txt)
rc=$?
check "file size limit: exit 1, old file, nothing beside" '[ $rc = 1 ] && grep -q "too large" err.txt && [ "$(cat out/kept.txt)" = old ] && only "kept.txt "'

# Killed while writing: the old file stays and nothing is left beside it.
mkfifo slow
(head -c 200000 big.txt; sleep 30) >slow &
writer=$!
"$Q" --from Text --to Base64 slow -o out/kept.txt &
run=$!
sleep 0.5
kill -9 $run; wait $run 2>/dev/null; kill $writer 2>/dev/null; wait $writer 2>/dev/null
check "kill -9: old file, nothing beside" '[ "$(cat out/kept.txt)" = old ] && only "kept.txt "'

# Killed at any moment: the old file or the whole new one. While the result
# is written nothing stands beside the file; taking its place is a link and a
# rename right after it (no system call replaces a file with one that has no
# name), so a kill that falls between the two leaves the whole result beside
# it, which 20 random kills of a run of some milliseconds hardly ever hit.
head -c 4000000 /dev/urandom | tr -d '\0' >four.txt
"$Q" --from Text --to Base64 four.txt -o four.b64
bad=0 beside=0
for i in $(seq 20); do
  echo old >out/kept.txt
  "$Q" --from Text --to Base64 four.txt -o out/kept.txt &
  run=$!
  sleep "0.0$((i % 3))$((RANDOM % 10))"
  kill -9 $run 2>>kill.err; wait $run 2>>kill.err
  { [ "$(cat out/kept.txt)" = old ] || cmp -s out/kept.txt four.b64; } || bad=$((bad + 1))
  for f in out/.quenrick-*; do
    [ -e "$f" ] || continue
    cmp -s "$f" four.b64 && beside=$((beside + 1)) || bad=$((bad + 1))
    rm -f "$f"
  done
done
check "kill -9 at any moment: old or new file ($bad bad, $beside beside)" '[ $bad = 0 ] && [ $beside -le 1 ] && only "kept.txt "'
mkfifo slower
for i in 1 2 3 4 5; do
  echo old >out/kept.txt
  (head -c 1000000 four.txt; sleep 0.3; head -c 1000000 four.txt; sleep 2) >slower &
  writer=$!
  "$Q" --from Text --to Base64 slower -o out/kept.txt &
  run=$!
  sleep "0.$((RANDOM % 5))"
  kill -9 $run; wait $run 2>>kill.err; kill $writer 2>>kill.err; wait $writer 2>>kill.err
  [ "$(cat out/kept.txt)" = old ] && only "kept.txt " || bad=$((bad + 1))
done
check "kill -9 while writing: nothing beside ($bad bad)" '[ $bad = 0 ]'

# A link to nothing or a loop of links as OUTPUT: an error, the links kept.
ln -s nowhere out/dangling
ln -s loop-b out/loop-a && ln -s loop-a out/loop-b
"$Q" --from Cyr866 --to Koi8-r in.txt -o out/dangling 2>err.txt
rc=$?
check "dangling link as OUTPUT: exit 1" '[ $rc = 1 ] && grep -q "link to nothing" err.txt && [ "$(readlink out/dangling)" = nowhere ] && [ ! -e nowhere ]'
"$Q" --from Cyr866 --to Koi8-r in.txt -o out/loop-a 2>err.txt
rc=$?
check "loop of links as OUTPUT: exit 1" '[ $rc = 1 ] && grep -q "levels of symbolic links" err.txt && [ -L out/loop-a ]'
rm out/dangling out/loop-a out/loop-b

# A file with two names is rewritten where it is: both see the result.
echo old >out/kept.txt && ln out/kept.txt out/other-name.txt
"$Q" --from Cyr866 --to Koi8-r in.txt -o out/kept.txt
check "two names: both see the result" 'cmp -s out/other-name.txt expected.txt && [ "$(stat -c %h out/kept.txt)" = 2 ]'
rm out/other-name.txt

# Standard streams closed at the start are no files: writing to a closed
# standard output fails, and no input opened later takes its place.
cp in.txt twice.txt
"$Q" --from Text --to Base64 twice.txt twice.txt >&- 2>err.txt
rc=$?
check "closed standard output: exit 1, the input as it was" '[ $rc = 1 ] && grep -q "standard output: Bad file descriptor" err.txt && cmp -s twice.txt in.txt'
"$Q" --from Text --to Base64 -o out/kept.txt <&- 2>err.txt
rc=$?
check "closed standard input: exit 1" '[ $rc = 1 ] && grep -q "standard input" err.txt'

# A piece size far too large is held to a sensible one (where the program
# runs at all in 300 MB of address space: a sanitizer's does not).
if (ulimit -v 300000; "$Q" --version >big-piece.out 2>&1; rc=$?; exit $rc) 2>>kill.err; then
  (ulimit -v 300000; QUENRICK_PIECE_SIZE=$((1 << 30)) "$Q" --from Cyr866 --to Literary in.txt >big-piece.out 2>err.txt)
  rc=$?
  check "1 GiB pieces: a small conversion in small memory" '[ $rc = 0 ] && [ -s big-piece.out ]'
else
  echo "skipped: piece size in small memory (the program needs more address space)"
fi
echo old >out/kept.txt

# Input in short reads (a pipe fed in small bursts) is read to its end.
for i in $(seq 20); do head -c 5000 big.txt; done >burst.txt
(for i in $(seq 20); do head -c 5000 big.txt; sleep 0.01; done) | "$Q" --from Text --to Base64 >burst.b64
"$Q" --from Base64 --to Text burst.b64 -o burst.back
check "short reads: the whole input" 'cmp -s burst.back burst.txt'

# Bad input in a later piece: a file output is left as it was; to a stream,
# the message says that what came before was written.
{ head -c 2000000 /dev/urandom | tr -d '\0'; printf 'x\0y'; } >late-nul.txt
off=$(( $(stat -c %s late-nul.txt) - 2 ))
"$Q" --from Text --to Base64 late-nul.txt -o out/kept.txt 2>err.txt
rc=$?
check "late NUL, file: exit 2, offset, old file" '[ $rc = 2 ] && grep -q "offset $off;" err.txt && [ "$(cat out/kept.txt)" = old ] && only "kept.txt "'
"$Q" --from Text --to Base64 late-nul.txt 2>err.txt >stream.got
rc=$?
check "late NUL, stream: says what was written" '[ $rc = 2 ] && grep -q "has been written" err.txt'
{ head -c 2000000 /dev/zero | tr '\0' 'a'; printf '\xff'; } >late-bad.utf8
"$Q" --from UTF-8 --to Koi8-r late-bad.utf8 -o out/kept.txt 2>err.txt
rc=$?
check "late invalid UTF-8, file: exit 1, offset" '[ $rc = 1 ] && grep -q "byte offset 2000000" err.txt && [ "$(cat out/kept.txt)" = old ]'
mknod zero c 1 5 2>/dev/null || mkfifo zero
[ -p zero ] && (head -c 100000000 /dev/zero >zero &)
timeout 10 "$Q" --from Text --to Base64 zero >zero.got 2>err.txt
rc=$?
check "endless NULs refused at once" '[ $rc = 2 ] && grep -q "offset 0" err.txt'

echo "output: $((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
