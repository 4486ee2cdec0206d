#!/usr/bin/env bash
# Runs COMMAND with a private D-Bus session and an accessibility bus on it, so
# that Qt programs started inside publish their trees and a11y_dump.py can walk
# them. Uses $DISPLAY when set, otherwise an Xvfb of its own (the bus
# launcher and Qt both want an X display).
# Usage: a11y_session.sh COMMAND [ARGS...]   (exits with COMMAND's status)
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
launcher=/usr/libexec/at-spi-bus-launcher
for need in dbus-run-session dbus-send "$launcher"; do
  command -v "$need" >/dev/null || { echo "SKIP: $need is missing (tools/deps.sh test installs it)"; exit 77; }
done

if [ -z "${A11Y_SESSION_INNER:-}" ]; then
  scratch=$(mktemp -d)
  xvfb=""
  trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$scratch"' EXIT
  if [ -z "${DISPLAY:-}" ]; then
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
    [ -s "$scratch/display" ] || { echo "SKIP: Xvfb could not start here"; exit 77; }
    export DISPLAY=:$(head -n 1 "$scratch/display")
  fi
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    chmod 700 "$scratch"
    export XDG_RUNTIME_DIR=$scratch
  fi
  A11Y_SESSION_INNER=1 dbus-run-session -- "$0" "$@"
  exit $?
fi

# Inside the private session bus.
"$launcher" --launch-immediately >/dev/null 2>&1 &
launcher_pid=$!
trap 'kill "$launcher_pid" 2>/dev/null' EXIT
up=0
for _ in $(seq 50); do
  # Asked of the bus itself, so that the question does not start a second launcher.
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'; then
    up=1
    break
  fi
  sleep 0.1
done
[ $up -eq 1 ] || { echo "SKIP: the accessibility bus did not come up"; exit 77; }
# Toolkits that ask whether assistive technology is on are told it is.
dbus-send --session --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
  string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null 2>&1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
unset A11Y_SESSION_INNER
"$@"
