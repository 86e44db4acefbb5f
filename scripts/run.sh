#!/usr/bin/env bash
# Installs what is missing, builds and starts КЕСТИ in its working folder
# (${KESTI_HOME:-~/kesti}), which the program makes at its first start:
# kesti.dat naming a new local database with the demo periods, Temp/,
# Temp/Images/ and Reports/. Without a display it makes the folder the same
# way (kesti-cli home) and writes every analysis page of the demo period
# with kesti-cli report instead, each also kept as Reports/<ACTION>.htm.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh
bash scripts/build.sh

cli="$root/build/bin/kesti-cli"
# The program takes the decimal separator and the date format from the
# user's locale; where that is C or POSIX (no regional settings at all), it
# runs in Russian ones.
numeric=${LC_ALL:-${LC_NUMERIC:-${LANG:-}}}
case "$numeric" in
  ""|C|POSIX|C.*|POSIX.*) export LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 ;;
esac

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # The folder made as the program's first start makes it.
  home=$("$cli" home)
  db="$home/kesti.fdb"
  cd "$home"
  echo "Нет дисплея: окно КЕСТИ не может быть показано. Вместо этого записываются страницы анализов демонстрационного периода:"
  mas_id=$("$cli" list "$db" | head -n 1 | cut -f 1)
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
  cp "$home"/Temp/Images/7-01-*.png "$home/Reports/Images/" 2>/dev/null || true
  exit 0
fi
# The program makes its working folder itself at the first start.
exec "$root/build/bin/kesti" --home "$@"
