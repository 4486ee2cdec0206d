#!/usr/bin/env bash
# The real program on an X server of its own (Xvfb, with openbox where it is
# installed): the clipboard set and read with xclip as any other program would,
# the controls clicked with xdotool where the driver's map (QUENRICK_QT_MAP)
# says they are on the screen.
# Usage: desktop_test.sh QUENRICK OUTPUT_DIR   (screenshots are left in OUTPUT_DIR)
set -uo pipefail
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$2
mkdir -p "$out"
out=$(cd "$out" && pwd)
for tool in Xvfb xclip xdotool xprop perl; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (tools/deps.sh test installs it)"
    exit 77
  fi
done

. "$(dirname "$0")/x_session.sh"
shot() { command -v import >/dev/null && import -window "${dialog:-root}" "$out/$1.png"; }
click_at() {  # LINE: the fields after the first two are x y width height
  read -r _ _ x y w h _ <<<"$1"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  sleep 0.8
}
click() { click_at "$(find_in_map "^$1 ")" || echo "FAIL: no control $1 on the screen"; }
tab() { click_at "$(find_in_map "^tab $1 ")"; }
run() { click 102; }
# A control's check state and text, as the map has them now.
checked() { sleep 0.3; find_in_map "^$1 " | awk '{print $7}'; }
shown_text() { sleep 0.3; find_in_map "^$1 " | cut -d' ' -f8-; }
alive() { kill -0 "$pid" 2>/dev/null && echo 1 || echo 0; }

dialog=""
wait_dialog() {
  dialog=""
  for _ in $(seq 150); do
    dialog=$(xdotool search --onlyvisible --name '^Quenrick' 2>/dev/null | head -n 1)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  sleep 0.5
}
start() {
  "$exe" >"$out/quenrick.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  wait_dialog
  [ -n "$dialog" ] || { echo "FAIL: the dialog did not appear (program running: $(alive))"; exit 1; }
}

echo "== the preview shows the clipboard"
put 'Ïðèâåò, ìèð'
start
shot preview
# The preview shows the text as it was copied, on its colour.
preview=$(find_in_map '^[0-9]+ #5 .* Ïðèâåò, ìèð$')
check "the preview's text" 1 "$([ -n "$preview" ] && echo 1)"
read -r _ _ x y w h _ <<<"$preview"
if command -v import >/dev/null; then
  import -window root -crop 1x1+$((x + w / 2))+$((y + h / 2)) "$out/pixel.txt" 2>/dev/null
  check "the preview's background on the screen" "srgb(255,255,220)" "$(grep -o 'srgb([0-9,]*)' "$out/pixel.txt" | head -n 1)"
fi

echo "== Auto repairs Russian text shown in a Western code page"
run
check "Auto" "Привет, мир" "$(get)"
shot auto

echo "== Undo gives back the exact original; Clear empties"
click 105
check "undo" "Ïðèâåò, ìèð" "$(get)"
click 104
check "clear" "" "$(get)"

echo "== Auto leaves correct text as it is: the clipboard stays the other program's"
for text in 'Café crème brûlée' 'Größe und Übermaß' '价格 100 €' '«Привет» — мир №1' 'ВНИМАНИЕ! ОПАСНО ДЛЯ ЖИЗНИ'; do
  put "$text"
  check "the preview shows $text" 1 "$(find_in_map "^122 .* $text\$" >/dev/null && echo 1)"
  run
  check "Auto leaves $text" "$text" "$(get)"
  check "xclip still holds $text" 1 "$(pgrep -x xclip >/dev/null && echo 1)"
done

echo "== MIME: Base64 of a Russian desktop text is base64's, and comes back"
put 'Привет, мир'
tab 2
click 165
click 172
run
check "Base64 of the desktop text" "$(printf 'Привет, мир' | base64)" "$(get)"
click 167
run
check "decoded back to the desktop text" 'Привет, мир' "$(get)"

echo "== Manual: Win1251 to Cyr866"
put 'Ïðèâåò'
tab 1
click 146
click 153
run
check "Manual" "Привет" "$(get)"
shot manual

echo "== a refused job shows its box, which closes"
# From the user's own table, which is not there.
put 'текст'
click 151
click 153
run
box=$(find_in_map '^box ')
check "the box" "Ошибка откpытия файла USER.COD" "${box#box * }"
shot refused
xdotool key --clearmodifiers Return
sleep 0.8
check "the box closed" "" "$(grep '^box ' "$QUENRICK_QT_MAP")"
check "the clipboard kept" "текст" "$(get)"

echo "== Volapyuk page: Cyr866 to Literary"
put 'Щука'
tab 3
run
check "Literary" "SCHuka" "$(get)"

echo "== a result reaches the desktop one way"
put 'Привет, мир'
tab 1
click 145
click 154
run
check "Cyr866 to Win1251 goes out as code page 866 text, read before or not" "╧ЁштхЄ, ьшЁ" "$(get)"
put 'Добрый день'
run
check "and a text not read before" "─юсЁ√щ фхэ№" "$(get)"

if [ $wm -eq 1 ]; then
  echo "== Undo is exact after ten different recodings of a text copied in another window, the same bytes as the result before"
  # The text comes from another program while that one is active, as a user
  # copies it: the Windows-1251 bytes of the last result, shown in a Western
  # page (not the text copied at start, which Undo would give otherwise).
  xmessage -geometry +0+0 elsewhere >/dev/null 2>&1 &
  other=$!
  pids+=("$other")
  for _ in $(seq 30); do w=$(xdotool search --onlyvisible --name '^xmessage$' | head -n 1); [ -n "$w" ] && break; sleep 0.1; done
  xdotool windowactivate --sync "$w" 2>/dev/null
  put 'Äîáðûé äåíü'
  xdotool windowactivate --sync "$dialog" 2>/dev/null
  sleep 0.5
  # From Win1251 and from Koi8-r, each to five code pages (a source starts at Cyr866).
  for recodings in '146 155 156 157 158' '147 154 156 157 158'; do
    set -- $recodings
    click "$1"
    run
    shift
    for result in "$@"; do
      click "$result"
      run
    done
  done
  click 105
  check "Undo after ten recodings" "Äîáðûé äåíü" "$(get)"
  kill "$other" 2>/dev/null
else
  echo "SKIP: Undo after other recodings needs a window manager (openbox) to change the active window"
fi

echo "== the pages' area ends above the status line: the bottom row takes a click in its middle"
tab 1
click 146
click 145
check "the bottom radio row chose the source Cyr866" 1 "$(checked 145)"
check "and its result Koi8-r" 1 "$(checked 155)"
read -r _ _ px py pw ph _ <<<"$(find_in_map '^140 ')"
read -r _ _ nx ny nw nh _ <<<"$(find_in_map '^107 ')"
check "the page ends above the status line" 1 "$([ $((py + ph)) -le $((ny + nh - 12)) ] && echo 1)"
tab 4
click 208
check "Save in its middle writes the settings" 1 "$([ -f VELMARO.CFG ] && echo 1)"
shot external

echo "== Enter, Enter on the run button runs twice and does not quit"
put 'Ïðèâåò'
tab 0
click 102
xdotool key --clearmodifiers Return
sleep 0.8
xdotool key --clearmodifiers Return
sleep 0.8
check "still running after Enter, Enter" 1 "$(alive)"
check "the dialog still shows" 1 "$(xdotool search --onlyvisible --name '^Quenrick' | wc -l)"

echo "== keyboard: a radio group is one Tab stop, arrows go the way they point and skip what is disabled"
tab 1
click 145
xdotool key --clearmodifiers Tab
sleep 0.5
xdotool key --clearmodifiers Up
check "Tab went to the result group, Up chose the button above Koi8-r" 1 "$(checked 156)"
xdotool key --clearmodifiers Down Down
check "Down twice: Win1251" 1 "$(checked 154)"
xdotool key --clearmodifiers Down
check "Down skips the disabled Cyr866 and wraps to User" 1 "$(checked 159)"
check "the source stayed Cyr866" 1 "$(checked 145)"
xdotool key --clearmodifiers ctrl+Next
check "Ctrl+PgDn turns to MIME" 1 "$(find_in_map '^165 ' >/dev/null && echo 1)"
xdotool key --clearmodifiers ctrl+Tab
check "Ctrl+Tab turns to Volapyuk" 1 "$(find_in_map '^185 ' >/dev/null && echo 1)"
xdotool key --clearmodifiers ctrl+shift+Tab ctrl+Prior
check "Ctrl+Shift+Tab, Ctrl+PgUp turn back to Manual" 1 "$(find_in_map '^145 ' >/dev/null && echo 1)"
put 'текст'
click 151
click 153
run
check "a refused job's box" 1 "$(find_in_map '^box ' >/dev/null && echo 1)"
xdotool key --clearmodifiers Escape
sleep 0.8
check "Esc closed the box" "" "$(grep '^box ' "$QUENRICK_QT_MAP")"
check "and left the program running" 1 "$(alive)"

echo "== the wheel scrolls the preview, over its text and over its scroll bar"
put "$(printf 'one\ntwo\nthree\nfour\nfive')"
tab 0
read -r _ _ x y w h _ <<<"$(find_in_map '^122 ')"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 5
check "a notch down over the text" "two three four five" "$(shown_text 122)"
read -r _ _ x y w h _ <<<"$(find_in_map '^123 ')"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 5 click 5
check "two notches down over the scroll bar" "four five" "$(shown_text 122)"
xdotool click 4
check "a notch up" "three four five" "$(shown_text 122)"

echo "== the busy pointer shows over the dialog while a job runs"
put 'текст'
tab 4
click 207
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 '/usr/bin/perl -esleep(3);system("cp",@ARGV) < >'
run
sleep 1.2
read -r _ _ x y w h _ <<<"$(find_in_map '^100 ')"
xdotool mousemove $((x + w / 2)) $((y + h / 2))
sleep 0.2
xdotool mousemove_relative 3 3
pointer=$(find_in_map '^pointer ')
check "the busy pointer's picture" busy_pointer.png "$(basename "${pointer#pointer }")"
shot busy
sleep 2.5
xdotool mousemove_relative 3 3
sleep 0.5
check "the pointer back after the job" "" "$(grep '^pointer ' "$QUENRICK_QT_MAP")"
check "the outside program's result" "текст" "$(get)"

echo "== placement: first in the middle of the screen; a snap-back keeps the top-left corner"
read -r _ _ x0 y0 w0 h0 _ <<<"$(find_in_map '^100 ')"
check "first opening centred" "$(((1024 - w0) / 2)) $(((768 - h0) / 2))" "$x0 $y0"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
width=$WIDTH height=$HEIGHT
xdotool windowsize "$dialog" 100 80
sleep 1
eval "$(xdotool getwindowgeometry --shell "$dialog")"
check "size after a too small one" "${width}x$height" "${WIDTH}x$HEIGHT"
read -r _ _ x y _ <<<"$(find_in_map '^100 ')"
check "the top-left corner stayed" "$x0 $y0" "$x $y"
check "the window manager knows the minimum" "program specified minimum size: $w0 by $h0" \
  "$(xprop -id "$dialog" WM_NORMAL_HINTS | grep -o 'program specified minimum size: .*')"
xdotool windowsize "$dialog" "$w0" $((h0 + 20))
sleep 1
xdotool windowsize "$dialog" $((w0 - 50)) $((h0 + 20))
sleep 1
read -r _ _ x y w h _ <<<"$(find_in_map '^100 ')"
check "only the width snaps back, the corner kept" "$x0 $y0 $w0 $((h0 + 20))" "$x $y $w $h"
xdotool windowmove "$dialog" 100 80
sleep 1
read -r _ _ xMoved yMoved _ <<<"$(find_in_map '^100 ')"

if [ $wm -eq 1 ]; then
  echo "== minimize, then a second start brings the dialog back"
  xdotool windowminimize "$dialog"
  sleep 1
  check "minimized: no dialog on show" 0 "$(xdotool search --onlyvisible --name '^Quenrick' | wc -l)"
  "$exe" >"$out/second.log" 2>&1
  check "second start exit" 0 $?
  check "second start says nothing" "" "$(cat "$out/second.log")"
  wait_dialog
  check "the dialog is back" 1 "$(xdotool search --onlyvisible --name '^Quenrick' | wc -l)"
  read -r _ _ x y _ <<<"$(find_in_map '^100 ')"
  check "at its last place" "$xMoved $yMoved" "$x $y"
else
  echo "SKIP: minimize and reopen need a window manager (openbox)"
fi

echo "== a second start while the dialog is open keeps one copy"
"$exe" >"$out/second.log" 2>&1
check "second start exit" 0 $?
wait_dialog
check "one dialog on show" 1 "$(xdotool search --onlyvisible --name '^Quenrick' | wc -l)"

echo "== the text stays after the program exits"
put 'Ïðèâåò, ìèð'
tab 0
run
click 103
for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
check "the program exited" 1 "$(kill -0 "$pid" 2>/dev/null && echo 0 || echo 1)"
check "text after exit" "Привет, мир" "$(get)"
put 'другой'
sleep 0.5
check "the keeper let go" 0 "$(pgrep -f -- "$exe --serve-clipboard" | wc -l)"

echo "== Esc on the dialog does what the system menu's Close does"
start
xdotool windowactivate --sync "$dialog" 2>/dev/null
xdotool key --clearmodifiers Escape
for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
check "Esc ended the program" 0 "$(alive)"

echo "== F3 leaves the program"
start
xdotool key --window "$dialog" --clearmodifiers F3
for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
check "F3 ended the program" 1 "$(kill -0 "$pid" 2>/dev/null && echo 0 || echo 1)"

echo "== without a display the start fails cleanly"
err=$(env -u DISPLAY "$exe" 2>&1 >/dev/null)
code=$?
check "exit code without display" 1 $code
check "one line on standard error" 1 "$(printf '%s\n' "$err" | wc -l)"

echo "== Auto repairs UTF-8 read in a wrong code page; Undo gives back the mojibake"
xdotool keyup F3  # a key an earlier step pressed must not close the new dialog
# Copied while the program is not running, so that Undo has it to go back to.
# The last: the UTF-8 of typographic Russian read as Windows-1251, whose
# typography comes back.
for case in 'РџСЂРёРІРµС‚, РјРёСЂ|Привет, мир' 'ÐŸÑ€Ð¸Ð²ÐµÑ‚|Привет' 'оПХБЕР, ЛХП|Привет, мир' \
            'рТЙЧЕФ, НЙТ|Привет, мир' 'ЏаЁўҐв, ¬Ёа|Привет, мир' \
            'В«РџСЂРёРІРµС‚В» вЂ” вЂњРјРёСЂвЂќ вЂ¦|«Привет» — “мир” …'; do
  seen=${case%%|*} want=${case#*|}
  put "$seen"
  start
  tab 0
  run
  check "Auto repairs $seen" "$want" "$(get)"
  shot "auto_mojibake_${#seen}"
  click 105
  check "Undo gives back $seen" "$seen" "$(get)"
  click 103
  for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
done

[ $failures -eq 0 ] || { echo "$failures check(s) failed; screenshots in $out"; exit 1; }
echo "screenshots in $out"
