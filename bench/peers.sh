#!/usr/bin/env bash
# Times the command line beside its peers on the same Russian text, at each
# size given, every job of the performance table in the README: the peer and
# we run in turn, RUNS times (QUENRICK_BENCH_RUNS, default 5, at least 3),
# and each figure is the median of its runs, whole process. Each job is timed
# twice: with the output written to a file in memory, and to a null device
# made here (which spares every program its writes; cat then skips its work,
# so its row has none). Then Auto to UTF-8 in GB/s from file to file, -i on
# 10,000 small files against enconv (files a second), and the peak memory of
# each job against its bound of 64 MiB.
# QUENRICK_BENCH_PROGRAM times another build of the program instead.
# Usage: bench/peers.sh [MIB...]     (default 64 1024)
set -euo pipefail
sizes=("$@")
[ $# -gt 0 ] || sizes=(64 1024)
runs=${QUENRICK_BENCH_RUNS:-5}
[ "$runs" -ge 3 ] || runs=3
. "$(dirname "$0")/timing.sh"
median() { median_seconds; }

# measure SINK TARGET "PEER COMMAND" "OUR COMMAND": peer and ours in turn.
measure() {
  local i peer=() ours=() p o ratio ok
  for i in $(seq "$runs"); do
    peer+=("$(seconds_of "$1" "$3")")
    ours+=("$(seconds_of "$1" "$4")")
  done
  p=$(printf '%s\n' "${peer[@]}" | median)
  o=$(printf '%s\n' "${ours[@]}" | median)
  ratio=$(awk -v a="$o" -v b="$p" 'BEGIN { printf "%.3f", a / b }')
  ok=$(awk -v r="$ratio" -v t="$2" 'BEGIN { print (r <= t) ? "yes" : "NO" }')
  printf '%8s %8s %7s %-4s' "$p" "$o" "$ratio" "$ok"
}
row() {  # JOB PEER-LABEL TARGET "PEER COMMAND" "OUR COMMAND"
  local to_file to_null="(cat skips its work)"
  to_file=$(measure "$work/out" "$3" "$4" "$5")
  [ "$2" = cat ] || to_null=$(measure "$null" "$3" "$4" "$5")
  printf '%-24s %-28s %6s | %-32s | %-32s\n' "$1" "$2" "$3" "$to_file" "$to_null"
}

for mib in "${sizes[@]}"; do
echo "== $mib MiB of Russian text, the median of $runs runs each"
w=$work
"$build/bin/bench_conversions" --write-text "$w/ru866.txt" $((mib << 20))
rm -f "$w"/ours.* "$w"/peer.*
"$q" --from Cyr866 --to Win1251 "$w/ru866.txt" -o "$w/ru1251.txt" 2>>"$w/stderr.txt"
"$q" --from Text --to Base64 "$w/ru866.txt" -o "$w/ours.b64"
"$q" --from Text --to UUencode "$w/ru866.txt" -o "$w/ours.uu"
"$q" --from Text --to Quoted "$w/ru866.txt" -o "$w/ours.qp"
"$q" --from Cyr866 --to Literary "$w/ru866.txt" -o "$w/ours.lit"
base64 -w 76 "$w/ru866.txt" >"$w/peer.b64"
uuencode ru866.txt <"$w/ru866.txt" >"$w/peer.uu"
python3 -m quopri "$w/ru866.txt" >"$w/peer.qp"
iconv -f CP1251 -t UTF-8 "$w/ru1251.txt" >"$w/ru.utf8"
iconv -f CP1251 -t KOI8-R "$w/ru1251.txt" >"$w/ru.koi8"

printf '%-24s %-28s %6s | %-32s | %-32s\n' job peer target "to a file: peer_s ours_s ratio ok" \
  "to a null device: peer_s ours_s ratio ok"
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

# Auto to UTF-8 from file to file, against its own target of 1 GB/s.
auto=()
for i in $(seq "$runs"); do auto+=("$(seconds_of "$w/out" "$q --from Auto --to UTF-8 $w/ru1251.txt")"); done
s=$(printf '%s\n' "${auto[@]}" | median)
printf '%-24s %-28s %6s | %s s, %s GB/s %s\n' "Auto->UTF-8 (Win1251)" "file to file" ">= 1" "$s" \
  "$(awk -v s="$s" -v b=$((mib << 20)) 'BEGIN { printf "%.2f", b / s / 1e9 }')" \
  "$(awk -v s="$s" -v b=$((mib << 20)) 'BEGIN { print (b / s / 1e9 >= 1) ? "yes" : "NO" }')"
rm -f "$w/out"

echo
echo "Peak memory (MiB, bound 64) at $mib MiB:"
for job in "Win1251 Cyr866 ru1251.txt" "Text Base64 ru866.txt" "Base64 Text ours.b64" "Text UUencode ru866.txt" \
           "UUencode Text ours.uu" "Text Quoted ru866.txt" "Quoted Text ours.qp" "Cyr866 Literary ru866.txt" \
           "Literary Cyr866 ours.lit" "Cyr866 Volapyuk ru866.txt" "Cyr866 Translit ru866.txt" \
           "UTF-8 Koi8-r ru.utf8" "Koi8-r UTF-8 ru.koi8" "UTF-8 Cyr866 ru.utf8" "Auto Cyr866 ru1251.txt" \
           "Auto UTF-8 ru1251.txt"; do
  set -- $job
  peak=$(/usr/bin/time -f %M "$q" --from "$1" --to "$2" "$w/$3" 2>&1 >"$null" | tail -n 1 | awk '{printf "%.1f", $1 / 1024}')
  printf '  %-24s %8s  %s\n' "$1->$2" "$peak" "$(awk -v p="$peak" 'BEGIN { print (p <= 64) ? "yes" : "NO" }')"
done
rm -f "$w"/ours.* "$w"/peer.* "$w"/ru*
done

# -i on 10,000 small files in Windows-1251 to UTF-8, beside enconv's files a
# second (target: three times as many); a fresh copy of the files each run.
echo
echo "== -i on 10,000 small files (Windows-1251 to UTF-8), the median of $runs runs each"
"$build/bin/bench_conversions" --write-text "$work/small.866" $((32 << 20))
"$q" --from Cyr866 --to Win1251 "$work/small.866" -o "$work/small.1251" 2>>"$work/stderr.txt"
mkdir "$work/files"
head -c 30000000 "$work/small.1251" | split -C 3000 -a 5 -d - "$work/files/f"
ls "$work/files" | head -n 10000 >"$work/names.txt"
in_place() {  # COMMAND: its time on a fresh copy of the files
  rm -rf "$work/copy" && cp -r "$work/files" "$work/copy"
  (cd "$work/copy" && seconds_of "$work/out" "$1")
}
peer=() ours=()
for i in $(seq "$runs"); do
  peer+=("$(in_place "xargs -a $work/names.txt enconv -L ru -x UTF-8")")
  ours+=("$(in_place "xargs -a $work/names.txt $q -i -t UTF-8")")
done
p=$(printf '%s\n' "${peer[@]}" | median)
o=$(printf '%s\n' "${ours[@]}" | median)
awk -v p="$p" -v o="$o" 'BEGIN { printf "enconv %.3f s (%.0f files/s), quenrick -i %.3f s (%.0f files/s): %.1f times, target 3 %s\n",
  p, 10000 / p, o, 10000 / o, p / o, (p / o >= 3) ? "yes" : "NO" }'
