#!/usr/bin/env bash
# quenrick --repair as a user meets it: what it says, its exit codes, and
# the file rules every conversion follows.
# Usage: repair_cli_test.sh PATH-TO-QUENRICK
set -u
Q=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# check NAME EXIT EXPECTED-STDOUT STDERR-PATTERN -- COMMAND...
check() {
  local name=$1 code=$2 want=$3 pattern=$4; shift 5
  "$@" >out.txt 2>err.txt
  local got=$?
  [ "$got" -eq "$code" ] || fail "$name: exit $got, expected $code ($(head -c 300 err.txt))"
  [ "$(cat out.txt)" = "$want" ] || fail "$name: output '$(head -c 300 out.txt)', expected '$want'"
  [ -z "$pattern" ] || grep -qE -- "$pattern" err.txt || fail "$name: stderr '$(head -c 300 err.txt)' lacks /$pattern/"
}

printf 'РџСЂРёРІРµС‚, РјРёСЂ\n' >once.txt
# "Р СџРЎР‚Р С‘..." with the C1 characters that undefined bytes read as
printf '\xd0\xa0\xc2\xa0\xd0\xa1\xd1\x9f\xd0\xa0\xd0\x8e\xd0\xa0\xe2\x80\x9a\xd0\xa0\xc2\xa0\xd0\xa1\xe2\x80\x98\xd0\xa0\xc2\xa0\xd0\xa0\xe2\x80\xa0\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb5\xd0\xa0\xd0\x8e\xd0\xb2\xd0\x82\xd1\x99, \xd0\xa0\xc2\xa0\xd0\xa1\xc2\x98\xd0\xa0\xc2\xa0\xd0\xa1\xe2\x80\x98\xd0\xa0\xd0\x8e\xd0\xa0\xe2\x80\x9a\n' >twice.txt
printf 'Привет, мир — «тест» №5\n' >correct.txt

check stdin-verbose 0 'Привет, мир' '^quenrick: UTF-8 read as Windows-1251$' -- sh -c "\"$Q\" --repair --verbose <once.txt"
check twice 0 'Привет, мир' 'UTF-8 read as Windows-1251, twice' -- "$Q" --repair --verbose twice.txt
check dash 0 'Привет, мир' '' -- "$Q" --repair - -o - <once.txt
check correct 0 'Привет, мир — «тест» №5' 'nothing to repair' -- "$Q" --repair -v correct.txt
cmp -s out.txt correct.txt || fail "correct: not byte for byte"
grep -q "$(printf '^\trepair\tUTF-8 read as Windows-1251, twice$')" <("$Q" --detect --verbose twice.txt) ||
  fail "--detect --verbose does not name the chain"

# OUTPUT may be INPUT; a failure leaves the output as it was.
cp once.txt same.txt
check in-place 0 '' '' -- "$Q" --repair same.txt -o same.txt
[ "$(cat same.txt)" = 'Привет, мир' ] || fail "in-place: $(cat same.txt)"
printf 'keep' >kept.txt
printf 'РџСЂ\xff\n' >invalid.txt
check invalid 1 '' 'invalid.txt is not valid UTF-8 at byte offset 8$' -- "$Q" --repair invalid.txt -o kept.txt
[ "$(cat kept.txt)" = keep ] || fail "invalid: the output was written"
printf 'a\0b' >nul.txt
check nul 2 '' 'NUL byte at offset 1' -- "$Q" --repair nul.txt -o kept.txt
[ "$(cat kept.txt)" = keep ] || fail "nul: the output was written"
check unknown-option 2 '' "unknown or ambiguous option '--frob'" -- "$Q" --repair --frob
check two-files 0 'Привет, мир
Привет, мир' '' -- "$Q" --repair once.txt once.txt

# ?D and --from Auto unwrap the UTF-8 layers too.
check auto-to-utf8 0 'Привет, мир' '' -- "$Q" --from Auto --to UTF-8 twice.txt
check question-d 0 '' '' -- "$Q" ?D twice.txt cp866.txt
[ "$(od -An -tx1 cp866.txt | tr -d ' \n')" = 8fe0a8a2a5e22c20aca8e00a ] || fail "?D: $(od -An -tx1 cp866.txt)"

# CP866 text of two pages confused ("оПХБЕР, ЛХП": Windows-1251 read as
# KOI8-R), short and long, comes out whole.
printf '\xae\x8f\x95\x81\x85\x90, \x8b\x95\x8f\n' >pages.866
check pages-auto 0 'Привет, мир' '' -- "$Q" --from Auto --to UTF-8 pages.866
check pages-question-d 0 '' '' -- "$Q" ?D pages.866 pages.out
[ "$(od -An -tx1 pages.out | tr -d ' \n')" = 8fe0a8a2a5e22c20aca8e00a ] || fail "?D pages: $(od -An -tx1 pages.out)"

# Beyond code pages: the wrong keyboard layout, lost bytes, garbled
# punctuation; said with -v; a second run changes nothing.
check layout-us 0 'Привет, как дела?' '^quenrick: typed in the English layout$' -- sh -c "printf 'Ghbdtn? rfr ltkf&\n' | \"$Q\" --repair -v"
check layout-ru 0 'Hello, world!' '^quenrick: typed in the Russian layout$' -- sh -c "printf 'Руддщб цщкдв!\n' | \"$Q\" --repair -v"
check layout-run 0 'Я сказал привет' '' -- sh -c "printf 'Я сказал ghbdtn\n' | \"$Q\" --repair"
# Auto to UTF-8 repairs the same, an ASCII text too; Auto to a code page
# undoes code-page readings only.
check layout-auto 0 'Привет, как дела?' '' -- sh -c "printf 'Ghbdtn? rfr ltkf&\n' | \"$Q\" -"
check layout-auto-866 0 'Ghbdtn? rfr ltkf&' '' -- sh -c "printf 'Ghbdtn? rfr ltkf&\n' | \"$Q\" -t Cyr866 -"
check lost 0 'Русский' '^quenrick: bytes lost in a reading as Windows-1252: rebuilt$' -- sh -c "printf 'Ð ÑƒÑ\357\277\275Ñ\357\277\275ÐºÐ¸Ð¹\n' | \"$Q\" --repair -v"
check punctuation 0 'Tip 2 – Broadcast' "^quenrick: punctuation's UTF-8 read in an 8-bit page: put back$" -- sh -c "printf 'Tip 2 вЂ“ Broadcast\n' | \"$Q\" --repair -v"
printf 'ls -la /etc/passwd\nPrivet, kak dela\nhttps://host.example/a_b\n' >code.txt
check code 0 "$(cat code.txt)" 'nothing to repair' -- "$Q" --repair -v code.txt
printf 'Ghbdtn? rfr ltkf&\nTip 2 вЂ“ Broadcast\n' | "$Q" --repair >once-beyond.txt
check beyond-twice 0 "$(cat once-beyond.txt)" 'nothing to repair' -- "$Q" --repair -v once-beyond.txt

# Input past a mebibyte: correct text streams through byte for byte, also
# from a pipe; a broken line far in, or invalid UTF-8 at the very end, is
# still found.
yes 'Съешь же ещё этих мягких французских булок, да выпей чаю — «№5».' | head -n 30000 >big.txt
check big-correct 0 '' 'nothing to repair' -- "$Q" --repair -v big.txt -o big.out
cmp -s big.out big.txt || fail "big-correct: not byte for byte"
sh -c "\"$Q\" --repair <big.txt >big-pipe.out" || fail "big-pipe: exit $?"
cmp -s big-pipe.out big.txt || fail "big-pipe: not byte for byte"
{ cat big.txt; cat once.txt; } >big-mixed.txt
check big-mixed 0 '' 'in some lines' -- "$Q" --repair -v big-mixed.txt -o big.out
[ "$(tail -n 1 big.out)" = 'Привет, мир' ] || fail "big-mixed: $(tail -n 1 big.out)"
{ cat big.txt; printf 'Rfr ltkf&\n'; cat big.txt; } >big-layout.txt
check big-layout 0 '' 'typed in the English layout' -- "$Q" --repair -v big-layout.txt -o big.out
[ "$(sed -n 30001p big.out)" = 'Как дела?' ] || fail "big-layout: $(sed -n 30001p big.out)"
{ cat big.txt; printf '\xff'; } >big-invalid.txt
check big-invalid 1 '' 'not valid UTF-8 at byte offset' -- "$Q" --repair big-invalid.txt -o kept.txt
[ "$(cat kept.txt)" = keep ] || fail "big-invalid: the output was written"

[ "$failures" -eq 0 ] && echo "repair command line: all passed"
exit "$failures"
