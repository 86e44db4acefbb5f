#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test of КЕСТИ.
# With KESTI_SANITIZE=1 the tests are built into build-asan/ with
# AddressSanitizer and UBSan and must run without a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
if [ "${KESTI_SANITIZE:-0}" = 1 ]; then
  export KESTI_BUILD_DIR=build-asan
  bash scripts/build.sh -DKESTI_SANITIZE=ON -DKESTI_BENCH=OFF
  # Qt WebEngine's Chromium frees some objects through a base of another
  # size, which the new/delete size check would stop on. The leak check
  # stays off: its tracer itself crashed now and then at the exit of
  # processes whose database engine threads were still ending ("Tracer
  # caught signal 11"), failing tests that had passed. Run with
  # ASAN_OPTIONS=detect_leaks=1 and LSAN_OPTIONS=suppressions=scripts/lsan.supp
  # to look for leaks by hand.
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1:new_delete_type_mismatch=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  export KESTI_BUILD_DIR=build
  bash scripts/build.sh
fi
# A server this run starts is stopped at its end; one that was running
# before (other programs use it) is left alone.
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
fb_run=$(mktemp -d)
chmod 755 "$fb_run"
as_root chown firebird "$fb_run"
stop_started_server() {
  # The guardian ends with the server when the server stops normally.
  if [ -s "$fb_run/server.pid" ]; then as_root kill "$(cat "$fb_run/server.pid")" 2>/dev/null || true; fi
  as_root rm -rf "$fb_run"
}
trap stop_started_server EXIT
KESTI_FB_PIDFILE="$fb_run/server.pid" bash scripts/fbserver.sh

export KESTI_TEST_FB_HOST=127.0.0.1
export KESTI_TEST_FB_DIR=/tmp/kesti-fb-tests
mkdir -p "$KESTI_TEST_FB_DIR" && chmod 1777 "$KESTI_TEST_FB_DIR"
pw_file=/etc/firebird/3.0/SYSDBA.password
if [ -r "$pw_file" ]; then
  KESTI_TEST_FB_PASSWORD=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$pw_file")
  export KESTI_TEST_FB_PASSWORD
fi
export QT_QPA_PLATFORM=offscreen
# Chromium refuses to start its sandbox as root; only the tests run that way.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

# Tests at once: half the cores, between 2 and 4 (the office, the web
# engine and the engine's own threads share the rest).
jobs=$(( $(nproc) / 2 ))
[ "$jobs" -lt 2 ] && jobs=2
[ "$jobs" -gt 4 ] && jobs=4
export KESTI_TEST_JOBS=$jobs

# A private session bus with an unlocked keyring for the credential tests.
dbus-run-session -- bash -c '
  eval "$(echo kesti-test | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  cd "$KESTI_BUILD_DIR" && ctest --output-on-failure -j"$KESTI_TEST_JOBS" "$@"
' bash "$@"
