#!/usr/bin/env bash
# Drives the engine settings check at start-up as a user, with real keys
# (xdotool), in a fresh folder: with the user's temporary folder pointing
# nowhere, a start with "NOBDEDIAG" shows nothing; a plain start shows the
# diagnosis naming the temporary folder, Исправить applies the fix through
# trbdecfg.exe, the program asks to restart and, on Yes, closes and starts
# again, now without a diagnosis. Справка → Компьютер → BDE lists every
# parameter. With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
diag='Настройка драйверов BDE'
computer='Компьютер'

first_start
close_main
wine reg add 'HKCU\Environment' /v TEMP /d 'C:\no-such-temp' /f >/dev/null 2>&1 || fail "no registry"

# 1. "NOBDEDIAG": nothing at the start though the setting is broken.
start /NOBDEDIAG
await_login "with NOBDEDIAG"
sleep 1
xdotool type --delay 50 "$password"; xdotool key Return
for i in $(seq 1 40); do
  windows | holds -F "$diag" && fail "NOBDEDIAG still shows the diagnosis"
  if windows | holds -F 'Внимание'; then xdotool key Return; sleep 0.5; fi
  sleep 0.3
done
close_main

# 2. A plain start: the diagnosis names the temporary folder; the fix and the restart.
log_in() {
  sleep 1
  xdotool type --delay 50 "$password"; xdotool key Return
}
start
await_login
log_in
w=$(await "$diag") || fail "a broken setting shows no diagnosis: $(tree)"
sleep 1; shot bde-diagnosis
dialog_tree "$diag" | holds -F 'no-such-temp' || fail "the diagnosis does not name the folder: $(dialog_tree "$diag")"
xdotool windowfocus "$w" 2>/dev/null; sleep 0.3
click "$diag" '^ +Button\|Исправить\|' || fail "no Исправить button"
await_tree 'успешно исправлены' || await_tree 'успешно исправлены' || fail "no question to restart: $(tree)"
sleep 0.5; shot bde-fixed
tree | holds -F 'Перезапустить программу сейчас' || fail "the restart is not asked: $(tree)"
xdotool key Return
for i in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "the program did not close for the restart"
wait "$pid"; [ "$?" = 0 ] || fail "the program ended badly at the restart"
pid=""
for i in $(seq 1 300); do windows | holds -F -- "$login" && break; sleep 0.5; done
windows | holds -F -- "$login" || fail "the program was not started again"
temp=$(wine reg query 'HKCU\Environment' /v TEMP 2>/dev/null | tr -d '\r' | awk '/TEMP/ { print $NF }')
[ -n "$temp" ] && [ "$temp" != 'C:\no-such-temp' ] || fail "the temporary folder was not fixed: $temp"
[ -d "$(winepath -u "$temp" 2>/dev/null)" ] || fail "the fixed folder $temp does not exist"
pid=$(pgrep -f -n 'TRWN8A.exe' || true)
log_in
for i in $(seq 1 40); do
  windows | holds -F "$diag" && fail "the diagnosis shows again after the fix"
  if windows | holds -F 'Внимание'; then xdotool key Return; sleep 0.5; fi
  sleep 0.3
done
main_alone || fail "the started program does not open"

# 3. Справка → Компьютер → BDE: every parameter.
to_main
menu_pick Справка Компьютер || fail "no Справка → Компьютер: $(menus | grep -A20 'Справка' | head -30)"
await "$computer" >/dev/null || fail "Справка → Компьютер opens no window"
sleep 1
click "$computer" '^ +Button\|BDE\|' || fail "no BDE button"
await "$diag" >/dev/null || fail "BDE lists nothing: $(tree)"
sleep 1; shot bde-all
box=$(dialog_tree "$diag")
for item in 'Кодовая страница 866' 'Кодовая страница 1251' 'Временная папка' 'Блокировки в папке базы данных' 'LANGDRIVER'; do
  echo "$box" | holds -F "$item" || fail "the list lacks $item: $box"
done
xdotool key Escape
gone "$diag" || fail "the list stays"
click "$computer" '^ +Button\|ОК\|' || xdotool key Return
gone "$computer" || fail "the computer window stays"
w=$(await "$title") && xdotool windowfocus "$w"; sleep 0.3
xdotool key alt+F4
for i in $(seq 1 300); do windows | holds -F -- "$title" || break; sleep 0.2; done
echo "bde check drive passed"
