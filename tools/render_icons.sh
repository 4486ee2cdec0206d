#!/usr/bin/env bash
# Renders the program's icon (resources/icons/quenrick.svg) into the PNG sizes
# a desktop's icon theme looks for; the results are committed beside it.
# Usage: tools/render_icons.sh        (needs rsvg-convert: librsvg2-bin)
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" quenrick.svg -o "quenrick-$size.png"
done
