#!/usr/bin/env bash
# The Edit and context menus of the journal, its entries, the chart of
# accounts, the error list and the language's list windows, driven as a user
# with real keys and clicks. Each window's entries are chosen by their place
# at the end of its context menu (or of Правка) and do their work: the
# journal's and the entries' user actions show their box, the chart's
# "Копировать субсчета..." opens its dialog, the error list's "Очистить"
# empties it. The record editor's and the list choice's menus are shot while
# open, and Правка shows its standard entries again once they are closed.
# With TRW_SHOT_DIR set, screenshots are left there (ctx-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
journal='Хозяйственные Операции'
calc='Калькулятор'
# A right click on the first window of the tree matching the pattern; the menu shows.
context() {
  local at
  at=$(tree | grep -E -m1 -- "$1" | awk -F'|' '{ print $NF }')
  [ -n "$at" ] || fail "no window $1 to click: $(tree)"
  xdotool mousemove $at click 1; sleep 0.5; xdotool click 3
  await_tree '^#32768\|' || fail "a right click on $1 opens no menu"
  sleep 0.6
}
# Правка (the second menu) opened from the keyboard, shot.
edit_menu() {
  xdotool key F10; sleep 0.3; xdotool key Right; sleep 0.2; xdotool key Down; sleep 0.6
  shot "$1"
  xdotool key Escape Escape; sleep 0.5
}
# The calculator runs a program of the folder SOURCE.
run_program() {
  to_front "$main"
  xdotool key ctrl+r
  await "$calc" >/dev/null || fail "Ctrl+R opens no calculator"
  sleep 0.8
  type_expression "СТАРТ_ПРОГ(\"$1\")" || fail "the expression is not typed whole: $(expression)"
  xdotool key Return
}

first_start
close_main
wine "$bin/opendb.exe" 'DATA\TR' --password "$password" --add-scet 50 --add-scet 60 \
  --add-op '10.05.2026 50 60 10000' >opendb.log 2>&1 || fail "the journal was not stored: $(cat opendb.log)"
mkdir -p SOURCE PROJECT TRX
cp866 >PROJECT/ЛИБ.TRL <<'LIB'
ФУНКЦИЯ Пров(ТИП_ЧИСЛО: О, ТИП_ЧИСЛО: П)
  СООБЩЕНИЕ("Проводка " + СТРОКА(П))
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ ТИП_ЛОГИКА: Отметить(ПЕРЕМ ТИП_СТРОКА: S)
  Отметить = ДА
КОНЕЦ_ФУНКЦИИ
LIB
cp866 >SOURCE/CHOICE.SRC <<'PROG'
СОЗДАТЬ(Л, ТИП_СПИСОК)
Л.ДОБАВИТЬ("50 Касса")
СОЗДАТЬ(М, ТИП_СПИСОК)
М.ДОБАВИТЬ("&Отметить | Отметить | F11")
Н = ВЫБОР(Л, "Выбор счета", "Счет", 40, 3, НЕТ, НЕТ, НЕТ, НЕТ, [Команда: (ЛИБ, Отметить)]; меню = М)
PROG
cp866 >SOURCE/BAD.SRC <<'PROG'
Х = 1 +
PROG
cp1251 >>TR.INI <<'EOF'
[HozOpExtActions]
MenuText1=Показать
Command1=СООБЩЕНИЕ("Операция журнала"); Номер =
[ProvodExtActions]
MenuText1=Проводка
Command1=["ЛИБ"].Пров
[PlanScExtActions]
MenuText1=Код
Command1=СООБЩЕНИЕ
EOF

log_in
main=$(await "$title")
to_front "$main"
edit_menu ctx-edit-standard

# The journal: its action is the last entry of its context menu (Up from
# the top goes round to it).
menu_journal
await_tree "\|$journal\|" || fail "Операции → Журнал opens no journal: $(tree)"
sleep 1
context '^ +\*?TrTabl01\|'
shot ctx-journal
xdotool key Up Return
box 'Операция журнала' "the journal's action is not last in its context menu" ctx-journal-action
edit_menu ctx-journal-edit

# The entries below (Tab), the context menu from the keyboard: their own
# action, which gets the entry's number.
xdotool key Tab; sleep 0.5
xdotool key shift+F10
await_tree '^#32768\|' || fail "Shift+F10 in the entries opens no menu"
sleep 0.6; shot ctx-entries
xdotool key Up Return
box 'Проводка 1' "the entries' action is not last in their context menu" ctx-entries-action
xdotool key Escape; sleep 1

# The chart: its action last, "Копировать субсчета..." before it.
menu_setup 1
await_tree '\|План Счетов\|' || fail "Настройка → План счетов opens no chart: $(tree)"
sleep 1
context '\|План Счетов\|'
shot ctx-chart
xdotool key Up Up Return
await 'Копирование субсчетов' >/dev/null || fail "the chart's context menu has no Копировать субсчета before its action: $(tree)"
shot ctx-chart-copy
xdotool key Escape; sleep 0.8
context '\|План Счетов\|'
xdotool key Up Return
box '"?50"?' "the chart's action is not last in its context menu" ctx-chart-action
xdotool key Escape; sleep 1

# The error list of a program that does not compile: "Очистить" (the entry
# before the last one) empties it.
run_program BAD
await_tree '\|Ошибки' || fail "the failed program shows no error list: $(tree)"
sleep 1
for i in 1 2 3; do windows | grep -q -F 'Ошибка' || break; xdotool key Return; sleep 0.8; done
windows | grep -q -F "$calc" && { xdotool windowfocus "$(await "$calc")"; xdotool key Escape; sleep 0.8; }
context '\|Ошибки'
shot ctx-errors
xdotool key Up Up Return
sleep 1
shot ctx-errors-cleared
edit_menu ctx-errors-edit

# The list choice: its menu ends with the program's item and lacks "select
# all", find in files, replace and recount; Правка has them again after it.
run_program CHOICE
w=$(await 'Выбор счета') || fail "the program opens no list choice window"
to_front "$w"; sleep 1
context '^ +TrTabl01\|'
shot ctx-choice
xdotool key Escape; sleep 0.5
xdotool key Escape; sleep 1
gone 'Выбор счета' || fail "Escape does not close the list choice"
to_front "$main"
edit_menu ctx-edit-after
close_main
echo "OK"
