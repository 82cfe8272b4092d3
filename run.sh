#!/usr/bin/env bash
# Builds the program and starts it on its default database.
set -uo pipefail
source "$(dirname "$0")/tools/env.sh"
trw_setup || exit 1
trw_build || exit 1
if [ ! -f "$TRW_BUILD/bin/TRWN8A.exe" ]; then
  echo "The program TRWN8A is not built yet; only the libraries and tests exist." >&2
  exit 1
fi
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 WINEDEBUG=-all
export WINEPREFIX="$TRW_BUILD/wineprefix"
[ -d "$WINEPREFIX" ] || wineboot -i </dev/null >/dev/null 2>&1
trw_prefix_fonts "$WINEPREFIX"
[ -f "$WINEPREFIX/.trw-printer" ] || { trw_prefix_printer && touch "$WINEPREFIX/.trw-printer"; }
cd "$TRW_BUILD/bin" && exec wine TRWN8A.exe "$@"
