#!/usr/bin/env bash
# Installs the Debian packages КЕСТИ needs to build, run and test, when missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # database: embedded engine, server for the remote mode, client, headers, isql
  firebird3.0-server-core firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
  # user interface, report view, keyring
  qt6-base-dev qt6-webengine-dev qtkeychain-qt6-dev libgl1-mesa-dev
  # Qt's own Russian texts: file picker, context menus, message box buttons
  qt6-translations-l10n
  # word processor and spreadsheet for sending reports
  libreoffice-writer-nogui libreoffice-calc-nogui
  # LibreOffice's UNO API: C++ runtime headers, libraries and cppumaker
  libreoffice-dev
  # the tax service's e-filing XML files
  libxml2-dev
  # zip archives of those files, as users download them
  libzip-dev
  # the table across firms as a workbook
  libxlsxwriter-dev
  # tests, benchmarks, fuzzing, headless desktop
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth dbus dbus-x11 gnome-keyring imagemagick
  locales fonts-dejavu-core
  # the tests that look at the connections a process makes
  strace
  # the Debian package: its checks
  desktop-file-utils appstream lintian
  # PDF read back in tests: pdftotext, pdffonts
  poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

# Russian regional settings for the program and the tests that need them.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU.utf8$'; then
  as_root sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  as_root locale-gen
fi
