#!/usr/bin/env bash
# Drives the settings notebook as a user, with real keys and clicks on the X
# display (xdotool). Установка → Настройки opens it on "Хозяйственные
# операции"; a rows count out of range keeps its tab with the range message.
# One OK applies a journal column, the kopecks, keywords in italics, the network
# period, the filters folder and the status line's font: the open journal
# prints the sum column without kopecks, TRW.INI holds the highlight and the
# period, the status line is drawn anew. Then the menu page adds a user item,
# a function item chosen in the library's browser, a compiled program chosen
# in its file dialog, pages through them in the edit dialog and adds a
# favourite; Cancel asks whether to drop them and No keeps the notebook; the
# events page names an AddOper handler whose function is chosen in the
# browser; OK writes the menu files and the handler, which runs when an
# operation is stored.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
nb='Настройки'
journal='Хозяйственные Операции'
newop='Новая хозяйственная операция'

open_settings() {
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  for k in Right Right Right Right; do xdotool key $k; sleep 0.2; done
  # Настройки is the last item of Установка.
  xdotool key Up; sleep 0.3; xdotool key Return
  await "$nb" >/dev/null || fail "Установка → Настройки opens no notebook: $(tree)"
  sleep 1
}
tab() { click "$nb" "^ +\*?Tab\|$1\|" || fail "no tab $1"; sleep 1; }
shown_tab() { dialog_tree "$nb" | grep -E '^ +\*Tab\|' | cut -d'|' -f2; }
# The n-th edit field of the page shown (1-based): a click, its text replaced.
edit_field() {
  local at
  at=$(dialog_tree "$nb" | grep -E '^ {4}!?Edit\|' | sed -n "${1}p" | awk -F'|' '{ print $NF }')
  [ -n "$at" ] || fail "no edit field $1 on the page: $(dialog_tree "$nb")"
  xdotool mousemove $at click 1; sleep 0.2
  xdotool key End shift+Home BackSpace; sleep 0.2
  xdotool type --delay 60 "$2"; sleep 0.3
}
# The journal printed onto the PDF queue, spaces taken out.
print_journal() {
  local before text
  before=$(ls "$TRW_PDF_DIR" 2>/dev/null | sort)
  xdotool key F3
  sleep 2
  xdotool key Return
  text=$(new_pdf_text "$before" "$journal") || fail "F3 printed no journal: $(tree)"
  echo "$text" | sed 's/[[:space:]]//g; s/\xc2\xa0//g'
}
status_line() {
  local w X Y WIDTH HEIGHT
  w=$(await "$title") || fail "no main window"
  eval "$(xdotool getwindowgeometry --shell "$w" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  import -window root -crop "$((WIDTH - 8))x20+$((X + 4))+$((Y + HEIGHT - 24))" "$work/status-$1.png" 2>/dev/null
  md5sum <"$work/status-$1.png" | cut -d' ' -f1
}
# Clicks a button of the top-level window whose tree holds the text.
box_button() {
  local at
  at=$(tree | awk -v t="$1" '/^[^ ]/ { if (found) exit; n = 0 } { lines[n++] = $0 } index($0, t) { found = 1 }
    END { if (found) for (i = 0; i < n; i++) print lines[i] }' | grep -E -m1 "^ +Button\|&?$2\|" | awk -F'|' '{ print $NF }')
  [ -n "$at" ] || return 1
  xdotool mousemove $at click 1
}
gone_text() { local i; for i in $(seq 1 50); do tree | holds -F "$1" || return 0; sleep 0.2; done; return 1; }
row_open() { dialog_tree "$newop" | holds -F 'PeiteIkkuna|'; }

# The highlight page is the program's own editors': the program runs without
# the editor control, whose own colours would grey the page.
own_bin="$work/bin-own"
mkdir -p "$own_bin"
for f in "$bin"/*; do [ "$(basename "$f")" = tredit3.dll ] || ln -s "$f" "$own_bin/"; done
bin=$own_bin

# 1. A journal of one operation, and a handler library for AddOper.
first_start
close_main
wine "$bin/opendb.exe" 'DATA\TR' --password "$password" --add-scet 51 --add-scet 60 \
  --add-op '10.05.2023 51 60 10000' >opendb.log 2>&1 || fail "the journal was not stored: $(cat opendb.log)"
out=$(winepath -w "$work/ADDOPER.TXT" 2>/dev/null)
mkdir -p PROJECT
printf '%s\r\n' \
  'ФУНКЦИЯ Added(ТИП_ЧИСЛО: N)' \
  '  СОЗДАТЬ(Ф, ТИП_ФАЙЛ)' \
  "  Ф.НОВАЯ(\"$out\", \"WIN\")" \
  '  Ф.ЗАПИСАТЬ(СТР_ЗНАЧ(N))' \
  '  Ф.ЗАКРЫТЬ' \
  'КОНЕЦ_ФУНКЦИИ' | iconv -f utf-8 -t cp866 >PROJECT/EVENTS.TRL
# The program's own settings file in the current folder, where the handlers go.
tr_ini=$(ls | grep -i '^tr\.ini$' | head -1)
[ -n "$tr_ini" ] || { tr_ini=TR.INI; printf '\r\n' >"$tr_ini"; }

log_in
menu_journal
await_tree "\|$journal\|" || fail "Операции → Журнал opens no journal"
sleep 1
before=$(print_journal)
echo "$before" | holds -F '100' && fail "the journal prints a sum column before it is asked for: $before"
status_before=$(status_line before)

# 2. The notebook opens on "Хозяйственные операции".
open_settings
[ "$(shown_tab)" = 'Хозяйственные операции' ] || fail "the notebook opens on $(shown_tab)"
shot settings-journal

# 3. 31 rows are refused when the tab is left: the range message, the tab stays.
edit_field 1 31
tab 'Вид'
await 'Ошибка' >/dev/null || fail "31 rows are not refused: $(tree)"
tree | holds -F 'Допустимый диапазон здесь: от 0 до 30' || fail "the refusal has no range: $(tree)"
xdotool key Return
gone 'Ошибка' || fail "the refusal stays"
sleep 1
[ "$(shown_tab)" = 'Хозяйственные операции' ] || fail "the tab changed over a bad number: $(shown_tab)"
dialog_tree "$nb" | holds -F 'Настройка вида ЖХО' || fail "the journal page went: $(dialog_tree "$nb")"
edit_field 1 3

# 4. The journal with the sum of the first entry; sums without kopecks.
click "$nb" '^ +Button\|Сумму &1-й проводки\|' || fail "no switch of the first entry's sum"
tab 'Форматы'
click "$nb" '^ +Button\|&Копейки\|' || fail "no kopecks switch"
sleep 0.5; shot settings-formats

# 5. Keywords (bold) also in italics.
tab 'Подсветка'
click "$nb" '^ +Button\|&Наклонный\|' || fail "no italics switch: $(dialog_tree "$nb")"
sleep 0.5; shot settings-highlight

# 6. The network period; the filters folder.
tab 'Сеть'
edit_field 1 42
tab 'Папки'
edit_field 5 NEWFILT
shot settings-folders
# The "..." of the blank folders opens their list; Escape leaves the field as it was.
click "$nb" '^ +Button\|\.\.\.\|' || fail "no list button on the folders page: $(dialog_tree "$nb")"
await 'Бланки' >/dev/null || fail "the list button opens no folder list: $(tree)"
sleep 1; shot settings-folder-list
xdotool key Escape
gone 'Бланки' || fail "Escape leaves the folder list open"
sleep 0.5

# 7. The status line's font, 14 points, chosen in the font dialog.
tab 'Шрифты'
shot settings-fonts
at=$(dialog_tree "$nb" | grep -E '^ +Button\|Изменить\.\.\.\|' | sed -n 4p | awk -F'|' '{ print $NF }')
[ -n "$at" ] || fail "no button of the status line's font"
xdotool mousemove $at click 1
await 'Шрифт' >/dev/null || fail "no font dialog"
sleep 1
font_edit() { tree | awk '/^#32770\|Шрифт\|/ { on = 1 } on && /^ +Edit\|/ { n++ } on && n == '"$1"' { print; exit }' | awk -F'|' '{ print $NF }'; }
face=$(font_edit 1); size=$(font_edit 3)
[ -n "$face" ] && [ -n "$size" ] || fail "no face or size field in the font dialog: $(tree)"
xdotool mousemove $face click 1; sleep 0.2
xdotool key End shift+Home BackSpace; xdotool type --delay 60 Arial; sleep 0.5
xdotool mousemove $size click 1; sleep 0.2
xdotool key End shift+Home BackSpace; xdotool type --delay 60 14; sleep 0.3
xdotool key Return
gone 'Шрифт' || fail "the font dialog stays"
dialog_tree "$nb" | holds -E 'Static\|[^|]*, 14[,|]' || fail "the status line's font is not 14 points: $(dialog_tree "$nb")"

# 8. OK: every change applied at once.
click "$nb" '^  Button\|(OK|ОК)\|' || fail "no OK"
gone "$nb" || fail "OK did not close the notebook: $(tree)"
sleep 2
after=$(print_journal)
echo "$after" | holds -F '100' || fail "the journal prints no sum column: $after"
echo "$after" | holds -F '100.00' && fail "the journal still prints kopecks: $after"
ini=$(ls | grep -i '^trw\.ini$' | head -1)
[ -n "$ini" ] || fail "no TRW.INI"
tr -d '\r' <"$ini" | grep -a -q -E '^Entry1=.*Font\{1,1,0\}' || fail "TRW.INI does not hold the keywords in bold italics: $(grep -a Entry "$ini")"
tr -d '\r' <"$ini" | holds -i '^RefreshTime=42$' || fail "TRW.INI has no refresh period of 42 s: $(cat "$ini")"
[ "$(status_line after)" != "$status_before" ] || fail "the status line did not change its font"
shot applied

# 9. The menu page: a user item and a favourite; Cancel asks, No keeps the notebook.
open_settings
tab 'Папки'
dialog_tree "$nb" | holds -F 'Edit|NEWFILT|' || fail "the filters folder did not move: $(dialog_tree "$nb")"
tab 'Меню'
shot settings-menus
await_tree '^ +TrTabl01\|' || fail "no menu table: $(dialog_tree "$nb")"
sleep 1
click "$nb" '^ +TrTabl01\|' || fail "no menu table"
sleep 0.5
for k in 1 2 3 4 5; do xdotool key Up; sleep 0.1; done
xdotool key Return; sleep 1
await "$nb" >/dev/null || fail "Enter in the menu table closed the notebook"
xdotool key Insert
await 'Новый пункт меню' >/dev/null || fail "Insert opens no new menu item: $(tree)"
sleep 0.5
xdotool type --delay 60 Calc; xdotool key Tab Tab; sleep 0.2
xdotool type --delay 60 TEST.BLN; xdotool key Return
gone 'Новый пункт меню' || fail "the new item stays"
sleep 0.5

# 9a. A function item: the library in its file dialog, then the function in
# the library's browser; the call becomes the command, the name the text.
item_tree() { dialog_tree 'Новый пункт меню'; }
new_item_of_kind() {
  xdotool key Insert
  await 'Новый пункт меню' >/dev/null || fail "Insert opens no new menu item: $(tree)"
  sleep 0.5
  [ -n "$2" ] && xdotool type --delay 60 "$2"
  xdotool key Tab; sleep 0.5
  # The kind by its first letter.
  xdotool type --delay 100 "${3:0:1}"; sleep 0.5
  item_tree | holds -F "ComboBox|$3|" || fail "the kind is not $3: $(item_tree)"
  xdotool key Tab; sleep 0.3
  xdotool key F2
}
new_item_of_kind 4 '' 'Функция'
await 'Выбор библиотеки функций' >/dev/null || fail "F2 on a function item opens no library dialog: $(tree)"
sleep 1
# The dialog starts in the library folder.
xdotool type --delay 30 EVENTS.TRL; sleep 0.3; xdotool key Return
gone 'Выбор библиотеки функций' || fail "the library dialog stays"
await 'Выбор функции из библиотеки EVENTS.TRL' >/dev/null || fail "no function browser over the library: $(tree)"
sleep 1; shot menu-function-browser
xdotool key Return
gone 'Выбор функции из библиотеки' || fail "Enter does not choose the function"
sleep 0.5
item_tree | holds -F 'Edit|["EVENTS.TRL"].Added|' || fail "the call is not the command: $(item_tree)"
item_tree | holds -E '^ +Edit\|Added\|' || fail "the function's name does not fill the empty text: $(item_tree)"
shot menu-function-item
click 'Новый пункт меню' '^  Button\|(OK|ОК)\|' || fail "no OK in the item"
gone 'Новый пункт меню' || fail "the function item stays"
sleep 0.5

# 9b. A compiled program chosen in its file dialog.
printf 'TRX' >"$work/PROG.TRX"
new_item_of_kind 5 '' 'Запуск TRX'
await 'Выбор TRX-программы' >/dev/null || fail "F2 on a compiled program opens no file dialog: $(tree)"
sleep 1
xdotool type --delay 30 "$(winepath -w "$work/PROG.TRX")"; sleep 0.3; xdotool key Return
gone 'Выбор TRX-программы' || fail "the program dialog stays"
sleep 0.5
item_tree | holds -E 'Edit\|[^|]*\\PROG\.TRX\|' || fail "the program is not the command: $(item_tree)"
at=$(item_tree | grep -E -m1 '^ +Edit\|' | awk -F'|' '{ print $NF }')
xdotool mousemove $at click 1; sleep 0.2; xdotool type --delay 60 Prog; sleep 0.3
click 'Новый пункт меню' '^  Button\|(OK|ОК)\|' || fail "no OK in the item"
gone 'Новый пункт меню' || fail "the program item stays"
sleep 0.5

# 9c. The edit dialog pages through the items: PageDown shows the next one,
# a changed text is stored by the move, Cancel then keeps it.
edit_tree() { dialog_tree 'Редактирование пункта меню'; }
xdotool key ctrl+Home; sleep 0.3
xdotool key F4
await 'Редактирование пункта меню' >/dev/null || fail "F4 opens no item dialog: $(tree)"
sleep 0.5
edit_tree | holds -E '^ +Edit\|Calc\|' || fail "the first item is not shown: $(edit_tree)"
xdotool key Next; sleep 0.8
edit_tree | holds -E '^ +Edit\|Added\|' || fail "PageDown does not show the next item: $(edit_tree)"
shot menu-item-paging
xdotool key End shift+Home BackSpace; xdotool type --delay 60 AddedFn; sleep 0.3
click 'Редактирование пункта меню' '^ +Button\|>\|' || fail "no button > in the item dialog: $(edit_tree)"
sleep 0.8
edit_tree | holds -E '^ +Edit\|Prog\|' || fail "> does not show the third item: $(edit_tree)"
xdotool key Prior; sleep 0.8
edit_tree | holds -E '^ +Edit\|AddedFn\|' || fail "the changed text was not stored by the move: $(edit_tree)"
xdotool key Escape
gone 'Редактирование пункта меню' || fail "the item dialog stays"
sleep 0.5
xdotool key Escape; sleep 0.5; xdotool key Down; sleep 0.3; xdotool key Return; sleep 1
xdotool key Insert
await 'Новый вызов бланка' >/dev/null || fail "Insert opens no new favourite: $(tree)"
sleep 0.5
xdotool type --delay 60 Fav1; xdotool key Tab Tab; sleep 0.2
xdotool type --delay 60 FAV1.BLN; xdotool key Return
gone 'Новый вызов бланка' || fail "the new favourite stays"
tab 'Разное'
click "$nb" '^  Button\|Отмена\|' || fail "no Cancel"
await_tree 'Настройки меню были изменены' || fail "Cancel after a menu edit does not ask: $(tree)"
sleep 0.5; shot menus-question
box_button 'Настройки меню были изменены' 'Нет' || fail "no button Нет in the question: $(tree)"
gone_text 'Настройки меню были изменены' || fail "the question stays"
await "$nb" >/dev/null || fail "No closed the notebook"

# 10. The events page: AddOper named.
tab 'События'
click "$nb" '^ +TrTabl01\|' || fail "no events table"
for k in $(seq 1 40); do xdotool key Up; done; sleep 0.3
for k in 1 2 3 4 5 6; do xdotool key Down; sleep 0.2; done
xdotool key F4
await 'Редактирование обработчика события' >/dev/null || fail "F4 opens no handler dialog: $(tree)"
sleep 0.5
# The function is chosen among the library's functions that fit the event.
xdotool type --delay 60 EVENTS; xdotool key Tab; sleep 0.3; xdotool key F2
await 'Выбор функции из библиотеки EVENTS' >/dev/null || fail "F2 on the function opens no browser: $(tree)"
sleep 1; shot hook-function-browser
xdotool key Return
gone 'Выбор функции из библиотеки' || fail "Enter does not choose the function"
sleep 0.5
dialog_tree 'Редактирование обработчика события' | holds -E '^ +Edit\|Added\|' ||
  fail "the chosen function is not in the field: $(dialog_tree 'Редактирование обработчика события')"
click 'Редактирование обработчика события' '^  Button\|(OK|ОК)\|' || fail "no OK in the handler dialog"
gone 'Редактирование обработчика события' || fail "the handler dialog stays"
sleep 0.5; shot settings-events
click "$nb" '^  Button\|(OK|ОК)\|' || fail "no OK"
gone "$nb" || fail "OK did not close the notebook"
sleep 1
menus=$(tr -d '\r' <"$(ls | grep -i '^trusrmnu\.ini$' | head -1)")
echo "$menus" | grep -a -q -F 'Calc' || fail "TRUSRMNU.INI lacks the item"
echo "$menus" | grep -a -q -F 'AddedFn' || fail "TRUSRMNU.INI lacks the paged item's text: $menus"
echo "$menus" | grep -a -q -F '"EVENTS.TRL","Added"]' || fail "TRUSRMNU.INI lacks the chosen call: $menus"
echo "$menus" | grep -a -q -F 'PROG.TRX' || fail "TRUSRMNU.INI lacks the chosen program: $menus"
tr -d '\r' <"$(ls | grep -i '^trfavor\.ini$' | head -1)" | holds -F 'Fav1' || fail "TRFAVOR.INI lacks the favourite"
tr -d '\r' <"$tr_ini" | holds -F 'AddOper=["EVENTS"].Added' || fail "no AddOper handler written: $(cat "$tr_ini")"

# 11. An operation stored runs the handler.
to_front "$(await "$title")"
xdotool key F7
await "$newop" >/dev/null || fail "F7 opens no new operation"
sleep 1
for i in $(seq 1 12); do xdotool key Tab; sleep 0.2; xdotool key Insert; sleep 0.8; row_open && break; done
row_open || fail "no entry row"
xdotool type --delay 50 60; xdotool key Tab; sleep 0.2
xdotool type --delay 50 51; xdotool key Tab; sleep 0.2
xdotool type --delay 50 5; sleep 0.3
xdotool key ctrl+Return; sleep 1
click "$newop" '^ +Button\|(OK|ОК)\|' || fail "no OK in the operation"
gone "$newop" || fail "the operation was not stored"
for i in $(seq 1 30); do [ -s ADDOPER.TXT ] && break; sleep 0.3; done
[ -s ADDOPER.TXT ] || fail "the AddOper handler did not run"
close_main
echo "PASS"
