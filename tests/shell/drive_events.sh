#!/usr/bin/env bash
# Drives an event hook as a user meets it: the settings name a library
# function for "AddOper"; an operation entered in the journal (F7, an entry,
# OK) is stored and the handler runs with its position and sees it: the
# handler writes what it read of the journal into a file. A handler that
# fails is reported once and the stored operation stays.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
journal='Хозяйственные Операции'
newop='Новая хозяйственная операция'
stored_ops() { wine "$bin/opendb.exe" 'DATA\TR' --password "$password" --list-ops 2>/dev/null | tr -d '\r' | grep -E '^(OP |  )'; }
row_open() { dialog_tree "$newop" | holds -F 'PeiteIkkuna|'; }
insert_entry() {
  local i
  for i in $(seq 1 12); do
    xdotool key Tab; sleep 0.2
    xdotool key Insert; sleep 0.8
    row_open && return 0
  done
  return 1
}
store_row() {
  local i
  xdotool key ctrl+Return
  for i in $(seq 1 20); do
    row_open || return 0
    sleep 0.3
  done
  return 1
}
# One operation 60/51 of the sum through the operation dialog of the journal.
enter_operation() {
  xdotool key F7
  await "$newop" >/dev/null || fail "F7 opens no new operation"
  sleep 1
  insert_entry || fail "Insert in the entries table opens no new row"
  sleep 0.5
  xdotool type --delay 50 60; xdotool key Tab; sleep 0.2
  xdotool type --delay 50 51; xdotool key Tab; sleep 0.2
  xdotool type --delay 50 "$1"; sleep 0.3
  store_row || fail "the entry row is not stored"
  sleep 1
  click "$newop" '^ +Button\|(OK|ОК)\|' || fail "no OK to click"
}

first_start
close_main

# The accounts 60 and 51 from an exchange file, loaded without the windows.
mkdir -p SRC && cp -r DATA/TR SRC/ || fail "no database to copy"
wine "$bin/opendb.exe" 'SRC\TR' --password "$password" --add-scet 60 --add-scet 51 --save-shp 'CHART.SHP' \
  >opendb.log 2>&1 || fail "no exchange file: $(cat opendb.log)"
shp=$(winepath -w "$work/CHART.SHP" 2>/dev/null)
log_in
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
for k in Right Right Right Right Right; do xdotool key $k; sleep 0.2; done
sleep 0.3; xdotool key Right; sleep 0.5
for k in Down Down Down; do xdotool key $k; sleep 0.2; done
xdotool key Return
await 'Считать из файла' >/dev/null || fail "Импортировать из shows no file dialog"
sleep 1
xdotool type --delay 30 "$shp"; sleep 0.3
xdotool key Return
gone 'Считать из файла' || fail "the file dialog stays"
sleep 2
close_main

# The handler: a library of the project folder, named for "AddOper" in the settings.
out=$(winepath -w "$work/ADDOPER.TXT" 2>/dev/null)
mkdir -p PROJECT
printf '%s\r\n' \
  'ФУНКЦИЯ Добавлена(ТИП_ЧИСЛО: N)' \
  '  СОЗДАТЬ(Ф, ТИП_ФАЙЛ)' \
  "  Ф.НОВАЯ(\"$out\", \"WIN\")" \
  '  Ф.ЗАПИСАТЬ(СТР_ЗНАЧ(N) + "|" + СТР_ЗНАЧ(ОПЕР_ПРОВ(N)) + "|" + СТР_ЗНАЧ(ОПЕР_ВСЕГО))' \
  '  Ф.ЗАКРЫТЬ' \
  'КОНЕЦ_ФУНКЦИИ' \
  'ФУНКЦИЯ Сломана(ТИП_ЧИСЛО: N)' \
  '  X = 1 / (N - N)' \
  'КОНЕЦ_ФУНКЦИИ' | iconv -f utf-8 -t cp866 >PROJECT/EVENTS.TRL
ini=$(ls | grep -i '^tr\.ini$' | head -1); ini=${ini:-TR.INI}
printf '\r\n[AppFunctions]\r\nAddOper=["EVENTS"].%s\r\n' "$(echo -n 'Добавлена' | iconv -f utf-8 -t cp1251)" >>"$ini"

# An operation entered in the journal: the handler sees it stored.
log_in
menu_journal
await_tree "\|$journal\|" || fail "Операции → Журнал opens no journal"
sleep 1
enter_operation 100
gone "$newop" || fail "OK did not store the operation: $(windows)"
for i in $(seq 1 30); do [ -s ADDOPER.TXT ] && break; sleep 0.3; done
shot addoper-ran
[ -s ADDOPER.TXT ] || fail "the AddOper handler did not run: $(tree)"
seen=$(tr -d '\r\n' <ADDOPER.TXT)
echo "handler saw: $seen"
[ "$seen" = "1|1|1" ] || fail "the handler did not see the stored operation 1 with its entry: $seen"
main_alone || fail "the handler left a window: $(windows)"
close_main

# A handler that fails: its error is shown, the operation stays stored.
sed -i 's/^AddOper=.*/AddOper=["EVENTS"].'"$(echo -n 'Сломана' | iconv -f utf-8 -t cp1251)"'\r/' "$ini"
log_in
menu_journal
await_tree "\|$journal\|" || fail "no journal for the failing handler"
sleep 1
enter_operation 50
await_tree 'Деление на ноль' || fail "the failing handler is not reported: $(tree)"
sleep 1; shot addoper-failed
# One report: the error box over the error list of the handler's run.
[ "$(windows | grep -c -F 'Ошибка')" -le 2 ] || fail "the failure is reported more than once: $(windows)"
xdotool key Return
gone "$newop" || fail "the operation dialog stays after the handler failed: $(windows)"
sleep 1; shot addoper-after-failure
tree | holds -F 'Ошибки - ["EVENTS"]' || fail "no error list of the failed handler: $(tree)"
ops=$(stored_ops)
echo "$ops"
[ "$(echo "$ops" | grep -c '^OP ')" = 2 ] || fail "the failing handler lost an operation: $ops"
echo "PASS"
