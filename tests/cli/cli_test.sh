#!/usr/bin/env bash
# The command line as a user meets it: conversions, refusals, exit codes and
# messages, and files that are never left half written.
# Usage: cli_test.sh PATH-TO-QUENRICK
set -u
Q=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
failures=0
checks=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect_run NAME EXIT STDERR-PATTERN -- COMMAND... : runs the command and
# checks its exit code and that its standard error matches the pattern.
expect_run() {
  local name=$1 code=$2 pattern=$3; shift 4
  checks=$((checks + 1))
  "$@" >out.txt 2>err.txt
  local got=$?
  [ "$got" -eq "$code" ] || fail "$name: exit $got, expected $code ($(head -c 300 err.txt))"
  if [ -n "$pattern" ]; then
    grep -qE -- "$pattern" err.txt || fail "$name: stderr '$(head -c 300 err.txt)' lacks /$pattern/"
    [ "$(wc -l <err.txt)" -le 2 ] || fail "$name: more than one message line"
  fi
}

# expect_output NAME EXPECTED-HEX: the last command's standard output.
expect_output() {
  checks=$((checks + 1))
  local got; got=$(od -An -tx1 out.txt | tr -d ' \n')
  [ "$got" = "$2" ] || fail "$1: output $got, expected $2"
}

hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }

# Conversions, with UTF-8 standing for code page 866 at either end.
printf '\xf0\xd2\xc9\xd7\xc5\xd4' >koi8.txt
expect_run koi8-to-utf8 0 '' -- "$Q" --from Koi8-r --to UTF-8 koi8.txt
expect_output koi8-to-utf8 "$(hex 'Привет')"
expect_run utf8-to-literary 0 '' -- sh -c "printf 'Щука и Жук' | '$Q' --from utf-8 --to literary"
expect_output utf8-to-literary "$(hex 'SCHuka i ZHuk')"
expect_run translit-to-utf8 0 '' -- sh -c "printf 'pRIWET' | '$Q' --from Translit --to UTF-8 -"
expect_output translit-to-utf8 "$(hex 'Привет')"
expect_run utf8-to-cp866 0 '' -- sh -c "printf 'Ёж' | '$Q' --from UTF-8 --to cp866"
expect_output utf8-to-cp866 "f0a6"
expect_run cp866-to-utf8 0 '' -- sh -c "printf '\\360\\246' | '$Q' --from Cyr866 --to UTF-8"
expect_output cp866-to-utf8 "$(hex 'Ёж')"
# UTF-8 is read as it is, the same in every piece: no guess of the window's
# (Russian shown in a Western code page) runs here; what code page 866 lacks
# becomes a close character, counted.
expect_run western-view 0 'have no place' -- sh -c "printf 'Ïðèâåò' | '$Q' --from UTF-8 --to Cyr866"
expect_output western-view "493f6561616f"
# The repair undoes that reading.
expect_run western-view-repaired 0 '' -- sh -c "printf 'Ïðèâåò' | '$Q' --from Auto --to Cyr866"
expect_output western-view-repaired "8fe0a8a2a5e2"

# Encodings round trip through files, and OUTPUT may be INPUT.
printf 'Съешь же ещё этих мягких французских булок\r\n' >text.txt
cp text.txt orig.txt
expect_run b64-encode 0 '' -- "$Q" --from Text --to Base64 text.txt -o text.txt
expect_run b64-decode 0 '' -- "$Q" --from base64 --to text text.txt -o text.txt
cmp -s text.txt orig.txt || fail "Base64 round trip in place changed the file"
for form in UUencode Quoted; do
  expect_run "$form-round-trip" 0 '' -- sh -c "'$Q' --from Text --to $form orig.txt | '$Q' --from $form --to Text - -o back.txt"
  cmp -s back.txt orig.txt || fail "$form round trip changed the text"
done
printf 'x=10 =E0 a=41b end=\r\nnext=' >equals.txt
expect_run quoted-equals-round-trip 0 '' -- sh -c "'$Q' --from Text --to Quoted equals.txt | '$Q' --from Quoted --to Text - -o back.txt"
cmp -s back.txt equals.txt || fail "Quoted round trip changed a text with '='"
expect_run recode-matches-iconv 0 '' -- sh -c "iconv -f UTF-8 -t CP1251 orig.txt | '$Q' --from Win1251 --to Cyr866 >866.txt"
cmp -s 866.txt <(iconv -f UTF-8 -t CP866 orig.txt) || fail "Win1251 to Cyr866 differs from iconv"

# Refused pairs: exit 2, both forms named, nothing written.
for pair in "Base64 UUencode" "UTF-8 UTF-8" "UTF-8 Base64" "Cyr866 Cyr866" "Literary Volapyuk" "Text Auto"; do
  set -- $pair
  rm -f refused.txt
  expect_run "refuse-$1-$2" 2 "$1.*$2" -- "$Q" --from "$1" --to "$2" orig.txt -o refused.txt
  [ ! -e refused.txt ] || fail "refused $1 -> $2 wrote its output"
done
expect_run refuse-external 2 'External' -- "$Q" --from External --to Cyr866 orig.txt

# A NUL byte is refused with its offset; an existing output stays as it was.
printf 'a\0b' >nul.txt
echo keep >kept.txt
expect_run nul-refused 2 'NUL byte at offset 1' -- "$Q" --from Win1251 --to Koi8-r nul.txt -o kept.txt
[ "$(cat kept.txt)" = keep ] || fail "NUL refusal touched the output"

# A decoder whose text holds a NUL says so: exit 1 with the offset in the
# decoded text; a file OUTPUT stays as it was, a stream has what came before.
printf 'YWJjAGRlZg===\r\n' >nul.Base64                 # "abc", NUL, "def"
printf "'86)C\`&1E9@\`\`\r\n\`\r\n" >nul.UUencode
printf 'abc=00def' >nul.Quoted
for form in Base64 UUencode Quoted; do
  expect_run "decoded-nul-$form" 1 'decodes to a NUL byte at offset 3 of the text' -- "$Q" -f $form -t Text nul.$form -o kept.txt
  [ "$(cat kept.txt)" = keep ] || fail "decoded-nul-$form: the output was written"
  expect_run "decoded-nul-$form-stream" 1 'has been written' -- "$Q" -f $form -t Text nul.$form
  expect_output "decoded-nul-$form-stream" 616263
done

# USER.COD missing or short.
expect_run usercod-missing 1 'USER.COD' -- "$Q" --from User --to Cyr866 orig.txt -o kept.txt
head -c 10 /dev/zero >USER.COD
expect_run usercod-short 1 'USER.COD' -- "$Q" --from Cyr866 --to User orig.txt -o kept.txt
[ "$(cat kept.txt)" = keep ] || fail "USER.COD failure touched the output"
rm USER.COD

# UTF-8 errors and characters code page 866 lacks.
printf 'ok\xc3(' >bad.txt
expect_run invalid-utf8 1 'not valid UTF-8 at byte offset 2' -- "$Q" --from UTF-8 --to Koi8-r bad.txt
expect_run unmappable-count 0 '1 character .*no place' -- sh -c "printf 'a — б' | '$Q' --from UTF-8 --to Cyr866"
expect_output unmappable-count "61202d20a1"

# A failed write leaves neither half a file nor a temporary one.
mkdir locked && chmod 555 locked
if [ "$(id -u)" != 0 ]; then
  expect_run unwritable 1 'cannot' -- "$Q" --from Text --to Base64 orig.txt -o locked/out.txt
  [ -z "$(ls -A locked)" ] || fail "a failed write left files behind"
fi
expect_run missing-input 1 'cannot open nothing.txt' -- "$Q" --from Text --to Base64 nothing.txt

# Lossless UTF-8: every byte of each whole page that iconv reads comes through
# as iconv has it, both ways, typographic characters and box drawing included.
for page in "Win1251 WINDOWS-1251" "Koi8-r KOI8-R" "ISO-8859-5 ISO-8859-5" "Macintosh MAC-CYRILLIC"; do
  set -- $page
  : >page.bin
  for b in $(seq 32 255); do
    x=$(printf %02x "$b")
    printf "\\x$x" | iconv -f "$2" -t UTF-8 >/dev/null 2>&1 && printf "\\x$x" >>page.bin
  done
  iconv -f "$2" -t UTF-8 page.bin >page.utf8
  expect_run "lossless-from-$1" 0 '' -- "$Q" --from "$1" --to UTF-8 page.bin
  cmp -s out.txt page.utf8 || fail "$1 -> UTF-8 differs from iconv"
  expect_run "lossless-to-$1" 0 '' -- "$Q" --strict --from UTF-8 --to "$1" page.utf8
  cmp -s out.txt page.bin || fail "UTF-8 -> $1 does not give the page back"
done
expect_run typographic-1251 0 '' -- sh -c "printf '« » — “ ” № € і' | '$Q' --from UTF-8 --to Win1251"
expect_output typographic-1251 "$(printf '« » — “ ” № € і' | iconv -f UTF-8 -t CP1251 | od -An -tx1 | tr -d ' \n')"
# A character the page lacks: counted and replaced, or with --strict an error
# that leaves a file OUTPUT as it was.
expect_run lacking-counted 0 '1 character .*no place in KOI8-R' -- sh -c "printf 'a € b' | '$Q' --from UTF-8 --to Koi8-r"
expect_output lacking-counted "61203f2062"
echo keep >kept.txt
expect_run lacking-strict 1 'U\+20AC at byte offset 2 has no place in KOI8-R' -- \
  sh -c "printf 'a € b' | '$Q' --strict --from UTF-8 --to Koi8-r - -o kept.txt"
[ "$(cat kept.txt)" = keep ] || fail "--strict wrote the output"

# A User table whose entry for a byte is 0 cuts the text there: an error with
# the offset and the byte, a file OUTPUT left as it was.
python3 -c "t = bytearray(range(256)); t[0x61] = 0; open('USER.COD', 'wb').write(bytes(t))"
printf 'xyzabcdef' >cut.txt
expect_run user-cut 1 'cut at offset 3: USER.COD has 0 for its byte 0x61$' -- "$Q" --from User --to Cyr866 cut.txt -o kept.txt
[ "$(cat kept.txt)" = keep ] || fail "the User cut wrote the output"
expect_run user-cut-stream 1 'offset 3.*has been written' -- "$Q" --from User --to Cyr866 cut.txt
expect_output user-cut-stream "$(hex xyz)"
rm USER.COD

# Usage.
expect_run no-to 2 'from Text to UTF-8' -- "$Q" --from Text
expect_run unknown-form 2 "unknown form 'cp1252'" -- "$Q" --from cp1252 --to Cyr866
expect_run help 0 '' -- "$Q" --help
grep -q -- '-f, --from=FORM' out.txt || fail "help lacks the option table"
expect_run version 0 '' -- "$Q" --version
grep -qE '^quenrick [0-9]+\.[0-9]+\.[0-9]+$' out.txt || fail "version line"
grep -q '^License MIT' out.txt || fail "version lacks the licence line"
expect_run list 0 '' -- "$Q" --list
grep -qE '^  Text +UUencode Base64 Quoted$' out.txt || fail "list: Text pairs ($(grep '^  Text' out.txt))"
grep -qE '^  UTF-8 .*Win1251.*Literary' out.txt || fail "list: UTF-8 pairs"
! grep -q External out.txt || fail "list shows External, which has no pair"

# Spellings of one conversion: short and long options, '=', any order, '--'
# before a file, -o for OUTPUT. Each row must write orig.txt in Base64.
"$Q" --from Text --to Base64 orig.txt -o ref.b64 || fail "reference Base64"
cp orig.txt ./-dash.txt
while read -r name args; do
  rm -f got.b64
  # shellcheck disable=SC2086 # the row's words are the arguments
  expect_run "spelling-$name" 0 '' -- "$Q" $args
  [ -e got.b64 ] || mv out.txt got.b64
  cmp -s got.b64 ref.b64 || fail "spelling-$name: output differs"
done <<'ROWS'
short         -f Text -t Base64 orig.txt -o got.b64
short-joined  -fText -tBase64 orig.txt -ogot.b64
long-equals   --from=Text --to=Base64 orig.txt --output=got.b64
files-first   orig.txt -o got.b64 --to Base64 --from text
mixed         -t base64 orig.txt --from=TEXT -o got.b64
output-option -o got.b64 -f Text -t Base64 orig.txt
stdout-dash   -f Text -t Base64 orig.txt -o -
dash-file     -f Text -t Base64 -o got.b64 -- -dash.txt
prefix        --fr Text --t Base64 orig.txt --out got.b64
ROWS

# Every operand is an input, as with iconv: the files go one after another
# to standard output or to -o, and a file named second is never written.
# Each row: name, exit code, what standard output and then out.f hold (hex,
# "-" for nothing), the arguments. out.f holds "old" before every row and
# standard input "%"; 1.t is KOI8-R "Привет", 2.t Windows-1251 "мир", 3.t "!",
# 4.t Base64 of "!", 5.t UTF-8 "Привет".
printf '\xf0\xd2\xc9\xd7\xc5\xd4' >1.t
printf '\xec\xe8\xf0' >2.t
printf '!' >3.t
printf 'IQ==\r\n' >4.t
printf 'Привет' >5.t
cp 2.t 2.keep
cp 1.t ./-1.t
privet=d09fd180d0b8d0b2d0b5d182 mir=d0bcd0b8d180 old=6f6c64
while read -r name code stdout file args; do
  printf old >out.f
  expect_run "args-$name" "$code" '' -- sh -c "printf '%%' | '$Q' $args"
  [ "$stdout" = - ] && stdout=
  [ "$file" = - ] && file=
  expect_output "args-$name" "${stdout//P/$privet}"
  file=${file//P/$privet}
  [ "$(od -An -tx1 out.f | tr -d ' \n')" = "${file//M/$mir}" ] || fail "args-$name: out.f $(od -An -tx1 out.f)"
  cmp -s 2.t 2.keep || fail "args-$name: the second file was written"
done <<ROWS
two-inputs      0 P${mir}21  $old  1.t 2.t 3.t
glob-of-two     0 ${mir}${mir} $old  -f cp1251 -t utf-8 2.t 2.t
to-output       0 -          PM21  1.t 2.t 3.t -o out.f
output-is-input 0 -          P6f6c64 1.t out.f -o out.f
dash-between    0 P25$mir      $old  1.t - 2.t
dashes-end      0 P          $old  -- -1.t
defaults        0 P          $old  1.t
to-icao         0 507269766574 $old -t ICAO 5.t
to-base64       0 49513d3d0d0a $old -t Base64 3.t
from-base64     0 21         $old  -f Base64 4.t
missing-stream  1 P${mir}    $old  1.t nothing 2.t
missing-file    1 -          $old  1.t nothing 2.t -o out.f
repair-two      0 2121       $old  --repair 3.t 3.t
question-d      0 -          8fe0a8a2a5e2 ?D 1.t out.f
ROWS

# Refusals: exit 2 and one line that names the culprit.
while read -r name pattern args; do
  # shellcheck disable=SC2086
  expect_run "usage-$name" 2 "$pattern" -- "$Q" $args
done <<'ROWS'
from-no-value      option.'--from'.needs          -t Cyr866 --from
f-no-value         option.'-f'.needs              -t Cyr866 -f
to-no-value        option.'--to'.needs            --from Text --to
o-no-value         option.'-o'.needs              -f Text -t Base64 -o
unknown-long       option.'--fast'                --fast
unknown-short      unknown.option.'-x'            -x
ambiguous          ambiguous.option.'--ver'       --ver
value-not-taken    '--list'.takes.no.value        --list=yes
two-modes          combined                       --detect --repair
detect-with-from   not.go.with.--detect           --detect -f Text orig.txt
detect-in-place    no.--in-place                  --detect -i orig.txt
in-place-output    no.--output                    -i -o a.txt orig.txt
in-place-nothing   needs.the.files                -i -t Koi8-r
in-place-stdin     standard.input                 -i orig.txt -
dry-run-alone      --dry-run.goes.with            -n orig.txt
backup-alone       --backup.goes.with             --backup orig.txt
backup-empty       backup.suffix                  -i --backup= orig.txt
backup-slash       backup.suffix                  -i --backup=/x orig.txt
clipboard-files    takes.no.files                 --clipboard orig.txt
clipboard-output   takes.no.files                 --clipboard -o a.txt
clipboard-detect   --detect.does.not.go           --clipboard --detect
clipboard-half     both.--from                    --clipboard -f Koi8-r
clipboard-pair     no.conversion.from             --clipboard -f Base64 -t Literary
undo-conversion    --undo.puts.back               --clipboard --undo --repair
undo-selection     --undo.puts.back               --selection --undo
notify-alone       --notify.goes.with             --notify -f Text -t Base64 orig.txt
ROWS

# --clipboard checks its usage before it looks for a desktop, and without one
# it says so in one line, exit 1.
expect_run clipboard-no-display 1 'no display' -- env -u DISPLAY -u WAYLAND_DISPLAY "$Q" --clipboard
expect_run clipboard-headless 1 'headless display driver reaches no desktop clipboard' -- \
  env QUENRICK_DRIVER=headless "$Q" --clipboard

# Modes and the informational options wherever they stand.
expect_run detect-verbose-first 0 '' -- "$Q" --verbose --detect orig.txt
head -n 1 out.txt >verbose-first.txt
grep -q 'letters' out.txt || fail "--verbose before --detect lost its scores"
expect_run detect-verbose-after 0 '' -- "$Q" orig.txt --detect -v
head -n 1 out.txt | cmp -s - verbose-first.txt || fail "--detect after its file differs"
expect_run help-anywhere 0 '' -- "$Q" -f Text --help orig.txt
grep -q '^Usage:' out.txt || fail "help among other options"
expect_run short-version 0 '' -- "$Q" -V
expect_run short-list 0 '' -- "$Q" -l
grep -q '^Pairs' out.txt || fail "-l lists the pairs"

# ?D as the first argument, as the worker's call and the External page write it.
iconv -f UTF-8 -t KOI8-R orig.txt >koi8-orig.txt 2>/dev/null
expect_run detect-file 0 '' -- "$Q" '?D' koi8-orig.txt detected.txt
cmp -s detected.txt <(iconv -f UTF-8 -t CP866 orig.txt) || fail "?D did not recode KOI8-R into CP866"

# Standard output on a full device: the write error is an exit 1, not a 0.
if mknod full c 1 7 2>/dev/null; then
  for opt in --help --version --list; do
    expect_run "full-device$opt" 1 'cannot write' -- sh -c "'$Q' $opt >full"
  done
  expect_run full-device-detect 1 'cannot write' -- sh -c "'$Q' --detect orig.txt >full"
fi

# The hidden keeper argument without a display: one line, exit 1, no abort.
if [ -e "$(dirname "$Q")/libquenrick-qt.so" ]; then
  expect_run keeper-no-display 1 'display' -- env -u DISPLAY -u QT_QPA_PLATFORM "$Q" --serve-clipboard </dev/null
fi

echo "cli: $((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
