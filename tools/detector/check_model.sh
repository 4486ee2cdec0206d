#!/bin/sh
# Regenerates the models (Russian and English letter pairs, Russian word
# forms) into temporary files and compares them with the committed ones.
# Exit 77 (skipped) when a corpus package is not installed (tools/deps.sh
# test installs them).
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
for model in russian english russian_words; do
    case $model in
        russian_words) python3 "$root/tools/detector/gen_model.py" --words --out "$fresh" ;;
        *) python3 "$root/tools/detector/gen_model.py" --language "$model" --out "$fresh" ;;
    esac
    if ! diff -u "$root/ztdll/model/$model.inc" "$fresh" >/dev/null; then
        diff -u "$root/ztdll/model/$model.inc" "$fresh" | head -40
        echo "ztdll/model/$model.inc differs from what tools/detector/gen_model.py makes now" >&2
        exit 1
    fi
done
echo "models regenerate unchanged"
