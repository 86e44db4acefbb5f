#!/usr/bin/env bash
# Builds (optimised) and runs every benchmark of КЕСТИ, printing its figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTI_TESTS=OFF >/dev/null
cmake --build build-bench
export QT_QPA_PLATFORM=offscreen
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
cd build-bench/bin
for b in ./bench_*; do
  echo "== $b"
  "$b" --benchmark_counters_tabular=true
done
