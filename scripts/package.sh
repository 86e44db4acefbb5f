#!/usr/bin/env bash
# Builds КЕСТИ without tests and benchmarks and makes its Debian package
# with CPack; prints the path of the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir=${KESTI_PACKAGE_DIR:-build-package}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTI_TESTS=OFF -DKESTI_BENCH=OFF "$@" >/dev/null
cmake --build "$dir" >/dev/null
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls -t "$dir"/kesti_*.deb | head -n 1)
echo "$root/${deb#./}"
