#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test of КЕСТИ.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
bash scripts/fbserver.sh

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

# A private session bus with an unlocked keyring for the credential tests.
exec dbus-run-session -- bash -c '
  eval "$(echo kesti-test | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  cd build && ctest --output-on-failure -j2 "$@"
' bash "$@"
