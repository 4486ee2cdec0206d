#!/usr/bin/env bash
# On sway, a wlroots compositor that offers a data-control protocol, with no
# X at all: the command line's --clipboard reads, converts, serves and keeps
# through it (the headless back end: wl-copy and wl-paste need no input),
# and the window's Exit leaves its text there (sway's output a window on an
# Xvfb of its own, the one way keys reach a native window; the program sees
# no X display).
# Usage: sway_test.sh QUENRICK   (inside: sway_test.sh --inside QUENRICK PART)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --inside ]; then
  exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  for tool in sway wl-copy wl-paste Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/deps.sh test installs it)"; exit 77; }
  done
  fails=0
  for part in command window; do
    args=()
    [ $part = command ] && args=(--headless)
    "$here/tools/sway_session.sh" "${args[@]}" "$0" --inside "$exe" $part
    rc=$?
    [ $rc -eq 77 ] && { echo "SKIP: sway could not start here"; exit 77; }
    [ $rc -eq 0 ] || fails=$((fails + 1))
  done
  [ $fails -eq 0 ] || { echo "$fails part(s) failed"; exit 1; }
  exit 0
fi

exe=$2 part=$3
check_part=$part
. "$here/check.sh"
scratch=$(mktemp -d)
chmod 700 "$scratch"
export HOME=$scratch QUENRICK_QT_MAP=$scratch/map
cd "$scratch" || exit 1
paste() { timeout 5 wl-paste -n 2>/dev/null; }
copy() { printf '%s' "$1" | wl-copy "${@:2}"; sleep 0.3; }
run() { err=$("$exe" "$@" 2>&1 >/dev/null </dev/null); code=$?; }
count() { pgrep -f -- "$exe $1" | wc -l; }
# The count of KIND once it is N, or after 2 s: one that lost the clipboard is on its way out.
settle() { for _ in $(seq 20); do [ "$(count "$1")" -eq "$2" ] && break; sleep 0.1; done; count "$1"; }
check "no X display" "" "${DISPLAY:-}"

if [ "$part" = command ]; then
  copy 'РџСЂРёРІРµС‚, РјРёСЂ'
  run --clipboard
  check "--clipboard: exit" 0 "$code"
  check "--clipboard: the repaired text, read after the command exited" 'Привет, мир' "$(paste)"
  check "one keeper" 1 "$(settle --clipboard-helper 1)"
  run --clipboard -f UTF-8 -t Literary
  check "a second run's result" "$(printf 'Привет, мир' | "$exe" -f UTF-8 -t Literary)" "$(paste)"
  check "two runs leave one keeper" 1 "$(settle --clipboard-helper 1)"
  run --clipboard --undo
  check "--undo: exit" 0 "$code"
  check "--undo: the first run's result" 'Привет, мир' "$(paste)"

  copy 'Ñëîâî' --primary
  copy 'старое'
  run --selection -f Auto -t UTF-8
  check "--selection: exit" 0 "$code"
  check "--selection: the result on the clipboard" 'Слово' "$(paste)"
  run --clipboard --undo
  check "undo after --selection: the clipboard before" 'старое' "$(paste)"

  copy 'x'
  check "no keeper once another client took the clipboard" 0 "$(settle --clipboard-helper 0)"
  printf '\x89PNG\r\n\x1a\nnot really' | wl-copy -t image/png
  sleep 0.3
  run --clipboard
  check "an image: exit" 1 "$code"
  check "an image stays" image/png "$(timeout 5 wl-paste -l)"
  wl-copy --clear
  sleep 0.3
  run --clipboard
  check "nothing on the clipboard: exit" 1 "$code"
  check "nothing on the clipboard: one line" 1 "$(printf '%s\n' "$err" | wc -l)"
else
  host() { DISPLAY=$SWAY_HOST_DISPLAY xdotool "$@"; }
  copy 'Ïðèâåò, ìèð'
  "$exe" >quenrick.log 2>&1 &
  pid=$!
  for _ in $(seq 50); do grep -q '^102 ' map 2>/dev/null && break; sleep 0.1; done
  check "a native window opens" 1 "$(grep -c '^102 ' map 2>/dev/null)"
  sleep 1
  host key Return
  sleep 1
  check "Enter on the Auto page" 'Привет, мир' "$(paste)"
  host key F3
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  check "F3 ended the program" 0 "$(kill -0 "$pid" 2>/dev/null && echo 1 || echo 0)"
  check "the text after Exit" 'Привет, мир' "$(paste)"
  check "kept by the keeper" 1 "$(count --serve-clipboard)"
  copy 'другой'
  check "no keeper once another client took the clipboard" 0 "$(settle --serve-clipboard 0)"
  kill "$pid" 2>/dev/null
  [ $failures -eq 0 ] || cat quenrick.log
fi
cd / && rm -rf "$scratch"
[ $failures -eq 0 ]
