#!/usr/bin/env bash
# Drives the journal road of the program as a user, with real keys on the X
# display (xdotool), in a fresh folder: the first start makes the default
# database; the accounts come from an exchange file loaded through Файлы →
# База данных → Импортировать из and the file dialog; Операции → Журнал opens
# the journal once; F7 opens the operation dialog, Insert in its entries a
# new row, where the entry is typed; OK stores operation 1 of today; a second
# start shows it and takes operation 2 with two entries. With a lock date and
# a working period set, a date before the lock date is refused, a date outside
# the period asks, and two accounts of different units ask. A sum beyond the
# stored field is refused in its cell and nothing is stored. Leaving the
# program while a row is typed asks what to do with it. The stored data is
# read after the program has closed (opendb --list-ops).
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
journal='Хозяйственные Операции'
newop='Новая хозяйственная операция'
today=$(date +%d.%m.%Y)
# The stored operations, read with the program closed.
stored_ops() { wine "$bin/opendb.exe" 'DATA\TR' --password "$password" --list-ops 2>/dev/null | tr -d '\r' | grep -E '^(OP |  )'; }
# The journal's MDI window: "*" when it is the active one.
journal_lines() { tree | grep -F -- "|$journal|"; }
# While a row of the operation dialog's entries is typed, the cell editor stands in it.
row_open() { dialog_tree "$newop" | holds -F 'PeiteIkkuna|'; }
await_row() {
  local i
  for i in $(seq 1 20); do
    row_open && return 0
    sleep 0.3
  done
  return 1
}
# In the row: debit, credit, sum, in the order Tab walks them; Ctrl+Enter stores the row.
type_entry() {
  xdotool type --delay 50 "$1"; xdotool key Tab; sleep 0.2
  xdotool type --delay 50 "$2"; xdotool key Tab; sleep 0.2
  xdotool type --delay 50 "$3"; sleep 0.3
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
# From the operation dialog's first field: Tab to the entries table, where Insert opens a new row.
insert_entry() {
  local i
  for i in $(seq 1 12); do
    xdotool key Tab; sleep 0.2
    xdotool key Insert; sleep 0.8
    row_open && return 0
  done
  return 1
}

# 1. The first start makes the default database, its Administrator sets a password.
first_start
close_main

# 2. An exchange file with the accounts 60 and 51, written by the program's own
# writer from a copy of the database.
mkdir -p SRC && cp -r DATA/TR SRC/ || fail "no database to copy"
wine "$bin/opendb.exe" 'SRC\TR' --password "$password" --add-scet 60 --add-scet 51 \
  --add-scet '41=goods|kg' --add-scet '10=materials|pcs' --save-shp 'CHART.SHP' \
  >opendb.log 2>&1 || fail "no exchange file: $(cat opendb.log)"
[ -s CHART.SHP ] || fail "the exchange file is empty"
shp=$(winepath -w "$work/CHART.SHP" 2>/dev/null)

# 3. Файлы → База данных → Импортировать из: the file dialog, then the load.
log_in
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
for k in Right Right Right Right Right; do xdotool key $k; sleep 0.2; done
sleep 0.3; xdotool key Right; sleep 0.5
shot import-menu
for k in Down Down Down; do xdotool key $k; sleep 0.2; done
shot import-item
xdotool key Return
await 'Считать из файла' >/dev/null || fail "Импортировать из shows no file dialog"
sleep 1
xdotool type --delay 30 "$shp"; sleep 0.3; shot import-file
xdotool key Return
gone 'Считать из файла' || fail "the file dialog stays"
sleep 2; shot imported
main_alone || fail "the load left a window open"
close_main

# 4. Операции → Журнал opens the journal; the second command activates the same one.
log_in
menu_journal
await_tree "\|$journal\|" || fail "Операции → Журнал opens no journal"
sleep 1; shot journal-empty
menu_journal
[ "$(journal_lines | wc -l)" = 1 ] || fail "a second journal: $(journal_lines)"
journal_lines | holds '^ *\*' || fail "the journal is not the active window"

# 5. F7: the new operation, OK disabled while it is empty.
xdotool key F7
dlg=$(await "$newop") || fail "F7 opens no new operation"
sleep 1; shot operation-empty
dialog_tree "$newop" | holds -E '^ +!Button\|(OK|ОК)\|' || fail "OK of the empty operation is enabled"
xdotool key Return; sleep 1
windows | holds -F -- "$newop" || fail "Enter in the empty operation closed it"
insert_entry || fail "Insert in the entries table opens no new row"
sleep 0.5
type_entry 60 51 100
shot entry-filled
store_row || fail "the entry row is not stored: $(dialog_tree "$newop")"
sleep 1; shot operation-entry
dialog_tree "$newop" | holds -E '^ +Button\|(OK|ОК)\|' || fail "OK of the operation with its entry is not enabled"
# Enter in the entries table would change the entry: OK is clicked.
click "$newop" '^ +Button\|(OK|ОК)\|' || fail "no OK to click"
gone "$newop" || fail "OK did not store the operation: $(windows)"
sleep 1; shot journal-one
close_main
ops=$(stored_ops)
echo "$ops"
[ "$(echo "$ops" | grep -c '^OP ')" = 1 ] || fail "not one operation stored: $ops"
echo "$ops" | holds "^OP 1 $today" || fail "not operation 1 of today: $ops"
echo "$ops" | holds '^  60 51 10000$' || fail "the entry 60/51 100.00 is not stored: $ops"

# 6. A second start shows the operation in the journal; a second operation
# with two entries gets number 2.
log_in
menu_journal
await_tree "\|$journal\|" || fail "no journal at the second start"
sleep 1; shot journal-restarted
xdotool key F7
await "$newop" >/dev/null || fail "F7 opens no second operation"
sleep 1
insert_entry || fail "no entry row in the second operation"
sleep 0.5; type_entry 51 60 25.50
store_row || fail "the first entry of the second operation stays open"
sleep 1; xdotool key Insert
await_row || fail "Insert after an entry opens no new row"
sleep 0.5; type_entry 60 51 4.50
store_row || fail "the second entry stays open"
sleep 1; shot operation-dialog
click "$newop" '^ +Button\|(OK|ОК)\|' || fail "no OK to click in the second operation"
gone "$newop" || fail "OK did not store the second operation: $(windows)"
sleep 1; shot journal-two
# F3 prints the journal through the system's print dialog onto the default
# printer, the PDF queue: the title, the headings, the operations in order.
pdfs_before=$(ls "$TRW_PDF_DIR" 2>/dev/null | sort)
xdotool key F3
sleep 2; shot print-dialog
xdotool key Return
printed=$(new_pdf_text "$pdfs_before" "$journal") || fail "F3 and Enter printed no journal with its title: $(tree)"
echo "$printed" | head -20
echo "$printed" | holds -F 'Содержание операции' || fail "the printed journal has no column headings"
[ "$(echo "$printed" | grep -E "^ *[12] +$today" | awk '{print $1}' | tr -d '\n')" = 12 ] ||
  fail "the printed journal lacks operations 1 and 2 in order"
echo "$printed" | holds 'стр\.1' || fail "the printed journal has no page number"
sleep 1; shot journal-printed
close_main
ops=$(stored_ops)
echo "$ops"
[ "$(echo "$ops" | grep -c '^OP ')" = 2 ] || fail "not two operations stored: $ops"
echo "$ops" | grep -A2 "^OP 2 $today" | holds '^  51 60 2550$' || fail "the second operation's first entry: $ops"
echo "$ops" | grep -A2 "^OP 2 $today" | holds '^  60 51 450$' || fail "the second operation's second entry: $ops"

# 6b. A sum beyond what the stored field keeps (14 digits of roubles) is
# refused in its cell with the range message; the row stays, nothing is stored.
log_in
menu_journal
await_tree "\|$journal\|" || fail "no journal for the too large sum"
sleep 1
xdotool key F7
await "$newop" >/dev/null || fail "F7 opens no operation for the too large sum"
sleep 1
insert_entry || fail "no entry row for the too large sum"
sleep 0.5; type_entry 60 51 12345678901234
xdotool key ctrl+Return
await_tree 'Допустимый диапазон здесь' || fail "the too large sum is not refused: $(tree)"
shot sum-too-large
xdotool key Return
gone 'Допустимый' ; sleep 0.5
row_open || fail "the row with the too large sum closed"
xdotool key Escape; sleep 0.5
click "$newop" '^ +Button\|Отмена\|' || fail "no Отмена after the too large sum"
gone "$newop" || fail "Отмена did not close the dialog of the too large sum"
close_main
ops=$(stored_ops)
[ "$(echo "$ops" | grep -c '^OP ')" = 2 ] || fail "the too large sum changed the stored operations: $ops"

# 7. A lock date of today and a working period of next month, as the settings
# pages keep them, written with the program closed.
yesterday=$(date -d yesterday +%d.%m.%Y)
month=$(date +%Y-%m-01)
wine "$bin/setcfg.exe" --lock "$today" --work-period "$(date -d "$month +1 month" +%d.%m.%Y)" \
  "$(date -d "$month +2 month" +%d.%m.%Y)" >setcfg.log 2>&1 || fail "settings not written: $(cat setcfg.log)"
box='Внимание !'
# Waits for the box holding the text; clicks its button matching the pattern.
answer() {
  local i
  for i in $(seq 1 30); do
    dialog_tree "$box" | holds -F -- "$1" && break
    sleep 0.3
  done
  dialog_tree "$box" | holds -F -- "$1" || fail "no box with \"$1\": $(tree)"
  shot "box-$3"
  click "$box" "$2" || fail "no button $2 in the box"
  gone "$box" || fail "the box stays"
  sleep 0.5
}
ok_button='^ +Button\|(OK|ОК)\|'
log_in
menu_journal
await_tree "\|$journal\|" || fail "no journal at the third start"
sleep 1
# a. Yesterday, before the lock date: refused, the dialog stays.
xdotool key F7
await "$newop" >/dev/null || fail "F7 opens no operation at the third start"
sleep 1
xdotool type --delay 50 "$yesterday"
insert_entry || fail "no entry row for the operation of yesterday"
sleep 0.5; type_entry 60 51 100
store_row || fail "the entry of yesterday's operation stays open"
click "$newop" "$ok_button" || fail "no OK for yesterday's operation"
answer "предшествует ограничивающей дате ($today)." "$ok_button" lock
windows | holds -F -- "$newop" || fail "the refused operation's dialog closed"
click "$newop" '^ +Button\|Отмена\|' || fail "no Отмена"
gone "$newop" || fail "Отмена did not close the dialog"
# b. Today, outside the working period: No keeps the dialog, Yes stores.
xdotool key F7
await "$newop" >/dev/null || fail "F7 opens no operation for the working period"
sleep 1
insert_entry || fail "no entry row for today's operation"
sleep 0.5; type_entry 60 51 100
store_row || fail "the entry of today's operation stays open"
click "$newop" "$ok_button" || fail "no OK for today's operation"
answer "выходит за пределы рабочего периода" '^ +Button\|&?Нет\|' period-no
windows | holds -F -- "$newop" || fail "No closed the dialog"
click "$newop" "$ok_button" || fail "no OK after No"
answer "выходит за пределы рабочего периода" '^ +Button\|&?Да\|' period-yes
gone "$newop" || fail "Yes did not store the operation"
# c. Accounts of different units: the question names both units; OK takes the entry.
xdotool key F7
await "$newop" >/dev/null || fail "F7 opens no operation for the units"
sleep 1
insert_entry || fail "no entry row for the units"
sleep 0.5; type_entry 41 10 5
xdotool key Tab; sleep 0.2; xdotool type --delay 50 20; xdotool key Tab; sleep 0.3
xdotool key ctrl+Return
answer "Счета имеют различные единицы измерения: kg и pcs" "$ok_button" units
row_open && fail "the entry row stays open after the units were accepted"
click "$newop" '^ +Button\|Отмена\|' || fail "no Отмена after the units"
gone "$newop" || fail "Отмена did not close the units' dialog"
close_main
ops=$(stored_ops)
echo "$ops"
[ "$(echo "$ops" | grep -c '^OP ')" = 3 ] || fail "not three operations stored: $ops"
echo "$ops" | holds "^OP 3 $today" || fail "the operation outside the working period is not stored: $ops"
# 8. The entries pane: F7 on its empty row opens a new entry row there, as
# Insert does (the date outside the working period is asked first).
journal_row() { tree | grep -A20 -F -- "|$journal|" | holds -F 'PeiteIkkuna|'; }
for key in F7 Insert; do
  log_in
  menu_journal
  await_tree "\|$journal\|" || fail "no journal for $key in the entries"
  sleep 1
  xdotool key Tab; sleep 0.5
  xdotool key ctrl+End; sleep 0.5
  xdotool key $key; sleep 1
  answer "выходит за пределы рабочего периода" '^ +Button\|&?Да\|' "entries-$key"
  for i in $(seq 1 20); do journal_row && break; sleep 0.3; done
  shot "entries-$key"
  journal_row || fail "$key on the empty row of the entries opens no row: $(tree)"
  xdotool key Escape; sleep 0.5
  close_main
done

# 9. Файлы → Выход while an operation's content is typed in its row asks about
# the row: Отмена keeps the program and the row as typed; Да stores the row
# through its checks and the program ends with code 0; restarted, the stored
# content is there. Lock date and working period now let today's dates pass.
wine "$bin/setcfg.exe" --lock 01.01.2000 --work-period "$(date -d "$month" +%d.%m.%Y)" \
  "$(date -d "$month +1 month" +%d.%m.%Y)" >setcfg.log 2>&1 || fail "settings not written: $(cat setcfg.log)"
confirm='Подтвердите'
# Файлы → Выход from the keyboard: the sixth menu, its last item.
menu_exit() {
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  for k in Right Right Right Right Right; do xdotool key $k; sleep 0.2; done
  xdotool key Up; sleep 0.3
  shot exit-item
  xdotool key Return
}
row_question() {
  local i
  for i in $(seq 1 30); do
    dialog_tree "$confirm" | holds -F -- 'строку таблицы' && return 0
    sleep 0.3
  done
  return 1
}
log_in
menu_journal
await_tree "\|$journal\|" || fail "no journal at the fourth start"
sleep 1
xdotool key Return
await_tree '^ +PeiteIkkuna\|' || fail "Enter opens no row in the journal"
sleep 0.5
xdotool type --delay 50 "typed"; sleep 0.5
menu_exit
row_question || fail "Выход with a typed row asks nothing: $(tree)"
shot exit-question
click "$confirm" '^ +Button\|&?Отмена\|' || fail "no Отмена in the question"
gone "$confirm" || fail "the question stays after Отмена"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "Отмена let the program end"
tree | holds -F 'PeiteIkkuna|' || fail "the row is not open after Отмена: $(tree)"
menu_exit
row_question || fail "the second Выход asks nothing: $(tree)"
click "$confirm" '^ +Button\|&?Да\|' || fail "no Да in the question"
for i in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "Да did not let the program end: $(tree)"
wait "$pid"
code=$?
pid=""
[ "$code" = 0 ] || fail "exit code $code after Да"
ops=$(stored_ops)
echo "$ops"
echo "$ops" | holds "^OP 3 $today typed\$" || fail "the typed row is not stored: $ops"

echo "journal: opened once, operations entered through the dialogs, stored and shown again; dates and units checked; F7 and Insert open an entry row; a typed row is asked about at the exit"
