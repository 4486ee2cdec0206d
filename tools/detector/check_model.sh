#!/bin/sh
# Regenerates the letter-pair models (Russian and English) into temporary
# files and compares them with the committed ones. Exit 77 (skipped) when a
# corpus package is not installed (tools/deps.sh test installs them).
#   check_model.sh [REPO_ROOT]
set -eu
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
for package in manpages-ru debian-faq-ru developers-reference-ru maint-guide-ru aptitude-doc-ru \
               manpages manpages-dev debian-reference-en debian-faq developers-reference maint-guide aptitude-doc-en; do
    if ! dpkg -s "$package" >/dev/null 2>&1; then
        echo "skipped: $package is not installed (tools/deps.sh test installs it)"
        exit 77
    fi
done
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT
for language in russian english; do
    python3 "$root/tools/detector/gen_model.py" --language "$language" --out "$fresh"
    if ! diff -u "$root/ztdll/model/$language.inc" "$fresh"; then
        echo "ztdll/model/$language.inc differs from what tools/detector/gen_model.py makes now" >&2
        exit 1
    fi
done
echo "models regenerate unchanged"
