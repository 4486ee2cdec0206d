#!/usr/bin/env bash
# Cost as the work grows: every mode of the command line timed from 1 MiB to
# 4 GiB of input (or the sizes in MiB given), the output going to a null
# device made here, beside its peer where it has one, with its peak memory
# against the bound of 64 MiB. Our figure is the median of three runs, the
# peer's of three below 1 GiB and one from there on. Prints two Markdown
# tables for the README's performance section: the seconds (ours / the
# peer's), and our MB/s of input with the peak memory; each mode's row goes
# to standard error as it is done.
# The inputs live in memory (/dev/shm) one mode at a time; about twice the
# largest size must be free there.
# QUENRICK_BENCH_PROGRAM times another build of the program instead.
# Usage: bench/growth.sh [MIB...]     (default 1 16 256 1024 4096)
set -euo pipefail
sizes=("$@")
[ $# -gt 0 ] || sizes=(1 16 256 1024 4096)
. "$(dirname "$0")/timing.sh"

# CP866 text of about N bytes, made of a 16 MiB block so that no program holds it whole.
"$build/bin/bench_conversions" --write-text "$work/block.866" $((16 << 20))
text_of() {  # BYTES FILE
  local cb=$1 out=$2
  : >"$out"
  while [ "$(stat -c %s "$out")" -lt "$cb" ]; do cat "$work/block.866" >>"$out"; done
  truncate -s "$cb" "$out"
}
# The input a mode reads, about BYTES long: made from the text by a conversion of ours or the peer's.
make_input() {  # KIND BYTES FILE
  local kind=$1 cb=$2 out=$3 src=$work/src.866
  case $kind in
    cp866) text_of "$cb" "$out"; return ;;
    cp1251) text_of "$cb" "$src"; "$q" -f Cyr866 -t Win1251 "$src" -o "$out" 2>>"$work/stderr.txt" ;;
    koi8) text_of "$cb" "$src"; "$q" -f Cyr866 -t Koi8-r "$src" -o "$out" 2>>"$work/stderr.txt" ;;
    utf8) text_of $((cb * 4 / 7)) "$src"; "$q" -f Cyr866 -t Win1251 "$src" -o "$out.1251" 2>>"$work/stderr.txt"
          "$q" -f Win1251 -t UTF-8 "$out.1251" -o "$out"; rm -f "$out.1251" ;;
    b64) text_of $((cb * 57 / 77)) "$src"; base64 -w 76 "$src" >"$out" ;;
    uu-ours) text_of $((cb * 45 / 63)) "$src"; "$q" -f Text -t UUencode "$src" -o "$out" ;;
    uu-peer) text_of $((cb * 45 / 62)) "$src"; uuencode x <"$src" >"$out" ;;
    qp-ours) text_of $((cb * 10 / 26)) "$src"; "$q" -f Text -t Quoted "$src" -o "$out" ;;
    qp-peer) text_of $((cb * 10 / 26)) "$src"; python3 -m quopri "$src" >"$out" ;;
    literary) text_of $((cb * 10 / 11)) "$src"; "$q" -f Cyr866 -t Literary "$src" -o "$out" ;;
    volapyuk) text_of $((cb * 10 / 12)) "$src"; "$q" -f Cyr866 -t Volapyuk "$src" -o "$out" ;;
    translit) text_of "$cb" "$src"; "$q" -f Cyr866 -t Translit "$src" -o "$out" ;;
  esac
  rm -f "$src"
}

median_of() {  # RUNS COMMAND
  local i
  for i in $(seq "$1"); do seconds_of "$null" "$2"; done | median_seconds
}
peak_mib() { /usr/bin/time -f %M bash -c "$1" 2>&1 >"$null" | tail -n 1 | awk '{printf "%.0f", $1 / 1024}'; }

# name | our input kind | our command (IN the input) | peer input kind | peer command | peer label
modes=(
  "recode Win1251->Cyr866|cp1251|$q -f Win1251 -t Cyr866 IN|cp1251|iconv -f CP1251 -t CP866 IN|iconv"
  "recode UTF-8->Koi8-r|utf8|$q -f UTF-8 -t Koi8-r IN|utf8|iconv -f UTF-8 -t KOI8-R IN|iconv"
  "recode Koi8-r->UTF-8|koi8|$q -f Koi8-r -t UTF-8 IN|koi8|iconv -f KOI8-R -t UTF-8 IN|iconv"
  "UTF-8->Cyr866|utf8|$q -f UTF-8 -t Cyr866 IN|utf8|iconv -f UTF-8 -t CP866//TRANSLIT IN|iconv"
  "Cyr866->EBCDIC|cp866|$q -f Cyr866 -t EBCDIC IN|||"
  "Auto->UTF-8|cp1251|$q -f Auto -t UTF-8 IN|||"
  "Auto->Cyr866|koi8|$q -f Auto -t Cyr866 IN|||"
  "--repair (correct text)|utf8|$q --repair IN|||"
  "Base64 encode|cp866|$q -f Text -t Base64 IN|cp866|base64 -w 76 IN|base64"
  "Base64 decode|b64|$q -f Base64 -t Text IN|b64|base64 -d IN|base64 -d"
  "UUencode encode|cp866|$q -f Text -t UUencode IN|cp866|uuencode x <IN|uuencode"
  "UUencode decode|uu-ours|$q -f UUencode -t Text IN|uu-peer|uudecode -o /dev/stdout IN|uudecode"
  "Quoted encode|cp866|$q -f Text -t Quoted IN|cp866|recode ../qp <IN|recode"
  "Quoted decode|qp-ours|$q -f Quoted -t Text IN|qp-peer|python3 -m quopri -d IN|quopri"
  "Literary|cp866|$q -f Cyr866 -t Literary IN|utf8|$translit IN|iconv //TRANSLIT"
  "Literary back|literary|$q -f Literary -t Cyr866 IN|||"
  "Volapyuk|cp866|$q -f Cyr866 -t Volapyuk IN|||"
  "Volapyuk back|volapyuk|$q -f Volapyuk -t Cyr866 IN|||"
  "Translit|cp866|$q -f Cyr866 -t Translit IN|||"
  "Translit back|translit|$q -f Translit -t Cyr866 IN|||"
  "ICAO|utf8|$q -f UTF-8 -t ICAO IN|||"
  "GOST-B|utf8|$q -f UTF-8 -t GOST-B IN|||"
)

header="| mode | peer |"
rule="|---|---|"
for mib in "${sizes[@]}"; do
  header+=" $( [ "$mib" -ge 1024 ] && echo "$((mib / 1024)) GiB" || echo "$mib MiB") |"
  rule+="---|"
done
times=() speeds=()
for mode in "${modes[@]}"; do
  IFS='|' read -r name kind ours peer_kind peer label <<<"$mode"
  line="| $name | ${label:--} |"
  speed="| $name |"
  peak_max=0
  for mib in "${sizes[@]}"; do
    cb=$((mib << 20))
    make_input "$kind" $cb "$work/in"
    cb_in=$(stat -c %s "$work/in")
    t_ours=$(median_of 3 "${ours//IN/$work/in}")
    peak=$(peak_mib "${ours//IN/$work/in}")
    [ "$peak" -gt "$peak_max" ] && peak_max=$peak
    cell="$t_ours"
    if [ -n "$peer" ]; then
      [ "$peer_kind" = "$kind" ] || { rm -f "$work/in"; make_input "$peer_kind" $cb "$work/in"; }
      t_peer=$(median_of "$( [ "$mib" -ge 1024 ] && echo 1 || echo 3)" "${peer//IN/$work/in}")
      cell+=" / $t_peer"
    fi
    rm -f "$work/in"
    line+=" $cell |"
    speed+=" $(awk -v b="$cb_in" -v s="$t_ours" 'BEGIN { printf "%.0f", (s > 0) ? b / s / 1e6 : 0 }') |"
  done
  times+=("$line")
  speeds+=("$speed $peak_max |")
  echo "$line  $speed $peak_max |" >&2
done
echo "Seconds, whole process, for the input (ours / the peer's):"
echo
echo "$header"
echo "$rule"
printf '%s\n' "${times[@]}"
echo
echo "Our MB/s of input, and the peak memory over all sizes:"
echo
echo "${header/| mode | peer |/| mode |} peak MiB |"
echo "${rule/|---|---|/|---|}---|"
printf '%s\n' "${speeds[@]}"
