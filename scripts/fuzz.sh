#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTI_FUZZ=ON -DKESTI_TESTS=OFF -DKESTI_BENCH=OFF >/dev/null
cmake --build build-fuzz
for f in build-fuzz/bin/fuzz_*; do
  name=$(basename "$f")
  mkdir -p "build-fuzz/corpus/$name"
  echo "== $name for ${seconds}s"
  # Seeds kept in the repository are read, never written.
  seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  "$f" -max_total_time="$seconds" -print_final_stats=1 "build-fuzz/corpus/$name" "${seeds[@]}"
done
