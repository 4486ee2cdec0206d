#!/usr/bin/env bash
# Times the command line beside its peers on the same Russian text, at each
# size given, and prints, for each job, the median wall time of each (whole
# process, five runs) and the ratio ours/peer against the target ratio,
# twice: with the output written to a file in memory, and to /dev/null (which
# spares every program its writes; cat then skips its work, so its row has
# none); then the peak memory of each job against its bound of 64 MiB.
# Usage: bench/peers.sh [MIB...]     (default 64 1024)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sizes=("$@")
[ $# -gt 0 ] || sizes=(64 1024)
runs=5
"$root/tools/deps.sh" bench
build=$root/build-bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENRICK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
q=$build/bin/quenrick
work=$(mktemp -d -p "$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$work"' EXIT
# iconv transliterates Cyrillic only under a locale whose rules do (the C
# locale gives '?'): Mongolian's, built here rather than installed.
localedef -i mn_MN -f UTF-8 "$work/mn_MN.UTF-8" 2>/dev/null || true
translit="env LOCPATH=$work LC_ALL=mn_MN.UTF-8 iconv -f UTF-8 -t ASCII//TRANSLIT"

for mib in "${sizes[@]}"; do
echo "== $mib MiB of Russian text"
"$build/bin/bench_conversions" --write-text "$work/ru866.txt" $((mib << 20))
rm -f "$work"/ours.* "$work"/peer.*
"$q" --from Cyr866 --to Win1251 "$work/ru866.txt" -o "$work/ru1251.txt"
"$q" --from Text --to Base64 "$work/ru866.txt" -o "$work/ours.b64"
"$q" --from Text --to UUencode "$work/ru866.txt" -o "$work/ours.uu"
"$q" --from Text --to Quoted "$work/ru866.txt" -o "$work/ours.qp"
"$q" --from Cyr866 --to Literary "$work/ru866.txt" -o "$work/ours.lit"
base64 -w 76 "$work/ru866.txt" >"$work/peer.b64"
uuencode ru866.txt <"$work/ru866.txt" >"$work/peer.uu"
python3 -m quopri "$work/ru866.txt" >"$work/peer.qp"
iconv -f CP1251 -t UTF-8 "$work/ru1251.txt" >"$work/ru.utf8"
iconv -f CP1251 -t KOI8-R "$work/ru1251.txt" >"$work/ru.koi8"

# median_seconds SINK COMMAND...: the median wall time of $runs runs, the
# output going to SINK (a file, replaced each run, or /dev/null).
median_seconds() {
  local sink=$1 times=()
  shift
  for _ in $(seq "$runs"); do
    local start end
    [ "$sink" = /dev/null ] || rm -f "$sink"
    start=$(date +%s%N)
    "$@" >"$sink"
    end=$(date +%s%N)
    times+=($(( end - start )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p" | awk '{printf "%.4f", $1 / 1e9}'
}

peak_mib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1 | awk '{printf "%.1f", $1 / 1024}'; }

printf '%-24s %-28s %6s | %-32s | %-32s\n' job peer target "to a file: peer_s ours_s ratio ok" \
  "to /dev/null: peer_s ours_s ratio ok"
measure() {  # SINK TARGET "PEER COMMAND" "OUR COMMAND"
  local peer ours ratio ok
  peer=$(median_seconds "$1" bash -c "$3")
  ours=$(median_seconds "$1" bash -c "$4")
  ratio=$(awk -v a="$ours" -v b="$peer" 'BEGIN { printf "%.3f", a / b }')
  ok=$(awk -v r="$ratio" -v t="$2" 'BEGIN { print (r <= t) ? "yes" : "NO" }')
  printf '%8s %8s %7s %-4s' "$peer" "$ours" "$ratio" "$ok"
}
row() {  # JOB PEER-LABEL TARGET "PEER COMMAND" "OUR COMMAND"
  local to_file to_null="(cat skips its work)"
  to_file=$(measure "$work/out" "$3" "$4" "$5")
  [ "$2" = cat ] || to_null=$(measure /dev/null "$3" "$4" "$5")
  printf '%-24s %-28s %6s | %-32s | %-32s\n' "$1" "$2" "$3" "$to_file" "$to_null"
}

w=$work
row "recode Win1251->Cyr866" "iconv -f CP1251 -t CP866" 0.12 "iconv -f CP1251 -t CP866 $w/ru1251.txt" \
  "$q --from Win1251 --to Cyr866 $w/ru1251.txt"
row "recode Win1251->Cyr866" "cat" 1.3 "cat $w/ru1251.txt" "$q --from Win1251 --to Cyr866 $w/ru1251.txt"
row "recode Win1251->Cyr866" "recode 1251..866" 0.2 "recode 1251..866 <$w/ru1251.txt" \
  "$q --from Win1251 --to Cyr866 $w/ru1251.txt"
row "recode UTF-8->Koi8-r" "iconv -f UTF-8 -t KOI8-R" 0.15 "iconv -f UTF-8 -t KOI8-R $w/ru.utf8" \
  "$q --from UTF-8 --to Koi8-r $w/ru.utf8"
row "recode Koi8-r->UTF-8" "iconv -f KOI8-R -t UTF-8" 0.15 "iconv -f KOI8-R -t UTF-8 $w/ru.koi8" \
  "$q --from Koi8-r --to UTF-8 $w/ru.koi8"
row "Base64 encode" "base64 -w 76" 0.3 "base64 -w 76 $w/ru866.txt" "$q --from Text --to Base64 $w/ru866.txt"
row "Base64 decode" "base64 -d" 0.3 "base64 -d $w/peer.b64" "$q --from Base64 --to Text $w/peer.b64"
row "Base64 encode" "basez base64mime" 0.5 "base64mime $w/ru866.txt" "$q --from Text --to Base64 $w/ru866.txt"
row "Base64 decode" "basez base64mime -d" 0.5 "base64mime -d $w/peer.b64" "$q --from Base64 --to Text $w/peer.b64"
row "UUencode encode" "uuencode" 0.3 "uuencode x <$w/ru866.txt" "$q --from Text --to UUencode $w/ru866.txt"
row "UUencode decode" "uudecode" 0.3 "uudecode -o /dev/stdout $w/peer.uu" "$q --from UUencode --to Text $w/ours.uu"
row "Quoted encode" "recode ../qp" 0.1 "recode ../qp <$w/ru866.txt" "$q --from Text --to Quoted $w/ru866.txt"
row "Quoted decode" "python3 -m quopri -d" 0.3 "python3 -m quopri -d $w/peer.qp" \
  "$q --from Quoted --to Text $w/ours.qp"
row "Literary" "iconv -t ASCII//TRANSLIT (mn_MN)" 0.05 "$translit $w/ru.utf8" \
  "$q --from Cyr866 --to Literary $w/ru866.txt"
row "Volapyuk" "iconv -t ASCII//TRANSLIT (mn_MN)" 0.05 "$translit $w/ru.utf8" \
  "$q --from Cyr866 --to Volapyuk $w/ru866.txt"
row "Translit" "iconv -t ASCII//TRANSLIT (mn_MN)" 0.05 "$translit $w/ru.utf8" \
  "$q --from Cyr866 --to Translit $w/ru866.txt"
row "Literary back" "iconv -t ASCII//TRANSLIT (mn_MN)" 0.05 "$translit $w/ru.utf8" \
  "$q --from Literary --to Cyr866 $w/ours.lit"

echo
echo "Peak memory (MiB, bound 64) at $mib MiB:"
for job in "Win1251 Cyr866 ru1251.txt" "Text Base64 ru866.txt" "Base64 Text ours.b64" "Text UUencode ru866.txt" \
           "UUencode Text ours.uu" "Text Quoted ru866.txt" "Quoted Text ours.qp" "Cyr866 Literary ru866.txt" \
           "Literary Cyr866 ours.lit" "Cyr866 Volapyuk ru866.txt" "Cyr866 Translit ru866.txt" \
           "UTF-8 Koi8-r ru.utf8" "Koi8-r UTF-8 ru.koi8" "UTF-8 Cyr866 ru.utf8" "Auto Cyr866 ru1251.txt"; do
  set -- $job
  peak=$(peak_mib "$q" --from "$1" --to "$2" "$w/$3")
  printf '  %-24s %8s  %s\n' "$1->$2" "$peak" "$(awk -v p="$peak" 'BEGIN { print (p <= 64) ? "yes" : "NO" }')"
done
done
