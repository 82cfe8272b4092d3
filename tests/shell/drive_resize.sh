#!/usr/bin/env bash
# Drives the main window's size as a user does, with the journal open: shrunk,
# the MDI area shows its scroll bar above the status line; grown again, that
# place shows the MDI area's own colour, with no strip of the bar left behind.
# Read from screenshots of the display (ImageMagick's import). With
# TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
journal='Хозяйственные Операции'
tree() { wine "$bin/wintree.exe" 2>/dev/null | tr -d '\r'; }
# The centre "x y" on the screen of the main window's child of that class.
centre() { tree | grep -E -m1 "^  $1\|" | awk -F'|' '{ print $NF }'; }
# The colours of the screen's rectangle (width height x y), one "#rrggbb" a line, each once.
colours() { import -window root -crop "$1x$2+$3+$4" -depth 8 txt:- | sed -n 's/.*\(#[0-9A-Fa-f]\{6\}\).*/\1/p' | sort -u; }

# The first start makes the default database, its Administrator sets a password.
first_start
main=$(await "$title") || fail "no main window"

# Операции → Журнал: a document window that a small main window cuts off.
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5; xdotool key Return
for i in $(seq 1 50); do tree | holds -F "|$journal|" && break; sleep 0.3; done
tree | holds -F "|$journal|" || fail "Операции → Журнал opens no journal"

# Drags the main window's bottom right corner, as a hand does, to the size
# given, and waits until its status line stands at the new bottom.
size() {
  local i k at
  eval "$(xdotool getwindowgeometry --shell "$main")"
  local x0=$((X + WIDTH - 2)) y0=$((Y + HEIGHT - 2))
  xdotool mousemove "$x0" "$y0"; sleep 0.3
  xdotool mousedown 1; sleep 0.2
  for k in $(seq 1 10); do
    xdotool mousemove $((x0 + (X + $1 - 2 - x0) * k / 10)) $((y0 + (Y + $2 - 2 - y0) * k / 10))
    sleep 0.05
  done
  sleep 0.2; xdotool mouseup 1
  for i in $(seq 1 100); do
    eval "$(xdotool getwindowgeometry --shell "$main")"
    at=$(centre TrStatusBar)
    [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ] && [ -n "$at" ] &&
      [ "${at#* }" -gt $((Y + HEIGHT - 40)) ] && [ "${at#* }" -le $((Y + HEIGHT)) ] && return 0
    sleep 0.2
  done
  fail "the main window did not take ${1}x$2: ${WIDTH}x$HEIGHT at $X,$Y, status line at $at"
}
# The band above the status line, the whole width of the MDI area, where its
# horizontal scroll bar stands; and a place of the area no window covers.
band() {
  local status client
  status=$(centre TrStatusBar); client=$(centre MDIClient)
  sy=${status#* }
  band_args="$((WIDTH - 16)) 24 $((X + 8)) $((sy - 36))"
  plain_args="1 1 $((X + WIDTH - 20)) ${client#* }"
}
# Waits until the band shows only the MDI area's colour; false if it never does.
band_plain() {
  local i
  for i in $(seq 1 25); do
    band
    [ "$(colours $band_args)" = "$(colours $plain_args)" ] && return 0
    sleep 0.2
  done
  return 1
}

size 1000 800
sleep 1; shot resize-large
band_plain || fail "the band above the status line is not the MDI area's colour before any resizing: $(colours $band_args | tr '\n' ' ')"
size 500 400
sleep 1; shot resize-small
# The journal stands outside the small area: the band shows the area's scroll
# bar over it, so the band is where a strip would be left.
band
[ "$(colours $band_args)" != "$(colours $plain_args)" ] || fail "the small main window shows nothing above the status line"
size 1000 800
band_plain || {
  shot resize-grown
  fail "a strip is left above the status line after growing: $(colours $band_args | tr '\n' ' ')"
}
shot resize-grown
close_main
echo "shrunk and grown: the MDI area's colour above the status line, no strip left"
