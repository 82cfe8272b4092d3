#!/usr/bin/env bash
# A blank filled in its window, driven by real keys: "/BLW:OPEN=" opens a test
# payment order that waits on its first input field; a sum is typed, a wrong
# date is refused with the message and the cursor stays; Tab and Shift+Tab walk
# the fields; F2 opens the calendar and the account choice; Ctrl+Enter runs the blank's program, which computes the tax, the
# total and the total in words, reads "файл_бланка" and "раздел" and sets the
# caption with "название"; a second recalculation keeps the typed values; a
# Ctrl+Shift+click on the total and the blank's timer call their handlers. With
# TRW_SHOT_DIR set, screenshots are left there (blankview-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
caption='Payment order'

mkdir -p A/TR
wine "$bin/opendb.exe" 'A\TR' >db.log 2>&1 || fail "database: $(cat db.log)"
wine "$bin/make_blank.exe" --view "$work_w\\PAY.BLW" "$caption" 2>/dev/null || fail "no test blank"

view_line() { tree | grep -F 'TRTVIEWFRAMEEX|' | head -1; }
edit_text() { tree | grep -E '^ +Edit\|' | sed -n "$1p" | cut -d'|' -f2; }
# Closes an error box with Enter; fails when none shows the text.
close_box() {
  await_text "$1" || fail "no box saying: $1"
  shot "$2"
  local box
  box=$(windows | grep -v -F -- "$title" | grep -v -F -- "$caption" | head -1 | cut -d' ' -f1)
  [ -n "$box" ] && xdotool windowfocus "$box" 2>/dev/null
  xdotool key Return; sleep 0.8
}

mkdir -p run/PROJECT && cd run
# The blank's event handlers: the click names its event and value in the
# caption, the timer leaves a file.
printf '%s\r\n' \
  'ФУНКЦИЯ Щелчок(ТИП_СТРОКА: И, А, Б)' \
  '  УСТ_АТРИБУТ("название", И + " " + А + " " + Б)' \
  'КОНЕЦ_ФУНКЦИИ' \
  'ФУНКЦИЯ Таймер(ТИП_СТРОКА: И, А, Б)' \
  '  СОЗДАТЬ(Ф, ТИП_ФАЙЛ)' \
  '  Ф.НОВАЯ("TIMER.TXT", "WIN")' \
  '  Ф.ЗАПИСАТЬ(И)' \
  '  Ф.ЗАКРЫТЬ' \
  'КОНЕЦ_ФУНКЦИИ' | iconv -f utf-8 -t cp866 >PROJECT/EV.TRL
cd "$work"
open_blank_view "$work_w\\PAY.BLW" "$caption"
shot blankview-opened

# 1. The cursor waits on the sum; a sum typed with a comma shows in its display form.
xdotool type --delay 80 '1234,5'; sleep 0.3
xdotool key Tab; sleep 0.5
[ "$(edit_text 1)" = "1234.50" ] || fail "the sum shows '$(edit_text 1)', not its display form 1234.50"

# 2. (A field entered is selected whole: typing replaces it.) A wrong date is refused with the message and the cursor stays on it.
xdotool type --delay 80 '45.13.24'; sleep 0.3
xdotool key Tab; sleep 0.5
close_box 'Неправильно набрана дата.' blankview-bad-date
xdotool type --delay 80 '05.03.2024'; sleep 0.3
[ "$(edit_text 2)" = "05.03.2024" ] || fail "the cursor left the wrong date: the date field shows '$(edit_text 2)'"

# 3. F2 opens the calendar in the date field and the account choice in the account field.
xdotool key F2; sleep 1
await_text 'Выберите дату' || fail "F2 opened no calendar in the date field"
shot blankview-calendar
xdotool key Escape; sleep 0.8
[ "$(edit_text 2)" = "05.03.2024" ] || fail "a cancelled calendar changed the date: '$(edit_text 2)'"
xdotool key Tab; sleep 0.4
xdotool key F2; sleep 1
await_text 'Выберите счет' || fail "F2 opened no account choice in the account field"
shot blankview-account-choice
xdotool key Escape; sleep 0.8
xdotool key shift+Tab; sleep 0.4

# 4. Shift+Tab goes back to the sum and on round to the last field, Tab forward.
xdotool key shift+Tab; sleep 0.4
xdotool type --delay 80 '7'; sleep 0.3
[ "$(edit_text 1)" = "7" ] || fail "Shift+Tab did not reach the sum: '$(edit_text 1)'"
xdotool key shift+Tab; sleep 0.3; xdotool key Tab; sleep 0.3
xdotool type --delay 80 '1234.5'; sleep 0.3
xdotool key Tab; sleep 0.4

# 5. Ctrl+Enter runs the blank's program: the caption it sets says the total is right.
xdotool key ctrl+Return; sleep 2
await_text 'TRTVIEWFRAMEEX|Итого верно|' || fail "the recalculation did not compute the total: $(view_line)"
shot blankview-recalculated

# 6. A second recalculation keeps the typed values.
xdotool key ctrl+Return; sleep 2
[ "$(edit_text 1)" = "1234.50" ] || fail "the second recalculation lost the sum: '$(edit_text 1)'"
[ "$(edit_text 2)" = "05.03.2024" ] || fail "the second recalculation lost the date: '$(edit_text 2)'"
await_text 'TRTVIEWFRAMEEX|Итого верно|' || fail "the second recalculation changed the result: $(view_line)"
shot blankview-second-recalc

# 7. Ctrl+Shift+click on the total (line 6, under the sum) runs its handler with the field and its value.
e1=$(tree | grep -E '^ +Edit\|' | sed -n 1p | awk -F'|' '{ print $NF }')
e2=$(tree | grep -E '^ +Edit\|' | sed -n 2p | awk -F'|' '{ print $NF }')
x=${e1% *}; y1=${e1#* }; y2=${e2#* }
xdotool mousemove "$x" $((y1 + 3 * (y2 - y1))); sleep 0.3
xdotool keydown ctrl shift; xdotool click 1; xdotool keyup ctrl shift; sleep 1
await_text 'TRTVIEWFRAMEEX|Ctrl+Shift+Click ИТОГО 1481.40|' || fail "the click handler did not run: $(view_line)"
shot blankview-click-handler
[ "$(edit_text 1)" = "1234.50" ] || fail "the click handler lost the sum: '$(edit_text 1)'"

# 8. Ctrl+click alone on the total edits its shown value by hand.
xdotool keydown ctrl; xdotool click 1; xdotool keyup ctrl; sleep 1
await_text 'Изменение графы вывода' || fail "Ctrl+click on an output field opens no dialog: $(tree | head -30)"
xdotool key ctrl+a; xdotool type --delay 60 '999.99'; sleep 0.3
shot blankview-edit-output
xdotool key Return; sleep 0.8
tree | holds -F 'Изменение графы вывода' && fail "the output value dialog stays open"
shot blankview-output-edited

# 9. The blank's "Timer:1000" event runs its handler.
for i in $(seq 1 20); do [ -s run/TIMER.TXT ] && break; sleep 0.3; done
[ "$(tr -d '\r\n' <run/TIMER.TXT 2>/dev/null)" = "Timer:1000" ] || fail "the timer handler did not run: $(cat run/TIMER.TXT 2>&1)"
# The typed input is offered to the blank's archive on closing: not kept.
drop_typed_blank "test blank"
close_program "$pid" "$main"
echo "PASS"
