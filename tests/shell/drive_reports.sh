#!/usr/bin/env bash
# Drives the accountant's reports of the program as a user, with real keys on
# the X display (xdotool), in a fresh folder. The first start makes the
# default database; a small hand-checked journal is stored into it with the
# program closed (opendb), and the reporting period set to March 2026
# (setcfg), names of accounts off so that the sheet fits the page. Отчеты → Оборотная ведомость shows the sheet, which is printed
# onto the PDF queue and read back: the hand-computed figures, the totals
# equal on both sides, the collapsed group 10 netted. Enter opens the level of
# 10, Escape goes back. Enter on 51 asks which report; the general ledger of
# 51 shows its running balance and is printed as well. Отчеты → Журнал-ордер
# asks for its settings and makes the journal-order of the account typed.
# Отчеты → Ведомость остатков opens the balance sheet. Установка →
# Журнально-ордерные формы: two forms added, and the form dialog steps from
# one to the other with PageDown and back with PageUp.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
turnover='Оборотная ведомость'
balances='Ведомость остатков'
ledger='Главная книга'
tree() { wine "$bin/wintree.exe" 2>/dev/null | tr -d '\r'; }
await_tree() {
  local i
  for i in $(seq 1 50); do
    tree | holds -E -- "$1" && return 0
    sleep 0.3
  done
  return 1
}
gone() {
  local i
  for i in $(seq 1 100); do
    windows | holds -F -- "$1" || return 0
    sleep 0.2
  done
  return 1
}
# Отчеты, the fourth menu of the bar, then the item that many steps down.
menu_report() {
  local k
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  for k in Right Right Right; do xdotool key $k; sleep 0.3; done
  for k in $(seq 1 "$1"); do xdotool key Down; sleep 0.2; done
  sleep 0.3; xdotool key Return; sleep 1
}
# F3 prints the active table onto the PDF queue; the text of the new PDF
# holding the title given (other tests print onto the same queue), spaces taken out.
print_active() {
  local before text
  before=$(ls "$TRW_PDF_DIR" 2>/dev/null | sort)
  xdotool key F3
  sleep 2; shot "print-$1"
  xdotool key Return
  text=$(new_pdf_text "$before" "$2") || fail "F3 and Enter printed nothing: $(tree)"
  # The number format's minus and zero dash print as U+00AD.
  echo "$text" | sed 's/[[:space:]]//g; s/\xc2\xa0//g; s/\xc2\xad/-/g'
}

# 1. The first start makes the default database, its Administrator sets a password.
first_start
close_main

# 2. The chart and the journal, with the program closed: 60 passive, 62
# active-passive, 10 a collapsed active-passive group of 10/1 and 10/2.
hand_journal 0

# 3. The turnover sheet of March, on screen and on paper.
log_in
menu_report 0
await_tree "\|$turnover\|" || fail "Отчеты → Оборотная ведомость opens no sheet: $(tree)"
sleep 1; shot turnover-sheet
printed=$(print_active turnover "Оборотная")
echo "$printed" | head -20
echo "$printed" | holds -F "${turnover// /}" || fail "the printed sheet has no title"
echo "$printed" | holds -F 'с01.03.2026по31.03.2026' || fail "the printed sheet names no period: $printed"
echo "$printed" | holds -F 'Итого1000.001000.001050.001050.00750.00750.00' ||
  fail "the totals are not the hand-computed ones, equal on both sides: $printed"
echo "$printed" | holds -E '^101000.00--350.00650.00-$' || fail "10 is not netted to 650.00 debit: $printed"
echo "$printed" | holds -E '^51-200.00400.00-200.00$' || fail "51 does not close at -200.00: $printed"
echo "$printed" | holds -E '^601000.00400.00-600.00$' || fail "60 does not close at 600.00 credit: $printed"

# 4. Enter on 10 (the first row) opens its level; Escape goes back.
xdotool key Return; sleep 1
await_tree "\|$turnover/Счет 10 " || fail "Enter on 10 did not open its level: $(tree)"
shot turnover-level
xdotool key Escape; sleep 1
await_tree "\|$turnover\|" || fail "Escape did not go back to the top level: $(tree)"

# 5. Enter on 51 (third row) asks which report; the general ledger of 51
# shows its balances after each decade and closes at -200.00.
xdotool key Down Down; sleep 0.3
xdotool key Return
await 'Счет 51' >/dev/null || fail "Enter on 51 asks for no report: $(tree)"
sleep 0.5; shot report-choice
xdotool key Down Down Down; sleep 0.3
xdotool key Return
await_tree "\|$ledger \(сч\. 51\)\|" || fail "no general ledger of 51: $(tree)"
sleep 1; shot ledger-51
printed=$(print_active ledger "Главная")
echo "$printed" | head -20
echo "$printed" | holds -F "${ledger// /}(сч.51)" || fail "the printed ledger has no title: $printed"
echo "$printed" | holds -E '^Итого200.00200.00400.00-200.00' || fail "the ledger does not close at -200.00: $printed"
echo "$printed" | holds -E '200.00$' || fail "the ledger shows no running balance of 200.00: $printed"

# 6. Отчеты → Журнал-ордер asks for its settings; with 51 typed, the
# journal-order of 51: its credit to 60 in the second decade.
menu_report 5
await 'Журнал-ордер' >/dev/null || fail "Отчеты → Журнал-ордер shows no settings: $(tree)"
sleep 0.5
xdotool type --delay 50 '51'; sleep 0.3; shot order-settings
xdotool key Return
await_tree '\|Журнал-ордер \(сч\. 51\)\|' || fail "no journal-order of 51: $(tree)"
sleep 1; shot order-51
printed=$(print_active order 'ордер')
echo "$printed" | holds -E '^II.03.2026400.00400.00$' || fail "the journal-order lacks 400.00 to 60: $printed"
echo "$printed" | holds -E '^Итого400.00400.00$' || fail "the journal-order's total is not 400.00: $printed"

# 7. Отчеты → Ведомость остатков.
menu_report 1
await_tree "\|$balances\|" || fail "Отчеты → Ведомость остатков opens no sheet: $(tree)"
sleep 1; shot balance-sheet

# 8. Установка → Журнально-ордерные формы (the fifth menu, its tenth item):
# two forms added with Insert through the form dialog, then Enter on the
# first one opens the dialog on it, and PageDown / PageUp step to the next
# form and back.
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
for k in Right Right Right Right; do xdotool key $k; sleep 0.2; done
for i in $(seq 1 9); do xdotool key Down; sleep 0.2; done
xdotool key Return
await_tree '\|Журнально-ордерные формы\|' || fail "Установка → Журнально-ордерные формы opens no window: $(tree)"
sleep 1
add_form() {
  xdotool key Insert
  await 'Форма' >/dev/null || fail "Insert opens no form dialog: $(tree)"
  sleep 0.5
  dialog_tree 'Форма' | holds -F 'С&ледующий' || fail "a new form offers no \"Следующий\": $(dialog_tree 'Форма')"
  xdotool key End; for i in $(seq 1 14); do xdotool key BackSpace; done
  xdotool type --delay 50 "$1"; sleep 0.3
  shot "form-$1"
  click 'Форма' '^ *Button\|ОК\|' || fail "no OK in the form dialog"
  gone 'Форма' || fail "OK did not close the form dialog"
  sleep 0.5
}
add_form Alpha
add_form Beta
# The group row, then its forms.
xdotool key Return; sleep 1
await_tree '\|Журнально-ордерные формы / Журналы-ордера\|' || fail "no forms of the group: $(tree)"
xdotool key Return
await 'Форма' >/dev/null || fail "Enter on a form opens no dialog: $(tree)"
sleep 0.5
dialog_tree 'Форма' | holds -E '^ *Edit\|Alpha\|' || fail "the dialog does not show Alpha: $(dialog_tree 'Форма')"
xdotool key Next; sleep 1
shot form-next
dialog_tree 'Форма' | holds -E '^ *Edit\|Beta\|' || fail "PageDown did not step to Beta: $(dialog_tree 'Форма')"
xdotool key Prior; sleep 1
dialog_tree 'Форма' | holds -E '^ *Edit\|Alpha\|' || fail "PageUp did not step back to Alpha: $(dialog_tree 'Форма')"
xdotool key Escape
gone 'Форма' || fail "Escape did not close the form dialog"
close_main
echo "OK"
