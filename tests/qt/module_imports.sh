#!/usr/bin/env bash
# The driver boundary, checked on the binaries: what the display module takes
# from the executable, and what the executable offers, are only the platform's
# public calls (declared in os2.h, pmaction.h or pmdriver.h); the module's
# sources include nothing else of the platform.
# Usage: module_imports.sh MODULE EXECUTABLE SOURCE_DIR
set -euo pipefail
module=$1 exe=$2 src=$3
public_headers=("$src/os2/os2.h" "$src/os2/pm/pmaction.h" "$src/os2/pm/pmdriver.h")
fail=0

# Names (demangled, without parameters) a symbol list holds.
names() { c++filt | sed -E 's/\(.*$//' | sort -u; }
declared() { grep -qE "(^|[^A-Za-z0-9_])$1\(" "${public_headers[@]}"; }

# The executable's own symbols carry no version (the C library's do); a
# sanitizer's runtime adds some of its own.
ours() { nm -D --defined-only "$exe" | awk '$3 !~ /@/ && $3 !~ /^__(asan|ubsan|lsan|tsan|sanitizer)_/ {print $3}' | sort -u; }
exported=$(ours | names)
imports=$(comm -12 <(nm -D --undefined-only "$module" | awk '{print $2}' | sort -u) <(ours) | names)
[ -n "$imports" ] || { echo "the module takes nothing from the executable: wrong files?"; exit 1; }

for name in $exported; do
  declared "$name" || { echo "the executable exports $name, which is not a public call"; fail=1; }
done
for name in $imports; do
  declared "$name" || { echo "the module imports $name, which is not a public call"; fail=1; }
done

# Platform headers the module's sources include.
while IFS= read -r inc; do
  case $inc in
    os2/os2.h | os2/pm/pmaction.h | os2/pm/pmdriver.h | os2/display/qt/*) ;;
    os2/*) echo "the module includes $inc"; fail=1 ;;
  esac
done < <(grep -ho '#include "[^"]*"' "$src"/os2/display/qt/*.cpp "$src"/os2/display/qt/*.h | sed 's/#include "\(.*\)"/\1/' | sort -u)
if grep -n 'pm::' "$src"/os2/display/qt/*.cpp "$src"/os2/display/qt/*.h; then
  echo "the module reaches into the model's internals"; fail=1
fi

[ $fail -eq 0 ] && echo "$(wc -w <<<"$imports") imports, $(wc -w <<<"$exported") exports: all public calls"
exit $fail
