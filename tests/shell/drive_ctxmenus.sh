#!/usr/bin/env bash
# The Edit and context menus of the journal, its entries, the chart of
# accounts, the error list and the language's list windows, driven as a user
# with real keys and clicks. Each window's entries are chosen by their place
# at the end of its context menu (or of Правка) and do their work: the
# journal's, the entries' and the chart's user actions show their box (the
# entries' second one fails and opens the error list), the error list's
# "Очистить" empties it. The record editor's and the list choice's menus are shot while
# open, and Правка shows its standard entries again once they are closed.
# With TRW_SHOT_DIR set, screenshots are left there (ctx-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
journal='Хозяйственные Операции'
calc='Калькулятор'
# A right click on the window of the tree matching the pattern (the n-th
# one, the first unless given); the menu shows.
context() {
  local at
  at=$(tree | grep -E -- "$1" | sed -n "${2:-1}p" | awk -F'|' '{ print $NF }')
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
ФУНКЦИЯ Пров(ТИП_ЧИСЛО: О, П)
  СООБЩЕНИЕ("Проводка")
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
cp866 >PROJECT/BAD.TRL <<'LIB'
ФУНКЦИЯ Сбой(ТИП_ЧИСЛО: О, П)
  Х = 1 +
КОНЕЦ_ФУНКЦИИ
LIB
cp1251 >>TR.INI <<'EOF'
[HozOpExtActions]
MenuText1=Показать
Command1=СООБЩЕНИЕ("Операция журнала"); Номер =
[ProvodExtActions]
MenuText1=Проводка
Command1=["ЛИБ"].Пров
MenuText2=Сбой
Command2=["BAD"].Сбой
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

# The entries below: their own actions; the second one's library does not
# compile, and its errors go to the error list.
context '^ +TrTabl01\|' 2
shot ctx-entries
xdotool key Up Up Return
box 'Проводка' "the entries' actions are not last in their context menu" ctx-entries-action
context '^ +TrTabl01\|' 2
xdotool key Up Return
await_tree '\|Ошибки' || fail "the failed library shows no error list: $(tree)"
sleep 1
for i in 1 2 3 4; do windows | holds -F 'Ошибка' || break; xdotool key Return; sleep 0.8; done
# The error list: "Очистить" (the entry before the last one) empties it.
at=$(tree | awk '/\|Ошибки/ { on = 1 } on && /^ +TrTabl01\|/ { print; exit }' | awk -F'|' '{ print $NF }')
[ -n "$at" ] || fail "no grid in the error list: $(tree)"
# A row is clicked: the list takes the focus from the entries, where the action left it.
xdotool mousemove $at mousemove_relative -- 0 -150 click 1; sleep 0.5; xdotool click 3
await_tree '^#32768\|' || fail "a right click on the error list opens no menu"
sleep 0.6
shot ctx-errors
xdotool key Up Up Return
sleep 1
shot ctx-errors-cleared
tree | holds -E '\|Ошибки.*\|' || fail "the error list is gone: $(tree)"
edit_menu ctx-errors-edit
xdotool key ctrl+F4; sleep 0.8
xdotool key Escape; sleep 1

# The chart: its action last, after "Копировать субсчета..." (greyed: 50
# has no sub-accounts; the shot shows it).
menu_setup 1
await_tree '\|План Счетов\|' || fail "Настройка → План счетов opens no chart: $(tree)"
sleep 1
context '\|План Счетов\|'
sleep 0.5; shot ctx-chart
xdotool key Up Return
box '"?50"?' "the chart's action is not last in its context menu" ctx-chart-action
edit_menu ctx-chart-edit
xdotool key Escape; sleep 1

# The list choice: its menu ends with the program's item and lacks "select
# all", find in files, replace and recount; Правка has them again after it.
run_program CHOICE
w=$(await 'Выбор счета') || fail "the program opens no list choice window"
to_front "$w"; sleep 1
at=$(dialog_tree 'Выбор счета' | grep -E -m1 '^ +TrTabl01\|' | awk -F'|' '{ print $NF }')
[ -n "$at" ] || fail "no list in the list choice: $(tree)"
xdotool mousemove $at click 3
await_tree '^#32768\|' || fail "a right click on the list choice opens no menu"
sleep 0.6; shot ctx-choice
xdotool key Escape; sleep 0.5
xdotool key Escape; sleep 1
gone 'Выбор счета' || fail "Escape does not close the list choice"
for i in 1 2; do windows | holds -F "$calc" || break; xdotool windowfocus "$(await "$calc")"; xdotool key Escape; sleep 0.8; done
to_front "$main"
edit_menu ctx-edit-after
close_main
echo "OK"
