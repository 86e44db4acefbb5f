#!/usr/bin/env bash
# The Debian package of the build folder $1: built with CPack, checked by
# lintian and the desktop validators, installed with dpkg -i, used
# (kesti-cli analyses, an offscreen start of the installed kesti from a new
# home folder) and removed again. Needs root; exit 77 (skipped) otherwise.
set -euo pipefail
build=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing a package needs root"
  exit 77
fi
# One run on the machine at a time: every worktree's run installs the same
# package name into /usr.
exec 9>/var/lock/kesti-package-test.lock
flock -w 1800 9
if dpkg-query -W -f='${Status}' kesti 2>/dev/null | grep -q 'install ok installed'; then
  echo "skipped: a package kesti is installed on this machine already; it is left alone"
  exit 77
fi

work=$(mktemp -d /tmp/kesti-package-test.XXXXXX)
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then
    dpkg --purge kesti >/dev/null || echo "could not remove the package kesti" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/cpack/kesti_*.deb)
echo "package: $deb"
dpkg-deb -I "$deb" | sed -n '/Depends/p'
# A desktop user gets the office that shows the copies; the one without a
# desktop part still satisfies the dependency.
depends=$(dpkg-deb -f "$deb" Depends)
for office in writer calc; do
  grep -q "libreoffice-$office | libreoffice-$office-nogui" <<<"$depends" \
    || { echo "Depends does not prefer libreoffice-$office: $depends" >&2; exit 1; }
done
# The libraries the import reads its files with, found from the binaries.
for lib in libxml2 libzip; do
  grep -q "$lib" <<<"$depends" || { echo "Depends lacks $lib: $depends" >&2; exit 1; }
done

if command -v lintian >/dev/null; then
  lintian --no-tag-display-limit "$deb" >"$work/lintian.txt" 2>&1 || true
  cat "$work/lintian.txt"
  if grep -q '^E: ' "$work/lintian.txt"; then
    echo "lintian reports errors" >&2
    exit 1
  fi
fi

dpkg -i "$deb"
installed=1
for f in /usr/bin/kesti /usr/bin/kesti-cli /usr/lib/kesti/libKestiRep.so /usr/lib/kesti/libKestiExp.so \
         /usr/lib/kesti/libKestiCliPages.so /usr/lib/kesti/libKestiCliImport.so \
         /usr/share/kesti/Images/2-4.gif /usr/share/kesti/demo/period.json \
         /usr/share/applications/ru.kesti.Kesti.desktop /usr/share/metainfo/ru.kesti.Kesti.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/kesti.svg /usr/share/icons/hicolor/48x48/apps/kesti.png \
         /usr/share/man/man1/kesti-cli.1.gz /usr/share/bash-completion/completions/kesti-cli; do
  [ -e "$f" ] || { echo "missing: $f" >&2; exit 1; }
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate /usr/share/applications/ru.kesti.Kesti.desktop
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net /usr/share/metainfo/ru.kesti.Kesti.metainfo.xml
fi

# The manual page lists every command of the usage text.
for c in $(/usr/bin/kesti-cli help | sed -n 's/^  kesti-cli \([a-z-]*\).*/\1/p' | grep -v '^help$'); do
  zcat /usr/share/man/man1/kesti-cli.1.gz | grep -q "^\.B $(printf '%s' "$c" | sed 's/-/\\\\-/g')\$" \
    || { echo "the manual page lacks $c" >&2; exit 1; }
done
# The completion offers the commands.
words=$(bash -c 'source /usr/share/bash-completion/completions/kesti-cli; COMP_WORDS=(kesti-cli ba); COMP_CWORD=1; _kesti_cli; echo "${COMPREPLY[*]}"')
[ "$words" = "backup" ] || { echo "completion of 'ba' gave: $words" >&2; exit 1; }

/usr/bin/kesti-cli analyses >"$work/analyses.txt"
grep -qx T2_02 "$work/analyses.txt" || { echo "kesti-cli analyses: no T2_02" >&2; exit 1; }

# The installed program from a new home folder: the first start makes it.
home="$work/home"
mkdir -p "$home"
(cd / && env -u KESTI_HOME -u KESTI_CONF HOME="$home" QT_QPA_PLATFORM=offscreen \
   timeout 120 /usr/bin/kesti --home --quit-when-idle)
for f in kesti.dat kesti.fdb Temp/Images/2-4.gif Reports; do
  [ -e "$home/kesti/$f" ] || { echo "the first start made no $f" >&2; exit 1; }
done
/usr/bin/kesti-cli list "$home/kesti/kesti.fdb" | grep -q . || { echo "no demo period" >&2; exit 1; }
# kesti-cli's import module, installed beside the libraries: home puts the
# demo periods, one of them an e-filing file, into a new database.
/usr/bin/kesti-cli home "$work/cli-home" >/dev/null
[ "$(/usr/bin/kesti-cli list "$work/cli-home/kesti.fdb" | wc -l)" -ge 4 ] \
  || { echo "kesti-cli home made no demo periods" >&2; exit 1; }
echo "package test passed"
