#!/usr/bin/env bash
# The window on a Wayland desktop (weston): one-line start-up errors, a native
# session with only WAYLAND_DISPLAY, the Auto page through wl-copy and
# wl-paste, the second start, Exit, the text after Exit and no process left;
# natively beside Xwayland when the user asks for it; then the same round trip
# through Xwayland, and there the command line's --clipboard too.
# Usage: wayland_test.sh QUENRICK   (inside: wayland_test.sh --inside QUENRICK MODE)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --inside ]; then
  exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  for tool in weston wl-copy wl-paste Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/deps.sh test installs it)"; exit 77; }
  done
  fails=0
  line_and_exit() {  # NAME ENV...: one line on standard error and exit 1, within 5 s
    local err code
    err=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$(mktemp -d)" "${@:2}" timeout 5 "$exe" 2>&1 >/dev/null)
    code=$?
    if [ $code -eq 1 ] && [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ]; then
      echo "ok: $1: $err"
    else
      echo "FAIL: $1: exit $code, said [$err]"
      fails=$((fails + 1))
    fi
  }
  echo "== start-up errors"
  line_and_exit "wayland without a compositor" QT_QPA_PLATFORM=wayland
  line_and_exit "a platform that cannot load" QT_QPA_PLATFORM=nosuch
  line_and_exit "a Wayland display that does not answer" WAYLAND_DISPLAY=nowhere
  for mode in native chosen xwayland; do
    args=()
    [ $mode != native ] && args=(--xwayland)
    [ $mode != native ] && ! command -v Xwayland >/dev/null && { echo "SKIP: Xwayland is not installed"; continue; }
    "$here/tools/weston_session.sh" "${args[@]}" "$0" --inside "$exe" $mode
    rc=$?
    [ $rc -eq 77 ] && { echo "SKIP: weston could not start here"; exit 77; }
    [ $rc -eq 0 ] || fails=$((fails + 1))
  done
  [ $fails -eq 0 ] || { echo "$fails part(s) failed"; exit 1; }
  exit 0
fi

exe=$2 mode=$3
check_part=$mode
. "$here/check.sh"
scratch=$(mktemp -d)
chmod 700 "$scratch"
export HOME=$scratch QUENRICK_QT_MAP=$scratch/map
cd "$scratch"
host() { DISPLAY=$WESTON_HOST_DISPLAY xdotool "$@"; }
# wl-copy and wl-paste take weston's keyboard with a surface of their own.
paste() { timeout 5 wl-paste -n 2>/dev/null; host key super+Tab; sleep 0.5; }
copy() { printf '%s' "$1" | wl-copy; sleep 0.5; host key super+Tab; sleep 0.5; }
gone_within() {  # PID MS: 1 when it is gone that soon
  for _ in $(seq $(($2 / 20))); do kill -0 "$1" 2>/dev/null || { echo 1; return; }; sleep 0.02; done
  echo 0
}
keepers() { pgrep -f -- "$exe --serve-clipboard" | wc -l; }

# native: a session without X; chosen: the user asks for Wayland beside Xwayland.
[ "$mode" = native ] && check "only WAYLAND_DISPLAY" "" "${DISPLAY:-}"
[ "$mode" = chosen ] && export QT_QPA_PLATFORM=wayland
launch() { "$exe" >>quenrick.log 2>&1 & pid=$!; }

copy 'Ïðèâåò, ìèð'
launch
for _ in $(seq 50); do grep -q '^102 ' map 2>/dev/null && break; sleep 0.1; done
check "a window opens" 1 "$(grep -c '^102 ' map 2>/dev/null)"
sleep 1
host key Return
sleep 1
check "Enter on the Auto page" 'Привет, мир' "$(paste)"

t0=$(date +%s%N)
timeout 5 "$exe" >second.log 2>&1
code=$?
check "a second start exits 0" 0 $code
check "within 3 s" 1 "$([ $((($(date +%s%N) - t0) / 1000000)) -lt 3000 ] && echo 1)"
check "the first window stays" 1 "$(kill -0 "$pid" 2>/dev/null && echo 1)"

host key F3
check "F3 ends it within 1 s" 1 "$(gone_within "$pid" 1000)"
sleep 0.5
# weston offers no data-control protocol, through which alone a keeper with
# no window of its own could own the clipboard: none may be left waiting.
[ "$mode" = xwayland ] || check "no keeper on native Wayland without data control" 0 "$(keepers)"
check "the text after Exit" 'Привет, мир' "$(paste)"
# Through Xwayland an X program takes it: weston hands a Wayland client's
# clipboard to X only when it gets round to it.
if [ "$mode" = xwayland ] && command -v xclip >/dev/null; then
  printf 'другой' | xclip -selection clipboard -i
else
  copy 'другой'
fi
for _ in $(seq 50); do [ "$(keepers)" -eq 0 ] && break; sleep 0.1; done
check "nothing of the program once another took the clipboard" 0 "$(keepers)"
kill "$pid" 2>/dev/null

# The command line's --clipboard: through Xwayland's X clipboard, and on
# weston alone, which offers no data-control protocol, one line.
if [ "$mode" = xwayland ] && command -v xclip >/dev/null; then
  printf '%s' 'РџСЂРёРІРµС‚, РјРёСЂ' | xclip -selection clipboard -i
  sleep 0.3
  timeout 10 "$exe" --clipboard </dev/null >>quenrick.log 2>&1
  check "--clipboard: exit" 0 $?
  check "--clipboard: the result on the X clipboard" 'Привет, мир' "$(timeout 5 xclip -selection clipboard -o)"
  check "--clipboard: and on weston's" 'Привет, мир' "$(paste)"
  timeout 10 "$exe" --clipboard --undo </dev/null >>quenrick.log 2>&1
  check "--clipboard --undo" 'РџСЂРёРІРµС‚, РјРёСЂ' "$(timeout 5 xclip -selection clipboard -o)"
  printf 'x' | xclip -selection clipboard -i
elif [ "$mode" = native ]; then
  err=$(timeout 10 "$exe" --clipboard 2>&1 </dev/null >/dev/null)
  code=$?
  check "--clipboard without data control: exit" 1 $code
  check "--clipboard without data control: one line" 1 "$(printf '%s\n' "$err" | grep -c 'no data-control protocol')"
fi
[ $failures -eq 0 ] || { cat quenrick.log; }
cd / && rm -rf "$scratch"
[ $failures -eq 0 ]
