#!/usr/bin/env bash
# ОТЛАДКА in the real program, driven by real keys: a library's "#RUN:" line
# runs a program (Правка → Пересчитать) whose debug lines marked ">" show in the pane
# "Отладочные сообщения", the one beginning with "!" as an error (red, the
# mark taken off), while a line marked "<" goes to the debug file only. With
# TRW_SHOT_DIR set, screenshots are left there (debug-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../shell/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
pane_title='Отладочные сообщения'

mkdir -p A/TR one/SOURCE one/PROJECT one/TRX
wine "$bin/opendb.exe" 'A\TR' --put-rekv ORG Romashka >a.log 2>&1 || fail "database A: $(cat a.log)"
dos_text '// #RUN: DBG' >one/PROJECT/DBG.TRL
dos_text 'ОТЛАДКА(>"!Ошибка для панели")' 'ОТЛАДКА(>"Обычная строка отладки")' \
  "ОТЛАДКА(<[\"$work_w\\one\\dbgfile\"] \"Только в файл\")" 'СООБЩЕНИЕ("Отладка записана")' >one/SOURCE/DBG.SRC

start_on one 'A\TR'
windows | holds -F "$pane_title" && fail "a debug pane before any debug line"
choose_library DBG.TRL
menu_pick 'Правка' 'Пересчитать' || fail "no Пересчитать for the library: $(menus)"
# The pane stands beside the box and stays after it: the box is closed by hand.
await_tree '^ +Static\|Отладка записана' || fail "the #RUN: program did not run: $(tree)"
shot debug-run
b=$(windows | grep -F 'Редактор библиотек' | head -1 | cut -d' ' -f1)
[ -n "$b" ] && xdotool windowfocus "$b" 2>/dev/null
xdotool key Return; sleep 1
tree | holds -F 'Отладка записана' && fail "the box stays"
w=$(await "$pane_title") || fail "no debug pane after the program's lines: $(windows)"
xdotool windowraise "$w" 2>/dev/null
sleep 1
shot debug-pane
import -window "$w" pane.png 2>/dev/null || fail "the pane cannot be captured"
# Pixels of the error colour and of the plain text's black inside the list.
red=$(convert pane.png txt:- | grep -c -i '#C00000')
[ "$red" -gt 20 ] || fail "no error line in red in the pane ($red pixels)"
read -r width height < <(identify -format '%w %h' pane.png)
black=$(convert pane.png -crop "$((width - 20))x$((height - 40))+10+30" txt:- | grep -c -i '#000000')
[ "$black" -gt 20 ] || fail "no plain line in the pane ($black pixels)"
[ "$(iconv -f cp1251 -t utf-8 one/dbgfile.log | tr -d '\r')" = 'Только в файл' ] ||
  fail "the debug file holds: $(cat one/dbgfile.log 2>&1)"
close_program "$pid" "$main"
echo "PASS"
