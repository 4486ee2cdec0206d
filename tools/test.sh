#!/usr/bin/env bash
# Sets up and runs every test: the normal build (with the package test), the threading tests under
# ThreadSanitizer, a short fuzz run of every decoder and conversion step, the
# desktop end-to-end tests on Xvfb, and the whole suite under AddressSanitizer
# and UndefinedBehaviorSanitizer.
# Usage: tools/test.sh        (QUENRICK_FUZZ_SECONDS sets each fuzz run, default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
fuzz_seconds=${QUENRICK_FUZZ_SECONDS:-20}

tools/deps.sh test

configure_and_build() {  # DIR ARGS...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

echo "== build and test"
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENRICK_WERROR=ON
ctest --test-dir build -j "$jobs" -LE desktop --output-on-failure

echo "== the threading and job tests under ThreadSanitizer"
configure_and_build build-tsan -DQUENRICK_SANITIZE=thread -DQUENRICK_BENCH=OFF -DQUENRICK_WERROR=ON
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j "$jobs" -L 'threads|program' --output-on-failure

echo "== fuzzing, ${fuzz_seconds}s a target"
CXX=clang++ cmake -S "$root" -B build-fuzz -G Ninja -DQUENRICK_FUZZ=ON -DQUENRICK_SANITIZE=address,undefined \
  -DQUENRICK_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzzers
for target in build-fuzz/bin/fuzz_*; do
  corpus=build-fuzz/corpus/$(basename "$target")
  mkdir -p "$corpus"
  # Inputs that once found a fault run first, every time.
  seeds=$root/tests/fuzz/seeds/$(basename "$target")
  if [ -d "$seeds" ]; then cp "$seeds"/* "$corpus"/; fi
  log=$corpus.log
  if ! "$target" -max_total_time="$fuzz_seconds" -max_len=4096 -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzzing $(basename "$target") found a fault" >&2
    exit 1
  fi
  echo "$(basename "$target"): $(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*') runs, nothing found"
done

echo "== the desktop: the real program on Xvfb (screenshots in build/desktop-screenshots)"
ctest --test-dir build -L desktop --output-on-failure

echo "== the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer"
configure_and_build build-asan -DQUENRICK_SANITIZE=address,undefined -DQUENRICK_BENCH=OFF
# The package is built from the sources whatever the tree, once above is enough.
# The desktop runs one program at a time, as above; its 135 MB case measures
# time and memory, which the sanitizers' own cost makes meaningless there.
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-asan -j "$jobs" -LE 'package|desktop' --output-on-failure
ctest --test-dir build-asan -L desktop -E desktop_clipboard_big --output-on-failure
