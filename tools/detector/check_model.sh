#!/bin/sh
# Regenerates the detector's model into a temporary file and compares it with
# the committed one. Exit 77 (skipped) when a corpus package is not installed
# (tools/deps.sh test installs them).
#   check_model.sh [REPO_ROOT]
set -eu
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
for package in manpages-ru debian-faq-ru developers-reference-ru maint-guide-ru aptitude-doc-ru; do
    if ! dpkg -s "$package" >/dev/null 2>&1; then
        echo "skipped: $package is not installed (tools/deps.sh test installs it)"
        exit 77
    fi
done
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT
python3 "$root/tools/detector/gen_model.py" --out "$fresh"
if ! diff -u "$root/ztdll/model/russian.inc" "$fresh"; then
    echo "ztdll/model/russian.inc differs from what tools/detector/gen_model.py makes now" >&2
    exit 1
fi
echo "model regenerates unchanged"
