#!/usr/bin/env bash
# Runs one test command on an X display and a Wine prefix of its own, so that
# test programs can run side by side: key presses, focus and the wineserver of
# one never reach another. The prefix is a copy of the build's test prefix,
# made once by env.sh (trw_test_prefix), and is made anew for every run.
#   isolated.sh <name> <command> [args...]
set -uo pipefail
name=$1
shift
build=${TRW_BUILD:-$(cd "$(dirname "$0")/.." && pwd)/build}
template="$build/testprefix"
[ -d "$template" ] || { echo "isolated.sh: no Wine prefix at $template (run test.sh)" >&2; exit 1; }

export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX="$build/prefixes/$name"
rm -rf "$WINEPREFIX"
mkdir -p "$build/prefixes"
cp -a "$template" "$WINEPREFIX"

# The server picks a free display itself and tells its number: no race with
# the other tests starting at the same moment.
xvfb_out=$(mktemp)
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp </dev/null >"$xvfb_out" 2>/dev/null &
xvfb=$!
display=""
for _ in $(seq 1 100); do
  display=$(head -1 "$xvfb_out" 2>/dev/null)
  [ -n "$display" ] && break
  sleep 0.1
done
rm -f "$xvfb_out"
if [ -z "$display" ]; then
  kill "$xvfb" 2>/dev/null
  echo "isolated.sh: the X server did not start" >&2
  exit 1
fi
export DISPLAY=:$display

stop() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$WINEPREFIX"
}
trap stop EXIT
wineserver -p </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1 || true
"$@"
