#!/usr/bin/env bash
# Drives batch compilation with real keys on the X display (xdotool):
# Установки → Компилятор → Компиляция всех исходных текстов over a source
# folder with one bad and two good programs (one in a subfolder). The bad one
# comes first and brings the question "Внимание!"; "&Все" compiles the rest
# without further questions; the summary names two successes and one failure;
# the good programs have code files, the bad one none. Then a library is
# marked in its options dialog and "Создать закрытые библиотеки" makes its KCL.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
pid=""
title='Тарвель Сетевой'
login='Подключение к базе данных'

fail() { echo "FAIL: $*"; shot failure; tree | sed 's/^/  /'; [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"

work_w=$(winepath -w "$work" 2>/dev/null)
# The code folder is there as in an installation.
mkdir -p A/TR one/SOURCE/SUB one/TRX
wine "$bin/opendb.exe" 'A\TR' --put-rekv ORG Romashka >a.log 2>&1 || fail "database A: $(cat a.log)"
printf 'A = = 1\r\n' >one/SOURCE/BAD.SRC
printf 'A = 1\r\nB = A + 1\r\n' >one/SOURCE/GOOD.SRC
printf 'C = 2\r\n' >one/SOURCE/SUB/NESTED.SRC
mkdir -p one/PROJECT
printf '// lib\r\n' >one/PROJECT/FIN.TRL

start_on one 'A\TR'
# Установки → Компилятор (its sixth item) → Компиляция всех исходных текстов (the sixth).
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
for k in Right Right Right Right; do xdotool key $k; sleep 0.2; done
for i in 1 2 3 4 5; do xdotool key Down; sleep 0.2; done
xdotool key Right; sleep 0.5
for i in 1 2 3 4 5; do xdotool key Down; sleep 0.2; done
shot compile-item
xdotool key Return

await_tree 'Обнаружены ошибки при компиляции исходного текста' || fail "the failed program brings no question"
sleep 0.5
shot question
dialog_tree 'Внимание!' | holds -F 'BAD.SRC' || fail "the question does not name the program: $(dialog_tree 'Внимание!')"
click 'Внимание!' '^ +Button\|&Все\|' || fail "no &Все in the question"
await_tree 'Компиляция 2 исходных текстов прошла успешно' || fail "no summary of two successes"
tree | holds -F 'Не удалось выполнить компиляцию для 1 исходных текстов' || fail "the summary names no failure"
shot summary
tree | holds -F 'Обнаружены ошибки' && fail "a second question was asked"
xdotool key Return; sleep 1

good=$(find "$work" -iname GOOD.TRX | head -1)
[ -n "$good" ] || fail "no code of GOOD.SRC: $(find "$work" -iname '*.trx')"
find "$work" -iname NESTED.TRX | holds . || fail "no code of the program in the subfolder"
find "$work" -iname BAD.TRX | holds . && fail "the bad program has code"
# Установки → Компилятор → Опции библиотек (the tenth item): the library
# chosen in the file dialog, "Создавать закрытую библиотеку" checked and a
# prefix typed; then Создать закрытые библиотеки (the ninth) makes its KCL.
compiler_item() {
  to_front "$main"
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  for k in Right Right Right Right; do xdotool key $k; sleep 0.2; done
  for i in 1 2 3 4 5; do xdotool key Down; sleep 0.2; done
  xdotool key Right; sleep 0.5
  for ((i = 1; i < $1; i++)); do xdotool key Down; sleep 0.2; done
  xdotool key Return
}
compiler_item 10
for i in $(seq 1 50); do [ -n "$(windows | grep -v -F -- "$title")" ] && break; sleep 0.3; done
[ -n "$(windows | grep -v -F -- "$title")" ] || fail "Опции библиотек opens no file choice"
sleep 1
xdotool type --delay 30 "$work_w\\one\\PROJECT\\FIN.TRL"; sleep 0.3
xdotool key Return
await 'Опции файла' >/dev/null || fail "no options dialog after the file choice"
sleep 1
shot options
click 'Опции файла - FIN.TRL' 'Создавать закрытую' || fail "no check box for the closed library: $(dialog_tree 'Опции файла - FIN.TRL')"
sleep 0.3
at=$(dialog_tree 'Опции файла - FIN.TRL' | grep -E '^ +ComboBox\|' | tail -1 | awk -F'|' '{ print $NF }')
[ -n "$at" ] || fail "no prefix box"
xdotool mousemove $at click 1; sleep 0.3
xdotool type --delay 50 LIB; sleep 0.3
shot options-filled
xdotool key Return
gone 'Опции файла' || fail "the options dialog stays: $(dialog_tree 'Опции файла - FIN.TRL')"
compiler_item 9
await_tree 'Создано 1 закрытых библиотек из 1' || fail "no summary of the closed library made"
shot kcl-summary
xdotool key Return; sleep 1
[ -f one/PROJECT/FIN.KCL ] || fail "no FIN.KCL: $(find "$work" -iname '*.kcl' -o -iname '*METAINF*')"

to_front "$main"; sleep 1
close_program "$pid" "$main"
pid=""
echo "batch: a folder of sources compiled from the menu, the failure asked about once, the summary counted; a library marked in its options dialog got its closed library"
