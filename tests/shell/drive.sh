#!/usr/bin/env bash
# Drives the program as a user: starts it, waits for its main window, closes
# it with Alt+F4 on the X display, and checks that it ended with code 0 and
# took its temporary folder away. With TRW_SHOT_DIR set, screenshots of the
# first start are left there (needs ImageMagick's import).
set -uo pipefail
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
wine "$bin/TRWN8A.exe" &
pid=$!
shot() { [ -n "${TRW_SHOT_DIR:-}" ] && command -v import >/dev/null && import -window root "$TRW_SHOT_DIR/$1.png"; true; }
splash=""
for i in $(seq 1 150); do
  splash=$(xdotool search --name '^Splash$' 2>/dev/null | head -1)
  [ -n "$splash" ] && break
  sleep 0.2
done
[ -n "$splash" ] || { echo "no splash window"; kill $pid; exit 1; }
# Without a window manager the main window stacks over the splash.
xdotool windowraise "$splash" 2>/dev/null; sleep 0.3; shot splash
main=""
for i in $(seq 1 150); do
  main=$(xdotool search --onlyvisible --classname trwn8a.exe 2>/dev/null | head -1)
  [ -n "$main" ] && break
  sleep 0.2
done
[ -n "$main" ] || { echo "no main window"; kill $pid; exit 1; }
sleep 3; shot main
xdotool search --name '^Splash$' >/dev/null 2>&1 && { echo "the splash stayed"; kill $pid; exit 1; }
xdotool windowactivate --sync "$main" 2>/dev/null; sleep 0.5
# The menu bar opens from the keyboard; the file menu shows its items.
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5; shot menu
for k in Right Right Right Right Right; do xdotool key $k; sleep 0.2; done; sleep 0.3; shot menu-files
xdotool key Escape Escape; sleep 0.3
xdotool key alt+F4
for i in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
wait $pid
code=$?
[ "$code" = 0 ] || { echo "exit code $code"; exit 1; }
left=$(find "$WINEPREFIX/drive_c" -name '~TRWTEMP.OWN' 2>/dev/null | head -1)
[ -z "$left" ] || { echo "temporary folder left: $left"; exit 1; }
echo "started, closed by Alt+F4, exit code 0"
