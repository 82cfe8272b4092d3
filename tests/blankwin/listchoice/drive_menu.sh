#!/usr/bin/env bash
# A program started from the program's calculator (СТАРТ_ПРОГ) lets the user
# choose from its list with ВЫБОР, giving it a menu of its own. With a real
# mouse and keys: a right click in the list opens the Edit menu, which now
# ends with the program's items; Up and Enter choose the last one, which runs
# the program's command handler (a library function) with the item's
# command, and the handler says what it got. The first item's key (F11)
# runs it too. Enter chooses.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../shell/drive_lib.sh"
drive_begin "$1"
window='Выбор счета'
calc='Калькулятор'

# Right click in the middle of the list of the named window.
right_click_list() {
  local at
  at=$(dialog_tree "$1" | grep -E -m1 '^ +TrTabl01\|' | awk -F'|' '{ print $NF }')
  [ -n "$at" ] || return 1
  xdotool mousemove $at click 3
}

# Sources and libraries are read in the DOS code page.
mkdir -p SOURCE PROJECT TRX
iconv -f UTF-8 -t CP866 > PROJECT/ЛИБ.TRL <<'LIB'
ФУНКЦИЯ ТИП_ЛОГИКА: Отметить(ПЕРЕМ ТИП_СТРОКА: S)
  СООБЩЕНИЕ("Команда " + S)
  Отметить = ДА
КОНЕЦ_ФУНКЦИИ
LIB
iconv -f UTF-8 -t CP866 > SOURCE/MENU.SRC <<'PROG'
СОЗДАТЬ(Л, ТИП_СПИСОК)
Л.ДОБАВИТЬ("50 Касса")
Л.ДОБАВИТЬ("51 Расчетный счет")
СОЗДАТЬ(М, ТИП_СПИСОК)
М.ДОБАВИТЬ("&Отметить | Отметить | F11")
М.ДОБАВИТЬ("-")
М.ДОБАВИТЬ("Сн&ять отметку | Снять")
Н = ВЫБОР(Л, "Выбор счета", "Счет", 40, 3, НЕТ, НЕТ, НЕТ, НЕТ, [Команда: (ЛИБ, Отметить)]; меню = М)
PROG

first_start
to_front "$(await "$title")"
xdotool key ctrl+r
await "$calc" >/dev/null || fail "Ctrl+R opens no calculator"
sleep 0.8
run='СТАРТ_ПРОГ("MENU")'
type_expression "$run" || fail "the expression is not typed whole: $(expression)"
xdotool key Return
w=$(await "$window") || fail "the program opens no list choice window"
to_front "$w"
sleep 1

# The right click: the Edit menu with the program's items at its end; Up
# from the top goes round to the last item.
right_click_list "$window" || fail "no list in the window: $(dialog_tree "$window")"
await_tree '^#32768\|' || fail "a right click opens no menu"
sleep 0.5
shot listchoice-menu
xdotool key Up; sleep 0.3
shot listchoice-menu-last
xdotool key Return
said=""
for i in $(seq 1 50); do tree | grep -q -F 'Команда Снять' && { said=yes; break; }; sleep 0.3; done
[ -n "$said" ] || fail "the last item of the menu did not reach the command handler"
shot listchoice-menu-command
xdotool key Return
sleep 0.8
w=$(await "$window") || fail "the list window is gone"
to_front "$w"
# The first item's key, shown beside it in the menu, runs it too.
xdotool key F11
said=""
for i in $(seq 1 50); do tree | grep -q -F 'Команда Отметить' && { said=yes; break; }; sleep 0.3; done
[ -n "$said" ] || fail "F11 did not reach the command handler with the first item's command"
xdotool key Return
sleep 0.8
w=$(await "$window") || fail "the list window is gone"
to_front "$w"
xdotool key Return
gone "$window" || fail "Enter does not close the list window"
xdotool key Escape
gone "$calc" || fail "Escape does not close the calculator"
close_main
echo "list choice menu: the program's items end the Edit menu while its list is open; the last reaches its handler"
