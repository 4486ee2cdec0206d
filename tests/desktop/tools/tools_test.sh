#!/usr/bin/env bash
# The desktop test tools checked against what they promise, so a desktop test
# that fails is failing on the program, not on its tools.
# Usage: tools_test.sh BIN_DIR   (where the tools and probe_dialog were built)
set -uo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xclip xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/deps.sh test installs it)"; exit 77; }
done

. "$here/../x_session.sh"
gone() {  # PID: 1 once it has exited (within 2 s)
  for _ in $(seq 40); do kill -0 "$1" 2>/dev/null || { echo 1; return; }; sleep 0.05; done
  echo 0
}
targets() { timeout 5 xclip -selection clipboard -o -t TARGETS 2>/dev/null | tr '\n' ' '; }

echo "== owner_bytes: the file's bytes exactly, small and by INCR"
printf '\xff\xfe\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0\xd0' >invalid.txt
head -c 3000000 /dev/urandom >big.bin
for file in invalid.txt big.bin; do
  own owner_bytes "$file"
  check "$file: targets" "TARGETS UTF8_STRING " "$(targets)"
  check "$file: bytes" "$(md5 <"$file")" "$(timeout 10 xclip -selection clipboard -o | md5)"
done

echo "== an owner leaves when another client takes the clipboard"
printf 'x' | xclip -selection clipboard -i
check "owner_bytes gone" 1 "$(gone "$owner_pid")"

echo "== owner_image: only image/png"
printf '\x89PNG\r\n\x1a\nnot really a picture' >pic.png
own owner_image pic.png
check "targets" "TARGETS image/png " "$(targets)"
check "the picture's bytes" "$(md5 <pic.png)" "$(timeout 5 xclip -selection clipboard -o -t image/png | md5)"
timeout 5 xclip -selection clipboard -o -t UTF8_STRING >/dev/null 2>&1
check "no text" 1 $?
kill "$owner_pid"
check "owner_image ends on a signal" 1 "$(gone "$owner_pid")"

echo "== owner_silent: never answers"
own owner_silent
timeout 1.5 xclip -selection clipboard -o >/dev/null 2>&1
check "no answer" 124 $?
printf 'x' | xclip -selection clipboard -i
check "owner_silent gone" 1 "$(gone "$owner_pid")"

echo "== owner_slow: answers after its delay"
own owner_slow 1 'Ïðèâåò'
start=$(date +%s%N)
text=$(timeout 5 xclip -selection clipboard -o)
took=$((($(date +%s%N) - start) / 1000000))
check "the text" "Ïðèâåò" "$text"
check "not before the delay" 1 "$([ "$took" -ge 1000 ] && echo 1)"
kill "$owner_pid"

echo "== owner_flood: ends owning the last text"
own owner_flood 2000 flood
check "the last text" "flood-2000" "$(timeout 5 xclip -selection clipboard -o)"
kill "$owner_pid"
check "owner_flood ends on a signal" 1 "$(gone "$owner_pid")"
own owner_flood 3 paced 300
check "paced: the last text" "paced-3" "$(timeout 5 xclip -selection clipboard -o)"
kill "$owner_pid"
own owner_flood 3 sized 100 600000
check "sized: the last text, filled to its size" "sized-3 |600000" \
  "$(timeout 5 xclip -selection clipboard -o | head -c 8)|$(timeout 5 xclip -selection clipboard -o | wc -c)"
kill "$owner_pid"

if [ -x "$bin/probe_dialog" ]; then
  echo "== freeze_meter on a Qt window"
  "$bin/probe_dialog" >/dev/null 2>&1 &
  dialog_pid=$!
  pids+=("$dialog_pid")
  dialog=""
  for _ in $(seq 50); do
    dialog=$(xdotool search --onlyvisible --name '^Probe$' 2>/dev/null | head -n 1)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  sleep 0.5
  idle=$("$bin/freeze_meter" "$dialog" 2 2>/dev/null)
  check "idle: about the period" 1 "$([ "${idle:-9999}" -lt 500 ] && echo 1)"
  (sleep 0.5; kill -STOP "$dialog_pid"; sleep 1.5; kill -CONT "$dialog_pid") &
  stopped=$("$bin/freeze_meter" "$dialog" 3 2>/dev/null)
  check "stopped 1.5 s: seen" 1 "$([ "${stopped:-0}" -ge 1400 ] && [ "$stopped" -lt 2500 ] && echo 1)"
  own owner_silent
  "$bin/freeze_meter" "$(xdotool search --name '^owner_silent$' | head -n 1)" 1 >/dev/null 2>&1
  check "a window without pings refused" 1 $?
  kill "$owner_pid"

  if [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "== the accessibility walker on the probe dialog"
    kill "$dialog_pid"
    "$here/a11y_session.sh" bash -c "
      '$bin/probe_dialog' >/dev/null 2>&1 & p=\$!
      '$here/a11y_dump.py' --json tree.json probe_dialog >tree.txt
      kill \$p" 2>/dev/null
    check "the session and the walk" 0 $?
    check "a radio button labelled by its group, checked" 1 \
      "$(grep -c '\[radio button\] "Win1251" {checked.*labelled-by=\[panel:"Исходная"\]' tree.txt)"
    summary=$(/usr/bin/python3 -c '
import json, sys
def walk(n):
    yield n
    for c in n["children"]:
        yield from walk(c)
texts = [n for n in walk(json.load(open("tree.json"))) if n["role"] == "text"]
t = texts[0]
print(t["has_text"], t["character_count"], "multi-line" in t["states"], repr(t["text"]))')
    check "the text object" "True 25 True 'Привет, мир\\nвторая строка'" "$summary"
  fi
fi

if command -v weston >/dev/null && command -v wl-copy >/dev/null; then
  echo "== weston session: wl-copy and wl-paste, and Xwayland"
  got=$("$here/weston_session.sh" bash -c 'printf "Ïðèâåò, ìèð" | wl-copy; wl-paste -n' 2>/dev/null)
  check "weston: round trip" "Ïðèâåò, ìèð" "$got"
  got=$("$here/weston_session.sh" --xwayland bash -c 'printf "Привет" | xclip -selection clipboard -i; sleep 0.3; wl-paste -n' 2>/dev/null)
  check "weston: Xwayland to Wayland" "Привет" "$got"
fi
if command -v sway >/dev/null && command -v wl-copy >/dev/null; then
  echo "== sway session: data-control"
  got=$("$here/sway_session.sh" --headless bash -c 'printf one | wl-copy; printf two | wl-copy; sleep 0.3; echo "$(pgrep -c -x wl-copy) $(wl-paste -n)"' 2>/dev/null)
  check "sway: a second copy ends the first" "1 two" "$got"
fi

[ $failures -eq 0 ] && echo "all passed" || echo "$failures failed"
[ $failures -eq 0 ]
