#!/usr/bin/env bash
# Drives the chart of accounts' editing as a user, with real keys on the X
# display (xdotool), in a fresh folder: 60 with 60/1 and 60/2 and 62 are added
# through the dialog; Enter on 62 opens its name in the row, typed and stored
# with Enter; Правка → Копировать субсчета on 60 copies its sub-accounts under
# 62; the stored chart is read with the program closed (opendb --list-scets).
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
chart='План Счетов'
confirm='Подтвердите'
copy='Копирование субсчетов'
ok_button='^ +Button\|(OK|ОК)\|'
# A new account typed in its row (Insert): code, then name.
add_scet() {
  type_scet_row "$1" "$2" || fail "Insert opens no row for $1: $(tree)"
  row_closed || fail "$1 is not stored: $(tree)"
}
stored() { wine "$bin/opendb.exe" 'DATA\TR' --password "$password" "$@" 2>/dev/null | tr -d '\r' | grep -E '^(SCET |OST )'; }

first_start
menu_setup 1
await_tree "\|$chart\|" || fail "Настройка → План счетов opens no chart"
add_scet 60 'Suppliers'
add_scet 62 'Buyers'
# Ctrl+Enter on 60 enters its sub-accounts.
xdotool key ctrl+Home; sleep 0.3
xdotool type --delay 80 60; sleep 0.5
xdotool key ctrl+Return
await "$confirm" >/dev/null || fail "Ctrl+Enter on 60 asks nothing"
sleep 0.5; xdotool key Return; sleep 0.5
add_scet 1 'One'
add_scet 2 'Two'
xdotool key Escape; sleep 0.8

# Enter on 62 opens its name in the row; the typed name is stored with Enter.
xdotool type --delay 80 62; sleep 0.5
xdotool key Return
for i in $(seq 1 20); do cell_open && break; sleep 0.3; done
cell_open || fail "Enter on 62 opens no cell: $(tree)"
xdotool key End shift+Home; xdotool type --delay 50 'Customers'; sleep 0.3
shot chart-row-typed
# Enter goes on to the side's cell, and past the last cell stores the row.
xdotool key Return; sleep 0.5
shot chart-row-side
xdotool key Return
for i in $(seq 1 20); do cell_open || break; sleep 0.3; done
cell_open && fail "Enter does not store the typed name: $(tree)"
sleep 0.5; shot chart-row-stored

# Правка → Копировать субсчета (its last item while the chart has the focus) on 60.
xdotool type --delay 80 60; sleep 0.5
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5; xdotool key Right; sleep 0.3
xdotool key End; sleep 0.3; xdotool key Return
await "$copy" >/dev/null || fail "Правка → Копировать субсчета opens no dialog: $(tree)"
sleep 0.8
dialog_tree "$copy" | holds -F '|Suppliers|' || fail "the dialog does not name the source: $(tree)"
xdotool type --delay 80 62; sleep 0.8
dialog_tree "$copy" | holds -F '|Customers|' || fail "the target's name is not shown: $(tree)"
shot copy-dialog
click "$copy" "$ok_button" || fail "no OK in \"$copy\""
await_tree 'Успешно выполнено копирование 2 субсчетов' || fail "no message of the copy: $(tree)"
shot copy-done
xdotool key Return; sleep 0.5

# 60/1 copied (Ctrl+Insert) and pasted (Shift+Insert) into 62, which has it now: the
# user is asked what to do with the account that is there, and skips it.
exists='Внимание !'
xdotool key Return; sleep 0.8
xdotool key ctrl+Insert; sleep 0.5
xdotool key Escape; sleep 0.5
xdotool type --delay 80 62; sleep 0.5
xdotool key Return; sleep 0.8
xdotool key shift+Insert
await "$exists" >/dev/null || fail "pasting 62/1 over itself asks nothing: $(tree)"
sleep 0.5
dialog_tree "$exists" | holds -F 'уже есть в плане счетов' || fail "the question does not say why: $(tree)"
shot scet-exists
click "$exists" '^ +Button\|&Пропустить\|' || fail "no Пропустить: $(tree)"
gone "$exists" || fail "Пропустить does not close the question"
xdotool key Escape; sleep 0.5
close_main
scets=$(stored --list-scets)
echo "$scets"
echo "$scets" | holds '^SCET 62 19 Customers$' || fail "62 is not renamed and a group: $scets"
echo "$scets" | holds '^SCET 62/1 3 One$' || fail "60/1 is not copied to 62/1: $scets"
echo "$scets" | holds '^SCET 62/2 3 Two$' || fail "60/2 is not copied to 62/2: $scets"
echo "$scets" | holds '^SCET 60/1 3 One$' || fail "60/1 did not stay: $scets"

echo "chart editing: a name typed in its row, sub-accounts copied from the menu"
