#!/usr/bin/env bash
# The command line on the X clipboard (Xvfb, xclip): --clipboard with the
# repair and other conversions, each giving what the same conversion gives on
# a file; --selection; --undo; what it leaves alone (nothing to repair, no
# text, an image, files, an owner that does not answer); one keeper after two
# runs, serving after the command ended; --notify on a private session bus.
# Usage: clipboard_test.sh QUENRICK BIN_DIR
set -uo pipefail
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
bin=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xclip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/deps.sh test installs it)"; exit 77; }
done
[ -x "$bin/owner_image" ] || { echo "SKIP: the clipboard owners are not built (libx11-dev)"; exit 77; }

. "$here/x_session.sh"
keepers() { pgrep -f -- "$exe --clipboard-helper" | wc -l; }
# The count once it is N, or after 2 s: a helper with nothing to keep is on its way out.
keepers_settle() { for _ in $(seq 20); do [ "$(keepers)" -eq "$1" ] && break; sleep 0.1; done; keepers; }
# Runs the command; its exit code and standard error in $code and $err.
run() { err=$("$exe" "$@" 2>&1 >/dev/null </dev/null); code=$?; }
one_line() { [ -n "$err" ] && [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] && echo 1 || echo 0; }
getp() { timeout 5 xclip -selection primary -o 2>/dev/null; }

echo "== each conversion gives the clipboard what it gives a file"
# ARGS|TEXT|EXPECTED (empty: the file command's own output)
while IFS='|' read -r args text want; do
  put "$text"
  # shellcheck disable=SC2086
  [ -n "$want" ] || want=$(printf '%s' "$text" | "$exe" ${args:---repair})
  # shellcheck disable=SC2086
  run --clipboard $args
  check "--clipboard $args: exit" 0 "$code"
  check "--clipboard $args: the result, served after the command ended" "$want" "$(get)"
done <<'EOF'
|РџСЂРёРІРµС‚, РјРёСЂ|Привет, мир
--repair|ÐŸÑ€Ð¸Ð²ÐµÑ‚ Ð¼Ð¸Ñ€|
-f UTF-8 -t Literary|Щука и ёж|
-f Auto -t UTF-8|Ïðèâåò, ìèð|
-f Text -t Base64|Привет|
-f UTF-8 -t Win1251|Привет|╧ЁштхЄ
EOF
check "one keeper after all those runs" 1 "$(keepers_settle 1)"

echo "== --undo puts back exactly what the last run replaced, once"
put 'РџСЂРёРІРµС‚, РјРёСЂ'
"$exe" --clipboard
run --clipboard --undo
check "undo: exit" 0 "$code"
check "undo: the text before" 'РџСЂРёРІРµС‚, РјРёСЂ' "$(get)"
run --clipboard --undo
check "a second undo: exit" 1 "$code"
check "a second undo: one line" 1 "$(one_line)"
"$exe" --clipboard
put 'другой'
run --clipboard --undo
check "undo once another program took the clipboard: exit" 1 "$code"
check "and the clipboard is that program's" 'другой' "$(get)"
check "no keeper once another program took the clipboard" 0 "$(keepers_settle 0)"

echo "== two runs in a row leave one keeper; the second undoes to the first's result"
put 'РџСЂРёРІРµС‚, РјРёСЂ'
"$exe" --clipboard
"$exe" --clipboard -f UTF-8 -t Literary
check "the second run's result" "$(printf 'Привет, мир' | "$exe" -f UTF-8 -t Literary)" "$(get)"
sleep 0.3
check "one keeper" 1 "$(keepers_settle 1)"
"$exe" --clipboard --undo || ls -li "$XDG_RUNTIME_DIR"/quenrick-0 >&2
check "undo gives the first run's result" 'Привет, мир' "$(get)"
check "still one keeper" 1 "$(keepers_settle 1)"

echo "== --selection: the selected text, the result on the clipboard"
printf '%s' 'Ñëîâî' | xclip -selection primary -i 2>/dev/null
put 'старое'
run --selection -f Auto -t UTF-8
check "--selection: exit" 0 "$code"
check "--selection: the result" 'Слово' "$(get)"
check "--selection: the selection stays" 'Ñëîâî' "$(getp)"
"$exe" --clipboard --undo
check "undo after --selection: the clipboard before" 'старое' "$(get)"

echo "== what is left alone"
put 'Привет, мир: всё верно'
before=$(keepers_settle 0)
run --clipboard -v
check "nothing to repair: exit" 0 "$code"
check "nothing to repair: -v says so" "quenrick: nothing to repair: the clipboard is left as it is" "$err"
check "nothing to repair: no new keeper" "$before" "$(keepers_settle "$before")"
check "nothing to repair: the text" 'Привет, мир: всё верно' "$(get)"
printf '\x89PNG\r\n\x1a\nnot really' >picture.png
own owner_image picture.png
run --clipboard
check "an image: exit" 1 "$code"
check "an image: one line" 1 "$(one_line)"
check "the image stays" "$(md5 <picture.png)" "$(timeout 5 xclip -selection clipboard -t image/png -o | md5)"
printf 'file:///home/ann/%s\n' 'Ð¾Ñ‚Ñ‡Ñ‘Ñ‚.txt' >files.txt
own owner_bytes files.txt text/uri-list
run --clipboard
check "files offered with their names as text: exit" 1 "$code"
check "the files stay" "$(md5 <files.txt)" "$(timeout 5 xclip -selection clipboard -t text/uri-list -o | md5)"
own owner_silent
t0=$(date +%s%N)
run --clipboard
ms=$((($(date +%s%N) - t0) / 1000000))
check "an owner that does not answer: exit" 1 "$code"
check "an owner that does not answer: one line" 1 "$(one_line)"
check "given up after the 4 s bound, not long after" 1 "$([ "$ms" -ge 3900 ] && [ "$ms" -lt 7000 ] && echo 1)"
kill "$owner_pid" 2>/dev/null
wait "$owner_pid" 2>/dev/null
run --clipboard
check "no owner at all: exit" 1 "$code"
check "no owner at all: one line" 1 "$(one_line)"
put ''
run --clipboard
check "an empty text: exit" 1 "$code"
run --clipboard -f Koi8-r -t Nosuch
check "an unknown form: exit" 2 "$code"
err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --clipboard 2>&1 >/dev/null)
code=$?
check "no display: exit" 1 "$code"
check "no display: one line" 1 "$(one_line)"

if command -v dbus-daemon >/dev/null && /usr/bin/python3 -c 'import gi' 2>/dev/null; then
  echo "== --notify says what was done on the desktop"
  dbus-daemon --session --nofork --print-address=3 3>bus.address >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -s bus.address ] && break; sleep 0.1; done
  export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 bus.address)
  "$here/tools/notify_sink.py" >notified.txt 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do grep -q '^ready$' notified.txt && break; sleep 0.1; done
  put 'РџСЂРёРІРµС‚, РјРёСЂ'
  "$exe" --clipboard --repair --notify
  "$exe" --clipboard --notify
  "$exe" --clipboard --undo --notify
  own owner_image picture.png
  "$exe" --clipboard --notify
  sleep 0.3
  check "the notifications" "Quenrick|UTF-8 read as Windows-1251: repaired
Quenrick|nothing to repair: the clipboard is left as it is
Quenrick|the text the last run replaced is back on the clipboard
Quenrick|the clipboard holds no text (nothing, an image or files): the clipboard is left as it is" \
    "$(grep -v '^ready$' notified.txt)"
  kill "$owner_pid" 2>/dev/null
  unset DBUS_SESSION_BUS_ADDRESS
  put 'РџСЂРёРІРµС‚, РјРёСЂ'
  run --clipboard --notify
  check "no session bus: the clipboard still gets the result" 0 "$code"
  check "and standard error says why there was no notification" 1 "$(grep -c 'no desktop notification' <<<"$err")"
else
  echo "SKIP: --notify needs dbus-daemon and python3-gi"
fi

put 'конец'
[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
