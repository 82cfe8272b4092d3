#!/usr/bin/env bash
# Unpacks the pinned SQLite amalgamation into a build-side folder (never committed).
# It comes from the npm package better-sqlite3, checked against a pinned sha512.
set -euo pipefail
dest=$1
[ -f "$dest/sqlite3.c" ] && [ -f "$dest/sqlite3.h" ] && exit 0
exec "$(dirname "$0")/fetch-npm.sh" better-sqlite3 12.11.1 \
  76af40b40a608393c616d0733c54819771d94231e893981a40233ace1d989346929830acd426e7548f3f1e001242434ab16169b1e20ef5b7a0e71c696216c87c \
  "$dest" deps/sqlite3/sqlite3.c deps/sqlite3/sqlite3.h
