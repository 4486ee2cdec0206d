#!/usr/bin/env bash
# Runs COMMAND inside a sway session of its own: a wlroots compositor with the
# data-control protocol (zwlr_data_control_manager_v1), where wl-copy and
# wl-paste need no keyboard focus and a keeper can own the clipboard. sway
# refuses to run as root, so it runs as the unprivileged user SWAY_USER
# (default nobody); COMMAND runs as the caller. By default sway's outputs are
# windows on an Xvfb of its own (wlroots' X11 back end), so that keys typed
# there with xdotool reach the focused Wayland window; with --headless it uses
# the headless back end, which has no input devices at all. Inside COMMAND:
#   WAYLAND_DISPLAY, XDG_RUNTIME_DIR  the session
#   SWAY_HOST_DISPLAY                 the Xvfb (not with --headless)
#   SWAYSOCK                          sway's IPC socket, for swaymsg
#   SWAY_LOG                          sway's log
# DISPLAY is unset. Usage: sway_session.sh [--headless] COMMAND [ARGS...]
# Exits with COMMAND's status, 77 when the session cannot be brought up.
set -uo pipefail
headless=0
if [ "${1:-}" = --headless ]; then
  headless=1
  shift
fi
[ $# -ge 1 ] || { echo "usage: $0 [--headless] COMMAND [ARGS...]" >&2; exit 2; }
for need in sway setpriv; do
  command -v "$need" >/dev/null || { echo "SKIP: $need is not installed (tools/deps.sh test installs it)"; exit 77; }
done
[ $headless -eq 1 ] || command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
user=${SWAY_USER:-nobody}
uid=$(id -u "$user") gid=$(id -g "$user") || { echo "SKIP: no user $user to run sway as"; exit 77; }

scratch=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
width=1024 height=768
backend=headless host=""
if [ $headless -eq 0 ]; then
  Xvfb -displayfd 3 -screen 0 ${width}x${height}x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  [ -s "$scratch/display" ] || { echo "SKIP: Xvfb could not start here"; exit 77; }
  host=:$(head -n 1 "$scratch/display")
  backend=x11
fi

# The runtime directory belongs to the compositor's user, as a login gives it.
chown "$uid:$gid" "$scratch"
chmod 700 "$scratch"
printf 'xwayland disable\ndefault_border none\noutput * resolution %dx%d\n' $width $height >"$scratch/config"
export XDG_RUNTIME_DIR=$scratch SWAY_LOG=$scratch/sway.log
env -u WAYLAND_DISPLAY -u SWAYSOCK DISPLAY="$host" HOME="$scratch" WLR_BACKENDS=$backend \
  WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  setpriv --reuid="$uid" --regid="$gid" --clear-groups sway -c "$scratch/config" >"$SWAY_LOG" 2>&1 &
pids+=($!)
socket=""
for _ in $(seq 100); do
  socket=$(cd "$scratch" && ls | grep -m 1 -E '^wayland-[0-9]+$')
  [ -n "$socket" ] && [ -S "$scratch/$socket" ] && break
  socket=""
  sleep 0.1
done
[ -n "$socket" ] || { echo "SKIP: sway did not start (its log follows)"; cat "$SWAY_LOG"; exit 77; }
export WAYLAND_DISPLAY=$socket SWAYSOCK=$(ls "$scratch"/sway-ipc.*.sock 2>/dev/null | head -n 1)
unset DISPLAY
if [ -n "$host" ]; then
  export SWAY_HOST_DISPLAY=$host
  command -v xdotool >/dev/null && DISPLAY=$host xdotool mousemove $((width / 2)) $((height / 2))
fi
sleep 0.3
"$@"
