#!/usr/bin/env bash
# -i over a folder as a user keeps one: each file converted where it is and
# only where that changes it, files already in the target, empty ones and
# ones that are no text left byte for byte with their times, a file with
# several names rewritten for all of them, a replaced file keeping its owner,
# mode, access list and attributes, refusals where the shell refuses, a dry
# run that changes nothing, backups; and the progress line on a terminal.
# Usage: inplace_test.sh PATH-TO-QUENRICK
set -u
export LC_ALL=C
Q=$1
WORK=$(mktemp -d)
trap 'kill $(jobs -p) 2>>"$WORK/probe.txt"; rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
failures=0
checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { checks=$((checks + 1)); eval "$2" || fail "$1"; }
# A file's bytes, inode, change and modification times, mode, owner, names.
state() { for f in "$@"; do printf '%s %s %s\n' "$f" "$(stat -c '%i %Y %Z %a %u:%g %h' "$f")" "$(od -An -tx1 "$f" | tr -d ' \n')"; done; }

# Typographic signs Windows-1251 has and KOI8-R has not, and plain text.
printf '%s\n' 'Съешь же ещё этих мягких французских булок, да выпей чаю — «№ 5».' >expected.txt
printf '%s\n' 'Съешь же ещё этих мягких французских булок, да выпей чаю.' >plain.txt
mkdir f
cp expected.txt f/utf8.txt
iconv -f UTF-8 -t CP1251 f/utf8.txt >f/cp1251.txt
iconv -f UTF-8 -t KOI8-R plain.txt >f/koi8.txt
iconv -f UTF-8 -t CP1251 f/utf8.txt >f/h1.txt
ln f/h1.txt f/h2.txt
iconv -f UTF-8 -t CP1251 f/utf8.txt >f/target.txt
ln -s target.txt f/link.txt
iconv -f UTF-8 -t KOI8-R plain.txt >f/readonly.txt
chmod 444 f/readonly.txt
printf 'plain ASCII\n' >f/ascii.txt
printf 'MZ\0\0\1binary' >f/nul.bin
head -c 3000 /dev/urandom | tr -d '\0' >f/junk.bin
printf 'Gr\xfc\xdfe aus M\xfcnchen, caf\xe9\n' >f/western.txt
: >f/empty.txt
mkdir f/sub
iconv -f UTF-8 -t CP1251 f/utf8.txt >f/attrs.txt
have_acl=no
setfacl -m u:4321:rw f/attrs.txt 2>>probe.txt && setfattr -n user.kept -v yes f/attrs.txt 2>>probe.txt && have_acl=yes
[ $have_acl = no ] && echo "skipped: access lists and attributes (no setfacl or setfattr: tools/deps.sh test)"
as_root=no
if [ "$(id -u)" = 0 ]; then
  as_root=yes
  iconv -f UTF-8 -t CP1251 f/utf8.txt >f/theirs.txt
  chown 1234:2345 f/theirs.txt && chmod 4750 f/theirs.txt
fi
touch -d '2001-02-03 04:05:06' f/*
left="f/utf8.txt f/ascii.txt f/nul.bin f/junk.bin f/western.txt f/empty.txt"
all=$(ls -d f/* | grep -v '^f/sub$')

# A dry run names what would change and changes nothing.
state $all >before.txt
"$Q" -n -i f/* >dry.out 2>dry.err
rc=$?
state $all >after.txt
check "dry run: exit 0, nothing changed" '[ $rc = 0 ] && cmp -s before.txt after.txt'
check "dry run: the files to change" '[ "$(cut -f2 dry.out | tr "\n" " ")" = "$(cd f && ls attrs.txt cp1251.txt h1.txt koi8.txt link.txt readonly.txt $([ $as_root = yes ] && echo theirs.txt) | sed "s|^|f/|" | tr "\n" " ")" ]'
check "dry run: what they are in" 'grep -qx "Koi8-r	f/koi8.txt" dry.out && grep -qx "Win1251	f/link.txt" dry.out'
check "dry run: a summary" 'tail -n 1 dry.err | grep -q "^quenrick: .* to convert, 2 already UTF-8, 1 left: Western text, 1 empty, 2 skipped: not text, 1 skipped: not regular files, 2 skipped: named twice$"'

# The run: each file once, the others as they were.
state $left >left-before.txt
"$Q" -i f/* 2>run.err
rc=$?
check "run: exit 0" '[ $rc = 0 ]'
check "run: summary" 'tail -n 1 run.err | grep -q "^quenrick: [67] converted, 2 already UTF-8, 1 left: Western text, 1 empty, 2 skipped: not text, 1 skipped: not regular files, 2 skipped: named twice$"'
check "run: each skip said" 'grep -q "skipped f/sub: a directory" run.err && grep -q "nul.bin holds a NUL byte" run.err &&
  grep -q "skipped f/h2.txt: the same file as f/h1.txt" run.err && grep -q "skipped f/target.txt: the same file as f/link.txt" run.err'
check "left files: same bytes, same times" 'state $left | cmp -s - left-before.txt'
for f in cp1251 h1 h2 target attrs; do
  check "$f converted" 'cmp -s f/$f.txt expected.txt'
done
check "KOI8-R converted" 'cmp -s f/koi8.txt plain.txt && cmp -s f/readonly.txt plain.txt'
check "link: still a link to its converted target" '[ -L f/link.txt ] && [ "$(readlink f/link.txt)" = target.txt ]'
check "hard link: one file for both names" '[ "$(stat -c %i f/h1.txt)" = "$(stat -c %i f/h2.txt)" ] && [ "$(stat -c %h f/h1.txt)" = 2 ]'
check "mode kept" '[ "$(stat -c %a f/readonly.txt)" = 444 ]'
if [ $as_root = yes ]; then
  check "another user's file: owner, group and set-user-id kept" 'cmp -s f/theirs.txt expected.txt && [ "$(stat -c "%u:%g %a" f/theirs.txt)" = "1234:2345 4750" ]'
fi
if [ $have_acl = yes ]; then
  check "access list and attribute kept" 'getfacl -cp f/attrs.txt 2>>probe.txt | grep -qx "user:4321:rw-" && [ "$(getfattr --only-values -n user.kept f/attrs.txt 2>>probe.txt)" = yes ]'
fi
check "nothing left beside the files" '[ -z "$(ls -A f | grep quenrick)" ]'

# A second run finds nothing to do.
state $all >before.txt
"$Q" -i f/* 2>again.err
check "second run: nothing changes" 'state $all | cmp -s - before.txt && ! grep -q "[0-9] converted" again.err'

# A named source leaves files already in the target: UTF-8 is not made UTF-8 twice.
mkdir g
cp expected.txt g/u.txt
iconv -f UTF-8 -t CP1251 g/u.txt >g/w.txt
state g/u.txt >before.txt
"$Q" -f cp1251 -t utf-8 -i g/u.txt g/w.txt 2>named.err
rc=$?
check "named source: the UTF-8 file left, the other converted" '[ $rc = 0 ] && state g/u.txt | cmp -s - before.txt && cmp -s g/w.txt expected.txt &&
  grep -q "1 converted, 1 already UTF-8" named.err'
iconv -f UTF-8 -t KOI8-R plain.txt >g/k.txt
"$Q" -f utf-8 -t koi8-r -i g/k.txt 2>named.err
check "named UTF-8 source: a file in the target page left" 'grep -q "1 already Koi8-r" named.err && cmp -s g/k.txt <(iconv -f UTF-8 -t KOI8-R plain.txt)'

# --backup keeps the old bytes beside the file, also for a file with two names.
mkdir b
iconv -f UTF-8 -t CP1251 expected.txt >b/one.txt
cp b/one.txt old.txt
cp b/one.txt b/two.txt && ln b/two.txt b/two-too.txt
"$Q" -i --backup b/one.txt b/two.txt 2>backup.err
check "backup: old bytes under ~, new in place" 'cmp -s b/one.txt~ old.txt && cmp -s b/one.txt expected.txt'
check "backup of a file with two names: a copy" 'cmp -s b/two.txt~ old.txt && cmp -s b/two-too.txt expected.txt && [ "$(stat -c %h b/two.txt~)" = 1 ]'
cp old.txt b/three.txt
"$Q" -i --backup=.orig b/three.txt b/one.txt 2>backup.err
check "backup with a suffix, only for what changed" 'cmp -s b/three.txt.orig old.txt && [ ! -e b/one.txt.orig ]'

# --repair in place.
mkdir r
printf 'РџСЂРёРІРµС‚, РјРёСЂ\n' >r/broken.txt
printf 'Привет, мир\n' >r/fine.txt
state r/fine.txt >before.txt
"$Q" --repair -i r/broken.txt r/fine.txt 2>repair.err
check "repair in place" '[ "$(cat r/broken.txt)" = "Привет, мир" ] && state r/fine.txt | cmp -s - before.txt &&
  grep -q "1 repaired, 1 with nothing to repair" repair.err'

# A user's refusals are the shell's: another's file in the user's folder, the
# user's own read-only file. The others are still done; the exit status says 1.
user=65534
if [ $as_root = yes ] && command -v setpriv >>probe.txt &&
   chmod 755 . && setpriv --reuid=$user --regid=$user --clear-groups "$Q" --version >probe.txt 2>&1; then
  as_user() { setpriv --reuid=$user --regid=$user --clear-groups "$@"; }
  mkdir u && chown $user:$user u
  for f in roots mine-readonly mine other; do iconv -f UTF-8 -t CP1251 expected.txt >u/$f.txt; done
  chown $user:$user u/mine-readonly.txt u/mine.txt && chmod 444 u/mine-readonly.txt
  chown 1234:1234 u/other.txt && chmod 4666 u/other.txt
  state u/roots.txt u/mine-readonly.txt >before.txt
  as_user "$Q" -i u/roots.txt u/mine-readonly.txt u/mine.txt u/other.txt 2>user.err
  rc=$?
  check "user: exit 1, the refused files as they were" '[ $rc = 1 ] && state u/roots.txt u/mine-readonly.txt | cmp -s - before.txt'
  check "user: refused as the shell refuses" '[ "$(grep -c "Permission denied" user.err)" = 2 ] && grep -q "2 converted, 2 failed" user.err'
  check "user: another's writable file becomes the user's, without set-user-id" 'cmp -s u/other.txt expected.txt && [ "$(stat -c "%u %a" u/other.txt)" = "$user 666" ]'
else
  echo "skipped: refusals to a user (not root, or no setpriv)"
fi

# Files given that are no files, or missing: said, and the others done.
iconv -f UTF-8 -t CP1251 expected.txt >g/w2.txt
mkfifo g/fifo
"$Q" -i g/missing.txt g/fifo g/w2.txt 2>odd.err
rc=$?
check "missing and FIFO: exit 1, the rest done" '[ $rc = 1 ] && cmp -s g/w2.txt expected.txt && [ -p g/fifo ] && grep -q "skipped g/fifo: not a regular file" odd.err'

# Progress: on a terminal (a pseudo-terminal of script's) for work of more
# than a second, then cleared; never when standard error is a file.
if command -v script >>probe.txt; then
  head -c 2000000 /dev/urandom | tr -d '\0' >p.bin
  mkfifo slow
  (head -c 1000000 p.bin; sleep 1.5; cat p.bin) >slow &
  script -qec "'$Q' -f Text -t Base64 p.bin slow -o p.b64" typescript.txt >script.out 2>&1
  clear=$(printf '\r\033[K')
  check "progress on a terminal: files, bytes and speed, then cleared" \
    'grep -qa "2 files, [0-9.]* MB, [0-9.]* MB/s" typescript.txt && grep -qaF "$clear" typescript.txt'
  (head -c 1000000 p.bin; sleep 1.5; cat p.bin) >slow &
  script -qec "'$Q' -f Text -t Base64 p.bin slow -o p.b64 2>progress.err" typescript.txt >script.out 2>&1
  check "no progress into a file" '[ ! -s progress.err ]'
  (head -c 1000000 p.bin; sleep 1.5; cat p.bin) >slow &
  script -qec "'$Q' --no-progress -f Text -t Base64 p.bin slow -o p.b64" typescript.txt >script.out 2>&1
  check "--no-progress" '! grep -qa "MB/s" typescript.txt'
  (head -c 1000000 p.bin; sleep 1.5; cat p.bin) >slow &
  "$Q" --progress -f Text -t Base64 p.bin slow -o p.b64 2>progress.err
  check "--progress into a file: a line a second" 'grep -q "^quenrick: 1 of 2 files, [0-9.]* MB, [0-9.]* MB/s$" progress.err'
else
  echo "skipped: progress (no script)"
fi

echo "in place: $((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
