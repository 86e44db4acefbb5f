#!/usr/bin/env bash
# Configures and builds КЕСТИ into build/ (programs and libraries in build/bin),
# or into the folder KESTI_BUILD_DIR names.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${KESTI_BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir"
