#!/usr/bin/env bash
# Sets up, builds and runs quenrick with the given arguments.
# Example: echo 'Привет' | tools/run.sh --from UTF-8 --to Translit
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh" build >&2
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENRICK_TESTS=OFF \
  -DQUENRICK_BENCH=OFF >/dev/null
cmake --build "$root/build-release" -j "$(nproc)" >/dev/null
exec "$root/build-release/bin/quenrick" "$@"
