#!/usr/bin/env bash
# Installs what is missing, builds, prepares the working folder of КЕСТИ
# (${KESTI_HOME:-~/kesti}: kesti.dat naming a local database, created when
# missing, Temp/, Temp/Images/ and Reports/) and starts the program there.
# A new database gets the demo period. Without a display it writes every
# analysis page of the demo period with kesti-cli report instead, each
# also kept as Reports/<ACTION>.htm.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh
bash scripts/build.sh

home=${KESTI_HOME:-$HOME/kesti}
mkdir -p "$home/Temp/Images" "$home/Reports"
home=$(cd "$home" && pwd)
db="$home/kesti.fdb"
cli="$root/build/bin/kesti-cli"
if [ ! -e "$db" ]; then
  "$cli" create-db "$db"
  "$cli" import "$db" "$root/build/bin/demo/period.json" > "$home/demo-period"
  echo "Демонстрационный период добавлен (MAS_ID $(cat "$home/demo-period"))."
  # The demo firm's next year, as the tax service's e-filing file.
  "$cli" import-efiling "$db" "$root/build/bin/demo" 2>/dev/null | tail -n 1 > "$home/demo-efiling"
  echo "Период из файла отчетности в формате ФНС добавлен (MAS_ID $(cat "$home/demo-efiling"))."
fi

# One length-prefixed windows-1251 field: length byte, text, zeros up to
# the capacity.
field() {
  local text=$1 capacity=$2 bytes
  bytes=$(printf '%s' "$text" | iconv -f UTF-8 -t WINDOWS-1251 | wc -c)
  if [ "$bytes" -gt "$capacity" ]; then
    echo "run.sh: \"$text\" is longer than $capacity characters" >&2
    exit 1
  fi
  printf "\\$(printf '%03o' "$bytes")"
  printf '%s' "$text" | iconv -f UTF-8 -t WINDOWS-1251
  head -c $((capacity - bytes)) /dev/zero
}

# The settings record: server, mode, path, user, password (kept empty: the
# embedded engine needs none, and a password never goes into this file).
if [ ! -e "$home/kesti.dat" ]; then
  umask 077   # for its owner only
  {
    field "" 50
    field "L" 1
    field "$db" 255
    field "SYSDBA" 50
    field "" 50
  } > "$home/kesti.dat.new"
  mv "$home/kesti.dat.new" "$home/kesti.dat"
fi

if [ -f "$root/build/bin/Images/2-4.gif" ]; then
  cp "$root/build/bin/Images/2-4.gif" "$home/Temp/Images/2-4.gif"
fi

# The program takes the decimal separator and the date format from the
# user's locale; where that is C or POSIX (no regional settings at all), it
# runs in Russian ones.
numeric=${LC_ALL:-${LC_NUMERIC:-${LANG:-}}}
case "$numeric" in
  ""|C|POSIX|C.*|POSIX.*) export LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 ;;
esac

cd "$home"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Нет дисплея: окно КЕСТИ не может быть показано. Вместо этого записываются страницы анализов демонстрационного периода:"
  mas_id=$(cat "$home/demo-period" 2>/dev/null || true)
  [ -n "$mas_id" ] || mas_id=$("$cli" list "$db" | head -n 1 | cut -f 1)
  if [ -z "$mas_id" ]; then
    echo "В базе $db нет ни одного периода." >&2
    exit 1
  fi
  # Some analyses share a page file (T6_07 and T6_07_2 both write
  # Temp/6-07), so each page is also copied under its action's name, its
  # picture beside it.
  mkdir -p "$home/Reports/Images"
  if [ -f "$home/Temp/Images/2-4.gif" ]; then
    cp "$home/Temp/Images/2-4.gif" "$home/Reports/Images/2-4.gif"
  fi
  for action in $("$cli" analyses); do
    out=$("$cli" report "$db" "$mas_id" "$action" --workdir "$home")
    page=${out%%$'\n'*}
    case "$page" in
      /*) ;;
      *) page="$home/$page" ;;
    esac
    cp "$page" "$home/Reports/$action.htm"
    echo "$home/Reports/$action.htm"
  done
  exit 0
fi
exec "$root/build/bin/kesti" "$@"
