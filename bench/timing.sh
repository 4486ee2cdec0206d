# Sourced by the scripts that time the command line beside its peers
# (peers.sh, growth.sh): installs what they need, builds the release tree in
# build-bench, and makes a scratch folder in memory with a null device of its
# own (a file where no device can be made). Sets root, work, null, build, q
# (QUENRICK_BENCH_PROGRAM times another build of the program instead) and
# translit, and gives seconds_of and median_seconds.
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh" bench
work=$(mktemp -d -p "$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$work"' EXIT
if mknod "$work/null" c 1 3 2>"$work/mknod.err"; then
  null=$work/null
else
  null=$work/sink
  echo "(no device node here: the null sink is a file)"
fi
build=$root/build-bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENRICK_TESTS=OFF >"$work/build.log"
cmake --build "$build" -j 6 >>"$work/build.log"
q=${QUENRICK_BENCH_PROGRAM:-$build/bin/quenrick}
# iconv transliterates Cyrillic only under a locale whose rules do (the C
# locale gives '?'): Mongolian's, built here rather than installed.
localedef -i mn_MN -f UTF-8 "$work/mn_MN.UTF-8" 2>"$work/localedef.err" || true
translit="env LOCPATH=$work LC_ALL=mn_MN.UTF-8 iconv -f UTF-8 -t ASCII//TRANSLIT"

# seconds_of SINK COMMAND: one run's wall time in nanoseconds, whole process,
# the output going to SINK (a file, replaced each run, or the null device).
seconds_of() {
  local start end
  [ "$1" = "$null" ] || rm -f "$1"
  start=$(date +%s%N)
  bash -c "$2" >"$1" 2>>"$work/stderr.txt"
  end=$(date +%s%N)
  echo $(( end - start ))
}
# The median of the nanosecond figures on standard input, in seconds.
median_seconds() {
  local a
  mapfile -t a < <(sort -n)
  awk -v n="${a[$(( (${#a[@]} - 1) / 2 ))]}" 'BEGIN { printf "%.4f", n / 1e9 }'
}
