# Sourced by the corpus benchmarks (detect.sh, repair.sh, correct.sh), whose
# first argument is BUILD_DIR: installs what they need, builds the release
# tree in build-bench when no BUILD_DIR is given, and makes a scratch folder.
# Sets here (the repository), build, quenrick and work.
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
"$here/tools/deps.sh" bench >&2
if [ -z "${1:-}" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENRICK_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$(nproc)" >/dev/null
fi
quenrick=$(cd "$build" && pwd)/bin/quenrick
[ -x "$quenrick" ] || { echo "$(basename "$0"): no $quenrick; build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
