#!/usr/bin/env bash
# Drives the chart of accounts as a user, with real keys on the X display
# (xdotool), in a fresh folder: Настройка → План счетов opens the chart of a
# new database; Insert opens rows where 51 and 60 are typed, Ctrl+Enter on 60
# asks to enter its sub-accounts and a row there takes 60/1 (60 becomes a group). A code with a
# leading blank, a code already in the chart and a changed balance side are
# answered by their messages. Настройка → Исходные остатки takes the initial
# balance of 51, which the account choice shows among the closing balances.
# In the operation dialog the debit cell takes 60/1 from the account choice.
# A second start shows it all again; the stored data is read with the
# program closed (opendb --list-scets, --list-ops).
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
chart='План Счетов'
initost='Исходные остатки'
editscet='Редактирование счета'
confirm='Подтвердите'
ok_button='^ +Button\|(OK|ОК)\|'
# Waits for the box (or question) holding the text; clicks its button matching the pattern.
answer() {
  local i w="$1"
  for i in $(seq 1 30); do
    dialog_tree "$w" | holds -F -- "$2" && break
    sleep 0.3
  done
  dialog_tree "$w" | holds -F -- "$2" || fail "no \"$w\" with \"$2\": $(tree)"
  shot "box-$4"
  click "$w" "$3" || fail "no button $3 in \"$w\""
  gone "$w" || fail "\"$w\" stays"
  sleep 0.5
}
stored() { wine "$bin/opendb.exe" 'DATA\TR' --password "$password" "$@" 2>/dev/null | tr -d '\r' | grep -E '^(OP |  |SCET |OST )'; }
# The chart grid's status line names the current account.
current_is() { tree | holds -F -- "$1"; }

# 1. The first start makes the default database, its Administrator sets a password.
first_start

# 2. Настройка → План счетов opens the empty chart; Insert opens a row where 51 and 60 are typed.
menu_setup 1
await_tree "\|$chart\|" || fail "Настройка → План счетов opens no chart"
shot chart-empty
type_scet_row 51 'Cash' || fail "Insert opens no row in the chart: $(tree)"
row_closed || fail "51 is not stored: $(tree)"
type_scet_row 60 'Suppliers' || fail "Insert opens no row for 60: $(tree)"
row_closed || fail "60 is not stored: $(tree)"
sleep 0.5; shot chart-two

# 3. A code with a leading blank is refused in its row (Escape drops it); one
# already in the chart is not overwritten after No.
type_scet_row ' 52' 'Wrong' || fail "Insert opens no row for the wrong code: $(tree)"
answer 'Ошибка' 'Код счета содержит недопустимые символы' "$ok_button" bad-code
cell_open || fail "the refused code closed the row"
xdotool key Escape
row_closed || fail "Escape does not drop the refused row: $(tree)"
type_scet_row 51 'Twice' || fail "Insert opens no row for the duplicate: $(tree)"
answer "$confirm" 'Переписать уже существующий счет' '^ +Button\|&?Нет\|' duplicate
row_closed || fail "No to the overwrite leaves the row open: $(tree)"
sleep 0.5

# 4. 51 becomes active: the side change is asked; Yes stores it.
xdotool key ctrl+Home; sleep 0.3
xdotool type --delay 80 51; sleep 0.5
xdotool key F4
await "$editscet" >/dev/null || fail "F4 opens no account dialog"
sleep 0.8
click "$editscet" '^ +Button\|&Пассивный\|' || fail "no Пассивный box"
sleep 0.3
click "$editscet" "$ok_button" || fail "no OK for the side change"
answer "$confirm" 'Изменение раздела баланса счета' '^ +Button\|&?Да\|' side
gone "$editscet" || fail "Yes to the side change did not store it"

# 5. Ctrl+Enter on 60 asks to enter its sub-accounts; Insert there adds 60/1.
xdotool type --delay 80 60; sleep 0.5
xdotool key ctrl+Return
answer "$confirm" 'Ввести субсчета к счету 60' '^ +Button\|&?Да\|' subscets
type_scet_row 1 'Supplier one' || fail "Insert opens no row in 60: $(tree)"
row_closed || fail "60/1 is not stored: $(tree)"
sleep 0.5; shot chart-sub
xdotool key Escape; sleep 0.5; shot chart-groups
xdotool key Escape; sleep 0.5
close_main
scets=$(stored --list-scets)
echo "$scets"
echo "$scets" | holds '^SCET 51 1 Cash$' || fail "51 is not stored active: $scets"
echo "$scets" | holds '^SCET 60 19 Suppliers$' || fail "60 is not a group: $scets"
echo "$scets" | holds '^SCET 60/1 3 Supplier one$' || fail "60/1 is not stored: $scets"
[ "$(echo "$scets" | grep -c '^SCET ')" = 3 ] || fail "not three accounts: $scets"
echo "$scets" | holds ' Wrong\| Twice' && fail "a refused account was stored: $scets"

# 6. Настройка → Исходные остатки: Enter on 51 opens its sum in the row, Enter stores it.
log_in
menu_setup 2
await_tree "\|$initost\|" || fail "Настройка → Исходные остатки opens no window"
sleep 0.5
xdotool type --delay 80 51; sleep 0.5
xdotool key Return
for i in $(seq 1 20); do cell_open && break; sleep 0.3; done
cell_open || fail "Enter on 51 opens no cell: $(tree)"
xdotool type --delay 50 1500; sleep 0.3
shot ost-typed
xdotool key Return
for i in $(seq 1 20); do cell_open || break; sleep 0.3; done
cell_open && fail "Enter does not store the typed balance: $(tree)"
sleep 0.5; shot ost-stored
# F4 shows the stored balance in the balance editor's dialog.
xdotool key F4
await "$initost" >/dev/null
await_tree '^ +Edit\|1.500\.00\|' || fail "the balance editor does not show 1 500.00: $(tree)"
xdotool key Escape; sleep 0.5

# 7. The operation dialog's debit cell: 60 and Enter open the account choice
# at 60; Вид shows the closing balances (51 with its 1 500.00 at the top
# level); 60/1 chosen there goes into the cell.
newop='Новая хозяйственная операция'
choice='Выберите счет дебета'
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5; xdotool key Return; sleep 1
await_tree '\|Хозяйственные Операции\|' || fail "no journal"
xdotool key F7
await "$newop" >/dev/null || fail "F7 opens no operation"
sleep 1
for i in $(seq 1 12); do
  xdotool key Tab; sleep 0.2; xdotool key Insert; sleep 0.8
  cell_open && break
done
cell_open || fail "no entry row"
xdotool type --delay 50 60; sleep 0.3; xdotool key Return
await "$choice" >/dev/null || fail "60 and Enter open no account choice: $(tree)"
sleep 1; shot choice-60
click "$choice" '^ +Button\|Ви&д\|' || fail "no Вид button"
await 'Вид' >/dev/null || fail "Вид opens no dialog: $(tree)"
sleep 0.5; shot view-dialog
click 'Вид' '^ +Button\|&Остатков на конец отчетного периода\|' || fail "no closing balances item: $(tree)"
click 'Вид' "$ok_button" || fail "no OK in Вид"
sleep 1
xdotool key Escape; sleep 1
shot choice-closing
xdotool type --delay 80 60; sleep 0.3; xdotool key Return; sleep 1
xdotool key Return
gone "$choice" || fail "Enter on 60/1 does not choose it: $(tree)"
sleep 0.5
shot entry-chosen
# The chosen account moves the typing on to the credit cell.
xdotool type --delay 50 51; xdotool key Tab; sleep 0.2
xdotool type --delay 50 100; sleep 0.3
xdotool key ctrl+Return; sleep 1
click "$newop" "$ok_button" || fail "no OK in the operation"
gone "$newop" || fail "the operation is not stored: $(tree)"
close_main
scets=$(stored --list-scets --list-ops)
echo "$scets"
echo "$scets" | holds '^OST 51 150000$' || fail "the balance of 51 is not stored: $scets"
echo "$scets" | holds '^  60/1 51 10000$' || fail "the entry 60/1 51 is not stored: $scets"

# 8. Restarted, the chart shows 60 as a group holding 60/1, and the balance of 51.
log_in
menu_setup 1
await_tree "\|$chart\|" || fail "no chart after the restart"
xdotool type --delay 80 60; sleep 0.5
xdotool key Return; sleep 1
xdotool key F4
await "$editscet" >/dev/null || fail "F4 in the level of 60 opens no account"
await_tree '^ +Edit\|Supplier one\|' || fail "the level of 60 does not hold 60/1: $(tree)"
dialog_tree "$editscet" | holds -F '|60/|' || fail "60/1 is not shown under 60/: $(tree)"
click "$editscet" '^ +Button\|Отмена\|'
gone "$editscet"
xdotool key Escape; sleep 0.5; shot chart-restarted
menu_setup 2
await_tree "\|$initost\|" || fail "no initial balances after the restart"
xdotool type --delay 80 51; sleep 0.5
xdotool key F4
await_tree '^ +Edit\|1.500\.00\|' || fail "the balance of 51 is not shown after the restart: $(tree)"
xdotool key Escape; sleep 0.5
close_main

echo "chart: accounts added, refused and changed as a user does; a balance typed in its row; 60/1 chosen for an entry; all shown again after a restart"
