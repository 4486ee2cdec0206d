#!/bin/sh
# Times quenrick --clipboard on the X clipboard (an Xvfb of its own): from the
# start of the command to its end, when the result is on the clipboard and
# served, for a text of SIZE bytes (default 1 MiB) that xclip owns. Beside it,
# the pipeline one would bind without it, xclip -o | quenrick --repair |
# xclip -i, as a ratio; and the target of 150 ms.
#
#   bench/clipboard.sh [BUILD_DIR] [SIZE] [RUNS]
#
# BUILD_DIR holds bin/quenrick (default: a release build in build-bench, made
# when missing). The text is the held-back part of the detector's corpus,
# repeated on whole lines: as it is (nothing to repair), as its UTF-8 read as
# Windows-1251 (repaired), and written in Latin letters (-f UTF-8 -t Literary).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
size=${2:-1048576}
runs=${3:-15}
"$here/tools/deps.sh" build >&2
"$here/tools/deps.sh" bench >&2
if [ -z "${1:-}" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENRICK_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$(nproc)" >/dev/null
fi
quenrick=$(cd "$build" && pwd)/bin/quenrick
[ -x "$quenrick" ] || { echo "clipboard.sh: no $quenrick; build first" >&2; exit 2; }

work=$(mktemp -d)
chmod 700 "$work"
xvfb=""
cleanup() {
    # The keeper and xclip go with the display.
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
python3 "$here/tools/detector/gen_model.py" --text heldback >"$work/heldback.txt"
SIZE=$size WORK=$work QUENRICK=$quenrick python3 - <<'PY'
import os, subprocess
size, work = int(os.environ["SIZE"]), os.environ["WORK"]
lines = [l for l in open(f"{work}/heldback.txt", encoding="utf-8").read().splitlines(True) if l.strip()]
# The corpus holds a few lines of real mojibake, which the repair mends: they go.
repaired = subprocess.run([os.environ["QUENRICK"], "--repair"], input="".join(lines).encode(),
                          capture_output=True).stdout.decode("utf-8").splitlines(True)
lines = [l for l, r in zip(lines, repaired) if l == r]
out, n, i = [], 0, 0
while True:
    b = len(lines[i % len(lines)].encode())
    if n + b > size:
        break
    out.append(lines[i % len(lines)])
    n += b
    i += 1
text = "".join(out)
open(f"{work}/correct.txt", "w", encoding="utf-8").write(text)
# Windows-1251 leaves 0x98 undefined: browsers read it as U+0098.
mojibake = "".join(chr(b) if b == 0x98 else bytes([b]).decode("cp1251") for b in text.encode("utf-8"))
open(f"{work}/mojibake.txt", "w", encoding="utf-8").write(mojibake)
PY

export HOME=$work XDG_RUNTIME_DIR=$work
unset WAYLAND_DISPLAY
Xvfb -displayfd 3 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "clipboard.sh: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

now() { date +%s%N; }
# Milliseconds of each run of COMMAND... on the clipboard holding FILE, sorted.
timed() {  # FILE COMMAND...
    file=$1
    shift
    : >"$work/times"
    for _ in $(seq "$runs"); do
        xclip -selection clipboard -i "$file"
        sleep 0.3
        t0=$(now)
        "$@"
        echo $((($(now) - t0) / 1000000)) >>"$work/times"
    done
    sort -n "$work/times"
}
median() { sed -n "$((($(wc -l <"$1") + 1) / 2))p" "$1"; }
pipeline() { xclip -selection clipboard -o | "$quenrick" --repair | xclip -selection clipboard -i; }

printf 'text: %s bytes of UTF-8 (%s as mojibake), %s runs each\n' "$(wc -c <"$work/correct.txt")" \
    "$(wc -c <"$work/mojibake.txt")" "$runs"
printf '%-44s %8s %8s %8s %10s\n' case min median max "pipeline/us"
for case in repaired unchanged literary; do
    case $case in
        repaired) file=$work/mojibake.txt want=$(md5sum <"$work/correct.txt") args="--clipboard" ;;
        unchanged) file=$work/correct.txt want=$(md5sum <"$work/correct.txt") args="--clipboard" ;;
        literary) file=$work/correct.txt args="--clipboard -f UTF-8 -t Literary"
                  want=$("$quenrick" -f UTF-8 -t Literary "$work/correct.txt" 2>/dev/null | md5sum) ;;
    esac
    # shellcheck disable=SC2086
    timed "$file" "$quenrick" $args >"$work/ours" 2>/dev/null
    got=$(xclip -selection clipboard -o | md5sum)
    [ "$got" = "$want" ] || echo "clipboard.sh: $case: the clipboard does not hold the expected result" >&2
    peer=-
    if [ "$case" != literary ]; then
        timed "$file" pipeline >"$work/peer" 2>/dev/null
        peer=$(awk -v a="$(median "$work/ours")" -v b="$(median "$work/peer")" 'BEGIN { printf "%.2fx", b / a }')
    fi
    printf '%-44s %6s ms %6s ms %6s ms %10s\n' "$case ($args)" "$(head -n 1 "$work/ours")" "$(median "$work/ours")" \
        "$(tail -n 1 "$work/ours")" "$peer"
done
echo "target: 150 ms from the start to the result served; pipeline: its median time over ours"
