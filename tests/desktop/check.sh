# Sourced by the desktop tests: the ok/FAIL line of each check and the count
# of those that failed. A test run in parts names the part in $check_part.
failures=0
check() {  # NAME EXPECTED ACTUAL
  local name=${check_part:+$check_part: }$1
  if [ "$2" == "$3" ]; then
    echo "ok: $name"
  else
    echo "FAIL: $name: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
