#!/usr/bin/env bash
# Drives the program as a user, with real keys on the X display (xdotool), in
# a fresh folder: the first start makes the default database and asks the
# Administrator for a password; a second start logs in with it; "/NOSAVECFG"
# leaves the settings files as they were; closing leaves no lock behind; a
# killed program's database opens again. With TRW_SHOT_DIR set, screenshots
# of the first start are left there (needs ImageMagick's import).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
helper="$bin/dbengine_helper.exe"
xev=""
trap '[ -n "$xev" ] && kill "$xev" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; shot failure; [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; exit 1; }
title='Тарвель Сетевой с упрощенной системой налогообложения'
no_lock() {
  local t
  for t in USRTABL PLSCET HOZOP PROVOD EVENTNET; do
    wine "$helper" tryopenx 'DATA\TR' other "$t" >/dev/null 2>&1 || fail "$1: table $t still held"
  done
}

# Folders killed programs of other tests left stay out of the count.
temps_before=$(find "$WINEPREFIX/drive_c" -name '~TRWTEMP.OWN' 2>/dev/null | sort)

# The splash may stand only an instant (it goes as soon as the login dialog
# takes the activation), too short for polling on a loaded machine: the
# windows the X server maps are logged as they come instead. xev is listening
# once it has logged a property set on the root window.
xev_log="$work/xev.log"
stdbuf -oL xev -root -event substructure -event property >"$xev_log" 2>/dev/null &
xev=$!
for i in $(seq 1 300); do
  xprop -root -f TRW_DRIVE_PROBE 8s -set TRW_DRIVE_PROBE "$i" 2>/dev/null
  grep -q TRW_DRIVE_PROBE "$xev_log" && break
  sleep 0.2
done
grep -q TRW_DRIVE_PROBE "$xev_log" || fail "no X event log"
# The splash: the picture plus a border line, centred on the 1280x1024 screen.
read -r splash_w splash_h < <(od -An -tu4 -j18 -N8 "$(dirname "${BASH_SOURCE[0]}")/../../shell/res/SPLASH.bmp")
splash_w=$((splash_w + 1)); splash_h=$((splash_h + 1))
splash_at="($(((1280 - splash_w) / 2)),$(((1024 - splash_h) / 2))), width $splash_w, height $splash_h"
# The X window ids of the splash in the log: created with its place and size.
splash_ids() { grep -F -- "$splash_at" "$xev_log" | sed -n 's/.* window \(0x[0-9a-f]*\), .*/\1/p'; }
# Whether the log has the event (MapNotify, UnmapNotify) of the window.
logged() { grep -A1 "^$1 " "$xev_log" | holds -- "window $2,"; }

# 1. The first start: the splash, the login of the new database's
# Administrator, the password he sets, the warnings of the missing files.
start
splash=""
# A loaded machine can take long to start Wine's first process.
for i in $(seq 1 300); do
  splash=$(splash_ids | head -1)
  [ -n "$splash" ] && logged MapNotify "$splash" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
[ -n "$splash" ] && logged MapNotify "$splash" || fail "no splash window"
await_login "at the first start"
sleep 1; shot login
[ -f 'DATA/TR/TRW.DCF' ] && [ -f 'DATA/TR/USRTABL.DB' ] || fail "no default database in DATA/TR"
xdotool key Return
await 'Пароль' >/dev/null || fail "the Administrator is not asked for a password"
sleep 0.5
# He has no old password: only the new one and its repetition are asked.
tree | holds -F 'Старый пароль' && fail "the first setting of a password asks for an old one"
xdotool type --delay 50 "$password"; xdotool key Return; sleep 0.3
xdotool type --delay 50 "$password"; sleep 0.5; shot password
xdotool key Return
await 'Внимание' >/dev/null || fail "no warning of the missing configuration"
sleep 0.5; shot warnings
xdotool key Return
main_alone || fail "the main window does not stand alone after the first start"
sleep 2; shot main
xdotool search --name '^Splash$' >/dev/null 2>&1 && fail "the splash stayed"
logged UnmapNotify "$splash" || fail "the splash stayed"
kill "$xev" 2>/dev/null
# The menu bar opens from the keyboard; the file menu shows its items.
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5; shot menu
for k in Right Right Right Right Right; do xdotool key $k; sleep 0.2; done; sleep 0.3; shot menu-files
xdotool key Escape Escape; sleep 0.3
close_main
[ -f TRWN8.CFG ] && [ -f TR.ZOF ] || fail "closing did not save the configuration and the form list"
left=$(find "$WINEPREFIX/drive_c" -name '~TRWTEMP.OWN' 2>/dev/null | sort)
[ "$left" = "$temps_before" ] || fail "temporary folder left: $left"
no_lock "after the first start"

# 2. The second start logs in with the password set at the first one; nothing
# is missing any more.
start
await_login "at the second start"
sleep 1
xdotool type --delay 50 "$password"; xdotool key Return
main_alone || fail "the second start did not log in"
close_main
no_lock "after the second start"

# With "/PSWD:" the login dialog holds the password; the name is the one
# that logged in last. (A Russian "/LOGIN:" name needs a Russian locale of
# the machine for Wine to pass it on.)
login_given() {
  local w
  await_login
  w=$(await "$login") || fail "no login dialog"
  sleep 1
  # Without a window manager the dialog does not always take the focus.
  xdotool windowfocus "$w" 2>/dev/null; sleep 0.2
  xdotool key Return
}

# 3. "/NOSAVECFG": the settings files stay byte for byte, no backup is made;
# the password given by "/PSWD:" is written nowhere.
rm -f TRWN8.BAK
before=$(md5sum TRWN8.CFG TR.ZOF)
start /NOSAVECFG "/PSWD:$password"
login_given
main_alone || fail "the login with /PSWD: did not open the program"
close_main
[ "$(md5sum TRWN8.CFG TR.ZOF)" = "$before" ] || fail "/NOSAVECFG changed the settings files"
[ -f TRWN8.BAK ] && fail "/NOSAVECFG wrote the configuration"
found=$(grep -rl -a -F -- "$password" . "$WINEPREFIX/drive_c/users" 2>/dev/null | head -3)
[ -z "$found" ] || fail "the password is written in: $found"

# 4. A killed program leaves a database the next start opens.
start "/PSWD:$password"
login_given
main_alone || fail "no start before the kill"
kill -9 "$pid"; wait "$pid" 2>/dev/null; pid=""
sleep 1
TRW_START_RETRIES=0  # this start is on trial: no second try
start "/PSWD:$password"
login_given
unset TRW_START_RETRIES
main_alone || fail "the database of a killed program does not open"
close_main
no_lock "after the start that followed the kill"

# 5. The main window's place: closing keeps it in TRW.INI, the next start
# opens the window there; "/W:T(2,1,2,1)" puts it on the right half of the
# screen. (Maximising needs a window manager, which the test display lacks.)
geometry() {
  local w
  w=$(await "$title") || fail "no main window"
  xdotool getwindowgeometry --shell "$w" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' '
}
# The X window is the client part: the frame and caption lie outside it.
near() { [ $(( $1 - $2 )) -le 30 ] && [ $(( $2 - $1 )) -le 30 ]; }
ini=$(find . -maxdepth 1 -iname 'TRW.INI' | head -1)
[ -n "$ini" ] && grep -a -q -i '^winWid=' "$ini" || fail "closing kept no place of the main window"
sed -i -e 's/^winX=[^\r]*/winX=100/' -e 's/^winY=[^\r]*/winY=60/' \
  -e 's/^winWid=[^\r]*/winWid=700/' -e 's/^winHeig=[^\r]*/winHeig=500/' "$ini"
start "/PSWD:$password"
login_given
main_alone || fail "no start with a stored place"
sleep 1; shot placed
eval "$(geometry)"
near "$X" 100 && near "$Y" 60 && near "$WIDTH" 700 && near "$HEIGHT" 500 ||
  fail "the stored place was not taken: $X,$Y ${WIDTH}x$HEIGHT"
close_main
grep -a -q '^winX=100' "$ini" && grep -a -q '^winWid=700' "$ini" || fail "closing changed the place: $(cat "$ini")"
start "/PSWD:$password" "/W:T(2,1,2,1)"
login_given
main_alone || fail "no start in a cell"
eval "$(geometry)"
near "$X" 640 && near "$WIDTH" 640 && [ "$HEIGHT" -ge 900 ] || fail "the cell was not taken: $X,$Y ${WIDTH}x$HEIGHT"
close_main

# 6. "/Q": the program closes by itself after the start, without a question.
start "/PSWD:$password" /Q
login_given
for i in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "/Q did not close the program"
wait "$pid"; code=$?; pid=""
[ "$code" = 0 ] || fail "/Q ended with code $code"
no_lock "after /Q"
echo "first start, second start, /NOSAVECFG, kill and restart, the window's place, /Q: all as a user sees them"
