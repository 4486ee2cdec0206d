#!/usr/bin/env bash
# The window against clipboard owners that misbehave as real programs do:
# silent, slow, image-only, invalid UTF-8, flooding, huge. A freeze meter
# pings the dialog meanwhile; no gap may reach 1 s.
# Usage: clipboard_owners_test.sh QUENRICK BIN_DIR [big]
#   BIN_DIR holds the owners and the meter; "big" runs the 135 MB text instead.
set -uo pipefail
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
bin=$(cd "$2" && pwd)
big=${3:-}
for tool in Xvfb xclip xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/deps.sh test installs it)"; exit 77; }
done
for tool in owner_silent owner_slow owner_image owner_bytes owner_flood freeze_meter; do
  [ -x "$bin/$tool" ] || { echo "SKIP: $tool was not built (needs the Xlib headers)"; exit 77; }
done

. "$(dirname "$0")/x_session.sh"
below() {  # NAME LIMIT ACTUAL
  if [ -n "$3" ] && [ "$3" -lt "$2" ]; then
    echo "ok: $1 ($3 < $2)"
  else
    echo "FAIL: $1: [$3], not below $2"
    failures=$((failures + 1))
  fi
}
click() {  # CONTROL_ID: clicked where the map puts it, without waiting after
  read -r _ _ x y w h _ <<<"$(find_in_map "^$1 ")"
  [ -n "${h:-}" ] || { echo "FAIL: no control $1 on the screen"; failures=$((failures + 1)); return; }
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}
preview() { find_in_map "^[0-9]+ #5 .* $1\$" "${2:-30}" >/dev/null && echo shown; }
dialog=""
start() {
  rm -f "$QUENRICK_QT_MAP"
  "$exe" >>quenrick.log 2>&1 &
  pid=$!
  pids+=("$pid")
  dialog=""
  for _ in $(seq 100); do
    dialog=$(xdotool search --onlyvisible --name '^Quenrick' 2>/dev/null | head -n 1)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || { echo "FAIL: the dialog did not appear"; cat quenrick.log; exit 1; }
}
meter_on() {  # SECONDS: the freeze meter on the dialog, in the background
  "$bin/freeze_meter" "$dialog" "$1" >gap.txt 2>/dev/null &
  meter=$!
}
# The meter's reading, once it is done (not in a subshell: it waits for its child).
gap_below() {  # NAME [BOUND-MS, default 1000]
  wait "$meter"
  below "$1" "${2:-1000}" "$(cat gap.txt)"
}
# Milliseconds until the program is gone, after the key that ends it.
quit_ms() {  # KEY-ACTION...
  local t0=$(date +%s%N)
  "$@"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
  kill -0 "$pid" 2>/dev/null && { kill "$pid"; echo 99999; return; }
  echo $((($(date +%s%N) - t0) / 1000000))
}
f3() { xdotool key --window "$dialog" --clearmodifiers F3; }
exit_button() { click 103; }
# The Manual page set to Win1251 -> Cyr866, for texts too big to detect.
manual_1251() { click "tab 1"; sleep 0.5; click 146; sleep 0.3; click 153; sleep 0.3; }

if [ "$big" != big ]; then
echo "== a silent owner: the window opens at once, Run ends as no text"
own owner_silent
start
meter_on 3
gap_below "gap at start with a silent owner (ms)"
meter_on 3
click 102
gap_below "gap on Run with a silent owner (ms)"
no_answer='Программа, владеющая буфером обмена, не ответила'
check "the preview says the owner did not answer" shown "$(preview "$no_answer" 80)"
check "the silent owner still holds it" 1 "$(kill -0 "$owner_pid" 2>/dev/null && echo 1)"
below "Exit with a silent owner (ms)" 1000 "$(quit_ms exit_button)"
kill "$owner_pid" 2>/dev/null

echo "== a silent owner takes the clipboard from a running window"
put 'Ïðèâåò'
start
sleep 1
meter_on 3
own owner_silent
gap_below "gap while a silent owner takes it (ms)"
check "the preview says so in place of the text before" shown "$(preview "$no_answer" 80)"
below "Exit with a silent owner (ms)" 1000 "$(quit_ms exit_button)"
kill "$owner_pid" 2>/dev/null

echo "== a slow owner (3 s): nothing freezes, its text arrives, Exit within 1 s"
put 'x'
start
sleep 1
meter_on 6
own owner_slow 3 'Ïðèâåò, ìèð'
check "the slow owner's text in the preview, as it was copied" shown "$(preview 'Ïðèâåò, ìèð' 80)"
gap_below "gap while a slow owner takes it (ms)"
meter_on 6
click 102
for _ in $(seq 80); do [ "$(get)" = 'Привет, мир' ] && break; sleep 0.1; done
check "Auto on the slow owner's text" 'Привет, мир' "$(get)"
gap_below "gap on Run with a slow owner (ms)"
own owner_slow 3 'другой'
sleep 0.3
below "Exit while a slow owner is read (ms)" 1000 "$(quit_ms exit_button)"
kill "$owner_pid" 2>/dev/null

echo "== Run while a slow owner's text is on its way: it waits, busy, and converts that text"
put 'x'
start
sleep 1
own owner_slow 3 'Ïðèâåò, ìèð'
meter_on 6
click 102
check "the busy look while Run waits" shown "$(find_in_map '^101 ' 28 >/dev/null && echo shown)"
for _ in $(seq 80); do [ "$(get)" = 'Привет, мир' ] && break; sleep 0.1; done
check "Run on the text that was on its way" 'Привет, мир' "$(get)"
gap_below "gap while Run waits (ms)"
click 105
sleep 0.5
check "Undo: the slow owner's text" 'Ïðèâåò, ìèð' "$(get)"
own owner_slow 3 'другой'
click 102
sleep 0.5
click 105
sleep 0.5
check "Undo stops the wait and gives the snapshot back" 'Ïðèâåò, ìèð' "$(get)"
below "Exit (ms)" 1000 "$(quit_ms exit_button)"
kill "$owner_pid" 2>/dev/null

if [ $wm -eq 1 ]; then
  echo "== a slow owner copied in another window, its text there after the user is back: Undo gives it"
  put 'x'
  start
  sleep 1
  xmessage -geometry +0+0 elsewhere >/dev/null 2>&1 &
  other=$!
  pids+=("$other")
  for _ in $(seq 30); do w=$(xdotool search --onlyvisible --name '^xmessage$' | head -n 1); [ -n "$w" ] && break; sleep 0.1; done
  xdotool windowactivate --sync "$w" 2>/dev/null
  own owner_slow 2 'Ïðèâåò, ìèð'
  xdotool windowactivate --sync "$dialog" 2>/dev/null
  check "the slow owner's text in the preview" shown "$(preview 'Ïðèâåò, ìèð' 80)"
  click 102
  for _ in $(seq 50); do [ "$(get)" = 'Привет, мир' ] && break; sleep 0.1; done
  check "Auto on it" 'Привет, мир' "$(get)"
  click 105
  sleep 0.5
  check "Undo: the text copied elsewhere, though it came once the user was back" 'Ïðèâåò, ìèð' "$(get)"
  kill "$other" 2>/dev/null
  below "Exit (ms)" 1000 "$(quit_ms exit_button)"
  kill "$owner_pid" 2>/dev/null
else
  echo "SKIP: a change made in another window needs a window manager (openbox) to change the active window"
fi

echo "== an image alone: Run and Undo leave it on the clipboard"
printf '\x89PNG\r\n\x1a\nnot really a picture' >pic.png
own owner_image pic.png
start
sleep 1
click 102
sleep 1
click 105
sleep 1
check "the image after Run and Undo" "$(md5 <pic.png)" "$(timeout 5 xclip -selection clipboard -o -t image/png 2>/dev/null | md5)"
check "its owner still holds it" 1 "$(kill -0 "$owner_pid" 2>/dev/null && echo 1)"
below "Exit (ms)" 1000 "$(quit_ms exit_button)"
kill "$owner_pid" 2>/dev/null

echo "== invalid UTF-8: converted as 8-bit text, Undo gives back the exact bytes"
# Windows-1251 bytes labelled UTF-8, between a byte-order-mark-like pair and
# a lone lead byte: no UTF-8 reading fits.
printf '\xff\xfe\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0! \xca\xe0\xea \xe4\xe5\xeb\xe0?\xd0' >bad.txt
own owner_bytes bad.txt
start
sleep 1
click 102
for _ in $(seq 50); do get | grep -q 'Привет' && break; sleep 0.1; done
check "Auto on 8-bit text labelled UTF-8" 'яюПривет, мир! Как дела?Р' "$(get)"
check "no replacement character" 0 "$(get | grep -c $'\xef\xbf\xbd')"
click 105
sleep 1
check "Undo: the owner's bytes" "$(md5 <bad.txt)" "$(get | md5)"
below "Exit (ms)" 1000 "$(quit_ms exit_button)"

echo "== a flood of 2,000 changes and an xclip loop: merged, the preview on the last within 0.5 s"
put 'x'
start
sleep 1
meter_on 4
own owner_flood 2000 flood
t0=$(date +%s%N)
check "the last text in the preview" shown "$(preview 'flood-2000' 50)"
below "preview after the flood (ms)" 500 $((($(date +%s%N) - t0) / 1000000))
gap_below "gap during the flood (ms)"
# An xclip loop: a new owner every 8 ms, each leaving without answering what
# it had not answered yet; 600 KB texts, so that a read goes by INCR and is
# often still under way when its owner leaves.
meter_on 6
own owner_flood 300 loop 8 600000
t0=$(date +%s%N)
check "the last of a paced loop in the preview" shown "$(preview 'loop-300 .*' 50)"
below "preview after the loop (ms)" 500 $((($(date +%s%N) - t0) / 1000000))
gap_below "gap during a paced loop (ms)"
below "Exit (ms)" 1000 "$(quit_ms exit_button)"
kill "$owner_pid" 2>/dev/null

fi

if [ "$big" = big ]; then
  echo "== 135 MB by INCR: no freeze, within 8 times its size, Undo exact"
  # Windows-1251 text: "Привет, мир" and a line end, over and over.
  line=$(printf '\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0 0123456789 abcdefghijklmnopqrstuvwxyz\n')
  yes "$line" | head -c 141557760 >big.txt
  cb=$(stat -c %s big.txt)
  # Taken while the dialog is not there, so that it is the undo snapshot.
  own owner_bytes big.txt
  rm -f "$QUENRICK_QT_MAP"
  "$exe" >>quenrick.log 2>&1 &
  pid=$!
  pids+=("$pid")
  rss0=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
  for _ in $(seq 100); do
    dialog=$(xdotool search --onlyvisible --name '^Quenrick' 2>/dev/null | head -n 1)
    [ -n "$dialog" ] && break
    sleep 0.05
  done
  meter_on 8
  check "its beginning in the preview" shown "$(preview '0123456789 abcdefghijklmnopqrstuvwxyz.*' 100)"
  gap_below "gap while it arrives (ms)"
  manual_1251
  meter_on 20
  click 102
  # Done when the program holds the clipboard: the owner has left.
  for _ in $(seq 400); do kill -0 "$owner_pid" 2>/dev/null || break; sleep 0.05; done
  gap_below "gap on Run (ms)"
  expect=$(iconv -f cp1251 -t utf-8 <big.txt | md5)
  check "the converted text" "$expect" "$(timeout 60 xclip -selection clipboard -o | md5)"
  meter_on 4
  click 105
  gap_below "gap on Undo (ms)"
  check "Undo: the original bytes" "$(md5 <big.txt)" "$(timeout 60 xclip -selection clipboard -o | md5)"
  hwm=$(awk '/VmHWM/ {print $2}' /proc/$pid/status)
  rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
  echo "peak $((hwm / 1024)) MB, after $((rss / 1024)) MB, idle before $((rss0 / 1024)) MB, text $((cb / 1048576)) MB"
  below "peak memory above the window at its start (KB)" $((8 * cb / 1024)) $((hwm - rss0))
  below "Exit (ms)" 1000 "$(quit_ms exit_button)"
fi

# Last: a key sent to a window that goes away has been seen to reach the next start.
if [ "$big" != big ]; then
  echo "== F3 within 1 s with a silent owner"
  own owner_silent
  start
  sleep 1
  below "F3 with a silent owner (ms)" 1000 "$(quit_ms f3)"
  kill "$owner_pid" 2>/dev/null
fi

[ $failures -eq 0 ] || { echo "$failures check(s) failed; the program's output:"; cat quenrick.log; exit 1; }
