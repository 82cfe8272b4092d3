#!/usr/bin/env bash
# A program run by the language runner (trwlang --windows) lets the user
# choose from its list with ВЫБОР, its handlers in a library beside it. With
# real keys: F7 opens the row editor, the typed string passes the program's
# check, which marks it; the user button runs the program's command handler,
# which says what it got and makes the first row current; Enter chooses it.
# The program then prints the choice and the list; the script checks them.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../shell/drive_lib.sh"
drive_begin "$1"
window='Выбор счета'
newrow='Новая строка'
out="$work/out.txt"

fail() { fail_closing "$@"; }
front() { xdotool windowraise "$1" 2>/dev/null; sleep 0.2; xdotool windowfocus "$1" 2>/dev/null; sleep 0.5; }

# Libraries are read in the DOS code page.
iconv -f UTF-8 -t CP866 > ЛИБ.TRL <<'LIB'
ФУНКЦИЯ ТИП_ЛОГИКА: Проверить(ПЕРЕМ ТИП_СТРОКА: S)
  S = S + " (новый)"
  Проверить = ДА
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ ТИП_ЛОГИКА: Отметить(ПЕРЕМ ТИП_СТРОКА: S)
  СООБЩЕНИЕ("Команда " + S + ", код " + РЕД_ПОЛЕ("КОД"))
  УСТ_РЕД_ПОЛЕ("#ТЕК_ПОЗ", 1)
  Отметить = ДА
КОНЕЦ_ФУНКЦИИ
LIB
iconv -f UTF-8 -t CP1251 > prog.trl <<'PROG'
СОЗДАТЬ(Л, ТИП_СПИСОК)
Л.ДОБАВИТЬ("50 Касса")
Л.ДОБАВИТЬ("51 Расчетный счет")
Л.ДОБАВИТЬ("60 Поставщики")
СОЗДАТЬ(К, ТИП_СПИСОК)
К.ДОБАВИТЬ("&Отметить | Отметить")
Н = ВЫБОР(Л, "Выбор счета", "Счет", 40, 3, НЕТ, ДА, НЕТ, НЕТ, [Добавление: (ЛИБ, Проверить), Команда: (ЛИБ, Отметить)]; кнопки = К; сообщение = "Выберите счет оплаты"; @КОД = "A7")
В = Л.ВСЕГО
П = Л.СТРОКА(4)
PROG

wine "$bin/trwlang.exe" --windows prog.trl > "$out" 2>&1 &
pid=$!
w=$(await "$window") || fail "the program opens no list choice window"
front "$w"
sleep 1
shot listchoice-window

# F7: the row editor of a new string; the program's check marks it.
xdotool key F7
e=$(await "$newrow") || fail "F7 opens no row editor"
front "$e"
xdotool type --delay 60 '62'; sleep 0.3
shot listchoice-new-row
xdotool key Return
gone "$newrow" || fail "Enter does not close the row editor"
sleep 0.8
shot listchoice-added

# The user button: the command handler's message, then the first row is current.
click "$window" '^ +Button\|&' || fail "no user button: $(dialog_tree "$window")"
said=""
for i in $(seq 1 50); do tree | grep -q -F 'Команда Отметить, код A7' && { said=yes; break; }; sleep 0.3; done
[ -n "$said" ] || fail "the command handler said nothing"
shot listchoice-command
xdotool key Return
sleep 0.8
w=$(await "$window") || fail "the list window is gone"
front "$w"
xdotool key Return
for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "the program does not end"
pid=""
tr -d '\r' < "$out" > "$out.txt"
grep -q -x -F 'Н = 1' "$out.txt" || fail "the first string was not the choice"
grep -q -x -F 'В = 4' "$out.txt" || fail "the list did not get the new string"
grep -q -x -F 'П = 62 (новый)' "$out.txt" || fail "the new string is not what the check left"
echo "PASS"
