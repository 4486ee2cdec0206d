# Sourced by the desktop tests that run on an X server of their own: the
# ok/FAIL count, a private home and working directory ($scratch), Xvfb with
# openbox where it is installed ($wm is 1 then), whatever is put in $pids
# killed at the end, the clipboard through xclip, the driver's map, and the
# clipboard owners of tools/ started from $bin.

. "$(dirname "${BASH_SOURCE[0]}")/check.sh"

# A home of its own: the program keeps its settings in its working directory.
scratch=$(mktemp -d)
chmod 700 "$scratch"
export HOME=$scratch XDG_RUNTIME_DIR=$scratch QUENRICK_QT_MAP=$scratch/map
# The X server of our own, whatever desktop the tests were started on.
unset WAYLAND_DISPLAY
cd "$scratch" || exit 1
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
pids=($!)
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait "${pids[@]}" 2>/dev/null
  cd / && rm -rf "$scratch"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "SKIP: Xvfb could not start here"; exit 77; }
export DISPLAY=:$(head -n 1 "$scratch/display")
wm=0
if command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  wm=1
  sleep 0.5
fi

# The driver's map line for a control id (or "tab N", "box"), once it is there.
find_in_map() {  # PATTERN [TRIES of 0.1 s, default 30]
  for _ in $(seq "${2:-30}"); do
    line=$(grep -m 1 -E "$1" "$QUENRICK_QT_MAP" 2>/dev/null) && { echo "$line"; return 0; }
    sleep 0.1
  done
  return 1
}
md5() { md5sum | cut -d ' ' -f 1; }
put() { printf '%s' "$1" | xclip -selection clipboard -i 2>/dev/null; sleep 0.4; }
get() { timeout 5 xclip -selection clipboard -o 2>/dev/null; }
owner_pid=""
own() {  # TOOL ARGS...: an owner, once it said it owns the clipboard
  rm -f owner.out
  "$bin/$1" "${@:2}" >owner.out &
  owner_pid=$!
  pids+=("$owner_pid")
  for _ in $(seq 200); do grep -q '^ready$' owner.out 2>/dev/null && return 0; sleep 0.05; done
  echo "FAIL: $1 never said ready"
  failures=$((failures + 1))
}
