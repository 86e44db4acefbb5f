#!/usr/bin/env bash
# Builds (optimised) and runs every benchmark of КЕСТИ, printing its figures:
# each the median of KESTI_BENCH_REPETITIONS runs (5 by default) beside the
# mean, the standard deviation and the coefficient of variation of those
# runs. The benchmark processes draw offscreen; the programs they start as a
# user does, and the windows they drive, are on an X display: an Xvfb of
# the script's own unless DISPLAY names one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTI_TESTS=OFF >/dev/null
cmake --build build-bench
if [ -z "${DISPLAY:-}" ]; then
  displayfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null; rm -f "$displayfile"' EXIT
  for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
  [ -s "$displayfile" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$displayfile")"
fi
export QT_QPA_PLATFORM=offscreen
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
repetitions=${KESTI_BENCH_REPETITIONS:-5}
cd build-bench/bin
for b in ./bench_*; do
  echo "== $b"
  "$b" --benchmark_counters_tabular=true --benchmark_repetitions="$repetitions" \
       --benchmark_report_aggregates_only=true
done
