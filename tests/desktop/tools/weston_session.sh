#!/usr/bin/env bash
# Runs COMMAND inside a weston session of its own: an Xvfb, weston on it with
# its X11 back end (headless weston has no seat, so wl-copy and wl-paste could
# not work), and a private XDG_RUNTIME_DIR. Inside COMMAND:
#   WAYLAND_DISPLAY, XDG_RUNTIME_DIR  the session
#   WESTON_HOST_DISPLAY               the Xvfb weston's window is on: keys
#                                     typed there with xdotool reach weston
#   DISPLAY                           with --xwayland, weston's Xwayland;
#                                     otherwise unset
#   WESTON_LOG                        weston's log
# Usage: weston_session.sh [--xwayland] COMMAND [ARGS...]
# Exits with COMMAND's status, 77 when the session cannot be brought up.
set -uo pipefail
xwayland=0
if [ "${1:-}" = --xwayland ]; then
  xwayland=1
  shift
fi
[ $# -ge 1 ] || { echo "usage: $0 [--xwayland] COMMAND [ARGS...]" >&2; exit 2; }
for need in Xvfb weston; do
  command -v "$need" >/dev/null || { echo "SKIP: $need is not installed (tools/deps.sh test installs it)"; exit 77; }
done

scratch=$(mktemp -d)
chmod 700 "$scratch"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
width=1024 height=768
Xvfb -displayfd 3 -screen 0 ${width}x${height}x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "SKIP: Xvfb could not start here"; exit 77; }
host=:$(head -n 1 "$scratch/display")

export XDG_RUNTIME_DIR=$scratch WESTON_LOG=$scratch/weston.log
options=(--backend=x11-backend.so --socket=wayland-test --width=$width --height=$height
         --no-config --use-pixman --idle-time=0)
[ $xwayland -eq 1 ] && options+=(--xwayland)
DISPLAY=$host weston "${options[@]}" >"$WESTON_LOG" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$scratch/wayland-test" ] && break; sleep 0.1; done
[ -S "$scratch/wayland-test" ] || { echo "SKIP: weston did not start (see its log)"; cat "$WESTON_LOG"; exit 77; }
export WAYLAND_DISPLAY=wayland-test WESTON_HOST_DISPLAY=$host
unset DISPLAY
if [ $xwayland -eq 1 ]; then
  # Xwayland's display is free when weston chooses it; weston says which.
  for _ in $(seq 100); do
    x=$(grep -o 'xserver listening on display :[0-9]*' "$WESTON_LOG" | grep -o ':[0-9]*$')
    [ -n "$x" ] && break
    sleep 0.1
  done
  [ -n "$x" ] || { echo "SKIP: weston started no Xwayland"; exit 77; }
  export DISPLAY=$x
fi
# Keys typed on the Xvfb go to the window under the pointer: weston's.
command -v xdotool >/dev/null && DISPLAY=$host xdotool mousemove $((width / 2)) $((height / 2))
sleep 0.5  # the desktop shell's first frame
"$@"
