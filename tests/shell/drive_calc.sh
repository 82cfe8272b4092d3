#!/usr/bin/env bash
# Drives the calculator as a user, with real keys on the X display: Ctrl+R
# opens it from the main menu (its insert button disabled), where an
# expression of the blank language is computed with Enter and one of the
# program's input built-ins shows its value dialog. Then, in the initial
# balance editor of account 51, F2 in the money field opens the calculator
# on the field's amount (1.00 typed in its row); the expression typed after
# it is computed, Down puts
# the result into the field, and OK stores the balance, read back with the
# program closed (opendb --list-scets).
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
password='Pw7kQ2'
pid=""
title='Тарвель Сетевой'
login='Подключение к базе данных'
chart='План Счетов'
initost='Исходные остатки'
calc='Калькулятор'
ok_button='^ +Button\|(OK|ОК)\|'

fail() { echo "FAIL: $*"; shot failure; tree | sed 's/^/  /'; [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
stored() { wine "$bin/opendb.exe" 'DATA\TR' --password "$password" "$@" 2>/dev/null | tr -d '\r' | grep -E '^(SCET |OST )'; }
# Empties the focused field from its end.
clear_field() { xdotool key End shift+Home BackSpace; sleep 0.2; }

# 1. The first start makes the default database; account 51 is added.
first_start
menu_setup 1
await_tree "\|$chart\|" || fail "Настройка → План счетов opens no chart"
type_scet_row 51 'Cash' || fail "Insert opens no row in the chart: $(tree)"
row_closed || fail "51 is not stored: $(tree)"
xdotool key Escape; sleep 0.5

# 2. Ctrl+R: the calculator of the main menu on "0.", without its insert button.
to_front "$(await "$title")"
xdotool key ctrl+r
await "$calc" >/dev/null || fail "Ctrl+R opens no calculator"
sleep 0.8
await_expression '0.' || fail "the calculator does not start on 0.: $(expression)"
dialog_tree "$calc" | holds -E '^ +!Button\|&Подставить\|' || fail "the menu's calculator can insert: $(dialog_tree "$calc")"
clear_field
xdotool type --delay 60 '(2+3)*4'; sleep 0.3
xdotool key Return
await_expression '20' || fail "(2+3)*4 does not give 20: $(expression)"
shot calculator
# A program's value dialog from the calculator: the amount typed there comes back.
input_expr='ВВОД_ЗНАЧЕНИЯ("Сумма к выплате", 100, 1000) * 2'
type_expression "$input_expr" || fail "the expression is not typed whole: $(expression)"
shot calculator-input
xdotool key Return
await_tree '^ +Static\|Сумма к выплате\|' || fail "the input built-in shows no value dialog: $(tree)"
sleep 0.8; shot value-dialog
clear_field
xdotool type --delay 60 '250'; sleep 0.3
xdotool key Return
await_expression '500' || fail "the value dialog's 250 does not come back doubled: $(expression)"
xdotool key Escape
gone "$calc" || fail "Escape does not close the calculator"

# 3. The initial balance of 51: 1.00 typed in its row, then its editor's money field.
menu_setup 2
await_tree "\|$initost\|" || fail "Настройка → Исходные остатки opens no window"
sleep 0.5
xdotool type --delay 80 51; sleep 0.5
xdotool key Return
for i in $(seq 1 20); do cell_open && break; sleep 0.3; done
cell_open || fail "Enter on 51 opens no cell: $(tree)"
xdotool type --delay 50 1; sleep 0.3
xdotool key Return
for i in $(seq 1 20); do cell_open || break; sleep 0.3; done
sleep 0.5
xdotool key F4
await "$initost" >/dev/null
await_tree '^ +Edit\|1\.00\|' || fail "the balance editor does not show 1.00: $(tree)"
sleep 0.8; shot balance-editor
xdotool key F2
await "$calc" >/dev/null || fail "F2 in the money field opens no calculator"
sleep 0.8
await_expression '1.00' || fail "the field's calculator does not start on its amount: $(expression)"
dialog_tree "$calc" | holds -E '^ +Button\|&Подставить\|' || fail "the field's calculator cannot insert"
xdotool key End; xdotool type --delay 60 '+1250.5*2'; sleep 0.3
xdotool key Return
await_expression '2502' || fail "1.00+1250.5*2 does not give 2502: $(expression)"
shot field-calculator
xdotool key Down
gone "$calc" || fail "Down does not put the result into the field"
await_tree '^ +Edit\|2.502\.00\|' || fail "the money field does not show 2 502.00: $(tree)"
sleep 0.5; shot balance-from-calculator
click "$initost" "$ok_button" || fail "no OK in the balance editor: $(dialog_tree "$initost")"
sleep 1
xdotool key Escape; sleep 0.5
close_main
scets=$(stored --list-scets)
echo "$scets"
echo "$scets" | holds '^OST 51 250200$' || fail "the balance 2 502.00 of 51 is not stored: $scets"
echo "calculator: computed from the menu, a value dialog answered, a result put into a money field and stored"
