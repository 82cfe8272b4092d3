#!/usr/bin/env bash
# Typical operations driven as a new user: the sample TR.TOP installed in the
# default typical-operations folder (TOP beside the data); in the journal F7
# offers the list "Типовые Операции" grouped into Банк, Касса and Настройка.
# The "Настройка" one adds the accounts to the empty chart; "Оплата
# поставщику" asks its date, sum and supplier and stores operation 60/51.
# The next run offers the remembered inputs; "В&ручную" opens the journal's
# own dialog; Cancel stores nothing; a date before the lock date is refused
# with the operation dialog's message and nothing is stored. Definitions with a
# code name are compiled once when stale and counted by the batch; the file
# editor checks, runs and publishes the definition under the caret, and
# Ctrl+Tab there lists the file's definitions; F1 in a definition's dialog
# opens the help it names. A program's ТИП_ОПЕР runs one.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
journal='Хозяйственные Операции'
list='Типовые Операции'
today=$(date +%d.%m.%Y)
stored_ops() { wine "$bin/opendb.exe" 'DATA\TR' --password "$password" --list-ops 2>/dev/null | tr -d '\r' | grep -E '^(OP |  )'; }

first_start
close_main
# The sample goes where the program looks by default: TOP in the current folder.
mkdir -p TOP && cp "$bin/TR.TOP" "$bin/TipOpArc.ini" TOP/ || fail "no sample typical operations"
ok_button='^ +Button\|(OK|ОК)\|'
cancel_button='^ +Button\|Отмена\|'
pay='Банк: Оплата поставщику'
newop='Новая хозяйственная операция'
# F7 in the journal: the list, at its top level.
offer() {
  xdotool key F7
  await "$list" >/dev/null || fail "F7 offers no typical operations: $(tree)"
  sleep 1
  tree | holds -F "|$list /" && { xdotool key Escape; sleep 0.5; }
  tree | holds -F "|$list /" && fail "the list stays inside a group"
}
# From the top of the list: Банк, then its first operation, Оплата поставщику.
choose_pay() {
  offer
  xdotool key Up Up Up; sleep 0.3; xdotool key Return; sleep 1
  shot tipop-bank
  xdotool key Return
  await "$pay" >/dev/null || fail "no dialog of the payment: $(tree)"
  sleep 1
}
# The typed inputs: date, sum, supplier (typed again until it arrived whole).
supplier_is() { [ "$(field 3)" = "$1" ]; }
type_pay() {
  xdotool type --delay 50 "$1"; xdotool key Tab; sleep 0.2
  xdotool type --delay 50 "$2"; xdotool key Tab; sleep 0.2
  type_checked supplier_is "$3" && return 0
  fail "the supplier did not arrive whole: $(field 3)"
}
# The list's title grows by the entered group: its tree and buttons by the start of the title.
list_tree() { tree | awk -v t="$list" '/^[^ ]/ { on = index($0, "|" t) > 0 } on'; }
click_list() {
  local at
  at=$(list_tree | grep -E -m1 -- "$1" | awk -F'|' '{ print $NF }')
  [ -n "$at" ] || return 1
  xdotool mousemove $at click 1
}
field() { dialog_tree "$pay" | grep -E '^ +Edit\|' | sed -n "${1}p" | cut -d'|' -f2; }
# OK in the dialog of a typical operation ($1): the journal's dialog shows the
# prepared operation with its content ($2), its OK stores it, and the typical
# operation asks for the next one, whose Отмена ends it. $3: the shots' names.
store_and_end() {
  xdotool key Return
  await "$newop" >/dev/null || fail "OK in $1 shows no operation: $(tree)"
  sleep 1; shot "$3-operation"
  dialog_tree "$newop" | holds -F "$2" || fail "the operation of $1: $(dialog_tree "$newop")"
  click "$newop" "$ok_button" || fail "no OK in the operation of $1"
  gone "$newop" || fail "OK did not store the operation of $1: $(tree)"
  await "$1" >/dev/null || fail "$1 does not ask for the next one: $(tree)"
  sleep 1; shot "$3-next"
  click "$1" "$cancel_button" || fail "no Отмена in the next $1"
}

# 1. The list is grouped; "Настройка" adds the accounts to the empty chart.
log_in
menu_journal
await_tree "\|$journal\|" || fail "no journal"
sleep 1
offer
shot tipop-list
groups=$(dialog_tree "$list" | grep -c .)
xdotool key Down Down; sleep 0.3; xdotool key Return; sleep 1
shot tipop-setup-group
xdotool key Return; sleep 3
shot tipop-setup-run
tree | holds -F 'Ошибки' && fail "the setup operation failed: $(tree)"
windows | holds -F -- "$list" && fail "the list stays after the setup ran"

# 2. Оплата поставщику: date, sum and supplier typed; the journal's dialog
# shows the prepared operation, OK stores it.
choose_pay
shot tipop-pay-empty
type_pay "$today" 1500.50 'ООО Ромашка'
shot tipop-pay-filled
# After the next one's Отмена the list comes back, whose Отмена ends the adding.
store_and_end "$pay" 'Оплата поставщику ООО Ромашка' tipop-pay
await "$list" >/dev/null || fail "Отмена in the next payment does not bring the list back: $(tree)"
click_list "$cancel_button" || fail "no Отмена in the list"
gone "$list" || fail "Отмена did not close the list"
sleep 1; shot tipop-journal
close_main
ops=$(stored_ops)
echo "$ops"
[ "$(echo "$ops" | grep -c '^OP ')" = 1 ] || fail "not one operation stored: $ops"
echo "$ops" | holds "^OP 1 $today" || fail "not operation 1 of today: $ops"
echo "$ops" | holds '^  60 51 150050$' || fail "the entry 60/51 1500.50 is not stored: $ops"

# 3. The next run offers the remembered inputs; Отмена in its dialog brings
# the list back, "В&ручную" there opens the journal's own dialog, whose
# Отмена stores nothing.
log_in
menu_journal
await_tree "\|$journal\|" || fail "no journal at the second start"
sleep 1
choose_pay
shot tipop-pay-remembered
# The thousands are set apart by the system's separator.
field 2 | holds -E '^1.{1,2}500\.50$' || fail "the sum is not remembered: $(dialog_tree "$pay")"
[ "$(field 3)" = 'ООО Ромашка' ] || fail "the supplier is not remembered: $(dialog_tree "$pay")"
click "$pay" "$cancel_button" || fail "no Отмена in the payment"
gone "$pay" || fail "Отмена did not close the payment"
await "$list" >/dev/null || fail "Отмена in the payment does not bring the list back: $(tree)"
sleep 1; shot tipop-list-back
click_list '^ +Button\|В&ручную\|' || fail "no В&ручную in the list"
await "$newop" >/dev/null || fail "В&ручную opens no operation dialog: $(tree)"
sleep 1; shot tipop-manual
click "$newop" "$cancel_button" || fail "no Отмена in the manual operation"
gone "$newop" || fail "Отмена did not close the manual operation"
close_main
ops=$(stored_ops)
[ "$(echo "$ops" | grep -c '^OP ')" = 1 ] || fail "Отмена stored something: $ops"

# 4. A lock date of today: yesterday's payment is refused with the operation
# dialog's message, and nothing is stored.
yesterday=$(date -d yesterday +%d.%m.%Y)
wine "$bin/setcfg.exe" --lock "$today" >setcfg.log 2>&1 || fail "settings not written: $(cat setcfg.log)"
box='Внимание !'
log_in
menu_journal
await_tree "\|$journal\|" || fail "no journal at the third start"
sleep 1
choose_pay
xdotool key ctrl+a; type_pay "$yesterday" 200 'ООО Лютик'
xdotool key Return
await "$newop" >/dev/null || fail "OK in yesterday's payment shows no operation: $(tree)"
sleep 1
click "$newop" "$ok_button" || fail "no OK in yesterday's operation"
await_tree "предшествует ограничивающей дате \($today\)" || fail "no refusal at the lock date: $(tree)"
shot tipop-lock-refused
click "$box" "$ok_button" || fail "no OK in the refusal"
gone "$box" || fail "the refusal stays"
sleep 0.5
windows | holds -F -- "$newop" || fail "the refused operation's dialog closed"
click "$newop" "$cancel_button" || fail "no Отмена in the refused operation"
gone "$newop" || fail "Отмена did not close the refused operation"
sleep 1
windows | holds -F -- "$list" && { click_list "$cancel_button"; gone "$list"; }
close_main
ops=$(stored_ops)
[ "$(echo "$ops" | grep -c '^OP ')" = 1 ] || fail "the refused operation was stored: $ops"

# 5. Definitions with a code name: the first run compiles the code and its
# input-field file into the code folder, a later one runs them without
# compiling; "Компиляция всех типовых операций" compiles both and counts them.
wine "$bin/setcfg.exe" --lock 01.01.2000 >setcfg.log 2>&1 || fail "settings not written: $(cat setcfg.log)"
mkdir -p TRX
compiled_help TOP
printf '%s\r\n' \
  'ОПЕРАЦИЯ Касса: Сдача наличных в банк <СДАЧА, ?forms.chm::/page.htm>' \
  'Дата:     ~Дата~~~~~' \
  'Сумма:    &Сум&&&&&&&&&&' \
  'ВЫЧИСЛИТЬ' '  ВВЕСТИ' '  ПРОВОДКА("51", "50", Сум, "", Дата, "Сданы наличные в банк")' 'КОНЕЦ' '' \
  'ОПЕРАЦИЯ Банк: Приход по выписке <ПРИХОД>' \
  'Дата:     ~Дата~~~~~' \
  'Сумма:    &Сум&&&&&&&&&&' \
  'ВЫЧИСЛИТЬ' '  ВВЕСТИ' '  ПРОВОДКА("51", "62", Сум, "", Дата, "Приход по выписке")' 'КОНЕЦ' \
  '' 'ОПЕРАЦИЯ Прочее: Длинный ввод' 'Дата:     ~Дата~~~~~' $(for i in $(seq 1 70); do echo '.'; done) \
  'Итог:     &Итог&&&&&&&&&' 'ВЫЧИСЛИТЬ' '  ВВЕСТИ' 'КОНЕЦ' \
  | iconv -f utf-8 -t cp866 >TOP/KOD.TOP
touch -d '1 hour ago' TOP/KOD.TOP
deposit='Касса: Сдача наличных в банк'
# From the top of the list: Касса, then its last operation.
choose_deposit() {
  offer
  xdotool key Up Up Up Down; sleep 0.3; xdotool key Return; sleep 1
  xdotool key Down Down Down; sleep 0.3
  shot tipop-cash-group
  xdotool key Return
  await "$deposit" >/dev/null || fail "no dialog of the deposit: $(tree)"
  sleep 1
}
code=TRX/СДАЧА.TRX
log_in
menu_journal
await_tree "\|$journal\|" || fail "no journal at the fourth start"
sleep 1
choose_deposit
[ -f "$code" ] && [ -f TRX/СДАЧА.VFX ] || fail "no code and input-field files: $(ls TRX)"
[ -f TRX/ПРИХОД.TRX ] && fail "a definition not run was compiled"
shot tipop-compiled-dialog
dialog_tree "$deposit" | holds -F 'Static|Сумма|' || fail "the compiled dialog lost its labels: $(dialog_tree "$deposit")"
xdotool type --delay 50 "$today"; xdotool key Tab; sleep 0.2
xdotool type --delay 50 700; sleep 0.3
store_and_end "$deposit" 'Сданы наличные в банк' tipop-compiled
stamp=$(stat -c %Y "$code")
await "$list" >/dev/null || fail "Отмена in the deposit does not bring the list back: $(tree)"
click_list "$cancel_button" || fail "no Отмена in the list"
gone "$list" || fail "Отмена did not close the list"
# Up to date: a second run does not compile.
sleep 2
choose_deposit
[ "$(stat -c %Y "$code")" = "$stamp" ] || fail "an up-to-date definition was compiled again"
shot tipop-compiled-remembered
click "$deposit" "$cancel_button" || fail "no Отмена in the second deposit"
await "$list" >/dev/null || fail "no list after the second deposit: $(tree)"
click_list "$cancel_button" || fail "no Отмена in the list"
gone "$list" || fail "Отмена did not close the list"
# Установки → Компилятор (its sixth item) → Компиляция всех типовых операций (the fifth).
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
for k in Right Right Right Right; do xdotool key $k; sleep 0.2; done
for i in 1 2 3 4 5; do xdotool key Down; sleep 0.2; done
xdotool key Right; sleep 0.5
for i in 1 2 3 4; do xdotool key Down; sleep 0.2; done
xdotool key Return
await_tree 'Компиляция 2 типовых операций прошла успешно' || fail "no summary of two compiled: $(tree)"
shot tipop-batch-summary
xdotool key Return; sleep 1
[ -f TRX/ПРИХОД.TRX ] && [ -f TRX/ПРИХОД.VFX ] || fail "the batch did not compile the second: $(ls TRX)"
[ "$(stat -c %Y "$code")" != "$stamp" ] || fail "the batch did not compile the first again"
close_main
ops=$(stored_ops)
echo "$ops"
[ "$(echo "$ops" | grep -c '^OP ')" = 2 ] || fail "the compiled deposit was not stored: $ops"
echo "$ops" | holds '^  51 50 70000$' || fail "the entry 51/50 700.00 is not stored: $ops"

# 6. The file editor: Установка → Типовые операции → Открыть текст операции
# opens the chosen definition's file at it; F9 checks (compiles) the
# definition under the caret; Правка → Пересчитать runs it with the editor as
# owner; Правка → Инструменты → publishing copies its code and input-field
# file with the typical-operations file into a folder.
editor='Редактирование типовых операций - KOD.TOP'
log_in
menu_pick 'Установка' 'Типовые операции' 'Открыть текст операции' || fail "no Открыть текст операции: $(menus)"
shot tipop-editor-menu
await "$list" >/dev/null || fail "Открыть текст операции shows no list: $(tree)"
sleep 1
xdotool key Up Up Up Down; sleep 0.3; xdotool key Return; sleep 1
xdotool key Down Down Down; sleep 0.3; xdotool key Return
await_tree "\|$editor\|" || fail "the definition's file is not opened: $(tree)"
sleep 2; shot tipop-editor
stamp=$(stat -c %Y "$code" 2>/dev/null || echo none)
sleep 2
xdotool key F9
await_tree 'компиляция успешно завершена' || fail "F9 shows no successful compile: $(tree)"
shot tipop-editor-checked
xdotool key Return; sleep 1
tree | holds -F 'Ошибки' && fail "the check reported errors: $(tree)"
windows | holds -F -- "$deposit" && fail "F9 ran the definition instead of checking it"
[ "$(stat -c %Y "$code" 2>/dev/null)" != "$stamp" ] || fail "F9 did not compile the definition under the caret"
menu_pick 'Правка' 'Пересчитать' || fail "no Пересчитать in Правка: $(menus)"
await "$deposit" >/dev/null || fail "Пересчитать in the editor shows no dialog: $(tree)"
sleep 1; shot tipop-editor-run
# The definition's help, compiled help beside its file: F1 opens it.
xdotool key F1
await 'Forms of the site' >/dev/null || fail "F1 in the deposit opens no compiled help: $(tree)"
sleep 2; shot tipop-editor-help
xdotool windowfocus "$(await 'Forms of the site')"; sleep 0.3; xdotool key alt+F4
gone 'Forms of the site' || fail "the compiled help does not close"
click "$deposit" "$cancel_button" || fail "no Отмена in the run from the editor"
gone "$deposit" || fail "Отмена did not close the run from the editor"
sleep 1
tree | holds -F "|$editor|" || fail "the editor closed after the run"
# Publishing, into the current folder's KOD.
menu_pick 'Правка' 'Инструменты' 'Публикация' || fail "no publishing in Правка → Инструменты: $(menus)"
shot tipop-editor-tools
await 'Выбор папки публикации' >/dev/null || fail "publishing asks for no folder: $(tree)"
sleep 1; shot tipop-editor-publish
click 'Выбор папки публикации' '^ +Button\|Выбрать\|' || fail "no Выбрать in the folder dialog: $(tree)"
gone 'Выбор папки публикации' || fail "the folder dialog stays"
sleep 2
[ -f KOD/TRX/СДАЧА.TRX ] && [ -f KOD/TRX/СДАЧА.VFX ] && [ -f KOD/list.txt ] || fail "nothing published: $(find KOD 2>&1)"
find KOD -type f | sort

# 7. A definition whose fields reach below the screen: its dialog scrolls, and
# tabbing onto the last field brings it into view.
long='Прочее: Длинный ввод'
# A field out of sight stands above the dialog, so above its first field.
edit_y() { dialog_tree "$long" | grep -E '^ +Edit\|' | sed -n "$1" | awk -F'|' '{ print $NF }' | cut -d' ' -f2; }
last_shown() { [ "$(edit_y '$p')" -gt "$(edit_y 1p)" ]; }
# The editor's text: the editor control, or the plain editor where it is missing.
at=$(tree | grep -E -m1 '^ +!?(TrEdit3|TipOpEditor)\|' | awk -F'|' '{ print $NF }')
[ -n "$at" ] || fail "no editor view: $(tree)"
xdotool mousemove $at click 1; sleep 0.3
# Ctrl+Tab: this file's definitions in the list (the window is not switched);
# the third group, Прочее, and its one definition.
xdotool key ctrl+Tab
await "$list" >/dev/null || fail "Ctrl+Tab shows no list of the file's definitions: $(tree)"
sleep 1
xdotool key Up Up Up Down Down; sleep 0.3; xdotool key Return; sleep 1
shot tipop-editor-contents
xdotool key Return
gone "$list" || fail "the list of the file's definitions stays"
sleep 0.5
menu_pick 'Правка' 'Пересчитать' || fail "no Пересчитать for the long definition: $(menus)"
await "$long" >/dev/null || fail "no dialog of the long definition: $(tree)"
sleep 1; shot tipop-long-top
height=$(xdotool getwindowgeometry "$(await "$long")" | awk '/Geometry/ { split($2, g, "x"); print g[2] }')
[ "$height" -lt 1000 ] || fail "the long dialog does not fit the screen: $height"
last_shown && fail "the last field is not out of sight at first: $(dialog_tree "$long")"
bottom=$(dialog_tree "$long" | grep -E '^ +Button\|' | awk -F'|' '{ print $NF }' | cut -d' ' -f2 | sort -n | tail -1)
[ "$bottom" -lt 1024 ] || fail "the long dialog's buttons are off the screen: $(dialog_tree "$long")"
for i in 1 2 3 4 5 6; do
  last_shown && break
  xdotool key Tab; sleep 0.4
done
last_shown || fail "tabbing onto the last field does not scroll it into view: $(dialog_tree "$long")"
shot tipop-long-scrolled
click "$long" "$cancel_button" || fail "no Отмена in the long dialog"
gone "$long" || fail "Отмена did not close the long dialog"
close_main

# 8. A program's ТИП_ОПЕР runs one: a library's "#RUN:" program (Правка →
# Пересчитать in the library editor) runs the deposit of KOD.TOP. Its
# operation goes through the journal's dialog, as from the journal, also
# with the journal closed; the program goes on when the deposit is done.
work_w=$(winepath -w "$work" 2>/dev/null)
mkdir -p one/PROJECT SOURCE
dos_text '// #RUN: SDACHA' >one/PROJECT/SDACHA.TRL
dos_text 'ТИП_ОПЕР("Касса: Сдача наличных в банк <KOD>")' 'СООБЩЕНИЕ("Сдача проведена")' >SOURCE/SDACHA.SRC
deposit_field() { dialog_tree "$deposit" | grep -E '^ +Edit\|' | sed -n "${1}p" | cut -d'|' -f2; }
deposit_date_is() { [ "$(deposit_field 1)" = "$1" ]; }
deposit_sum_is() { deposit_field 2 | holds -E "^$1(\.00)?$"; }
log_in
choose_library SDACHA.TRL
menu_pick 'Правка' 'Пересчитать' || fail "no Пересчитать for the library's program: $(menus)"
await "$deposit" >/dev/null || fail "the program's ТИП_ОПЕР shows no dialog: $(tree)"
sleep 1; shot tipop-program-run
# The inputs may be remembered ones: each is replaced, and checked.
type_checked deposit_date_is "$today" || fail "the date did not arrive: $(deposit_field 1)"
xdotool key Tab; sleep 0.3
type_checked deposit_sum_is 300 || fail "the sum did not arrive: $(deposit_field 2)"
store_and_end "$deposit" 'Сданы наличные в банк' tipop-program
await_tree 'Сдача проведена' || fail "the program did not go on after ТИП_ОПЕР: $(tree)"
shot tipop-program-done
xdotool key Return; sleep 1
close_main
ops=$(stored_ops)
echo "$ops"
[ "$(echo "$ops" | grep -c '^OP ')" = 3 ] || fail "the program's deposit was not stored: $ops"
echo "$ops" | holds '^  51 50 30000$' || fail "the entry 51/50 300.00 is not stored: $ops"

echo "typical operations: the grouped list, the setup, a payment stored 60/51 with its sum, remembered inputs, manual entry, Cancel, the lock date, compiled definitions and their batch, the file editor checking, running and publishing, a long dialog scrolling, a program's ТИП_ОПЕР"
