#!/usr/bin/env bash
# The property dialogs of a blank's objects driven by real keys in the blank
# editor ("/BLW:EDIT="): the output field gets an identifier; the input field
# is refused the same identifier with the message and then gets another and
# 3 decimals, the decimals disabled while it is a date; the frame gets a wider
# line; the button's events window opens from its parameters and binds a new
# event, which the button takes with its handler shown. Stored by Файлы →
# Сохранить and read back. With TRW_SHOT_DIR set, screenshots are left there
# (propdialogs-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
caption='Редактор бланков - Act of reconciliation'

mkdir -p A/TR
wine "$bin/opendb.exe" 'A\TR' >db.log 2>&1 || fail "database: $(cat db.log)"
wine "$bin/make_blank.exe" "$work_w\\ACT.BLW" 'Act of reconciliation' 2>/dev/null || fail "no test blank"
objects() { wine "$bin/blank_objects.exe" "$work_w\\ACT.BLW" 2>/dev/null | tr -d '\r' | iconv -f cp1251 -t utf-8; }

# A dialog shown by its title; its X window focused.
await_dialog() {
  local w
  await_tree "^[^ ].*\\|$1\\|" || fail "no dialog \"$1\": $(tree)"
  w=$(windows | grep -F -- "$1" | head -1 | cut -d' ' -f1)
  [ -n "$w" ] && xdotool windowfocus "$w" 2>/dev/null
  sleep 0.5
}
# The n-th control of a class in the dialog: "text|x y".
control() { dialog_tree "$1" | grep -E "^ +!?$2\\|" | sed -n "$3p" | cut -d'|' -f2-; }
enabled() { dialog_tree "$1" | grep -E "^ +!?$2\\|" | sed -n "$3p" | holds -E "^ +$2\\|"; }
click_control() {
  local at
  at=$(control "$1" "$2" "$3" | awk -F'|' '{ print $NF }')
  [ -n "$at" ] || fail "no $2 $3 in \"$1\": $(dialog_tree "$1")"
  xdotool mousemove $at click 1; sleep 0.3
}
# Types into the n-th edit of the dialog until it holds the text.
edit_text() {
  local dialog="$1" n="$2"
  click_control "$dialog" Edit "$n"
  edit_holds() { [ "$(control "$dialog" Edit "$n" | cut -d'|' -f1)" = "$1" ]; }
  type_checked edit_holds "$3" || fail "the edit $n of \"$dialog\" does not take \"$3\": $(dialog_tree "$dialog")"
}
# The n-th list of the dialog set to the item given by its text, from the keyboard.
pick() {
  local dialog="$1" n="$2" i
  click_control "$dialog" ComboBox "$n"
  xdotool key Home; sleep 0.2
  for i in $(seq 1 10); do
    [ "$(control "$dialog" ComboBox "$n" | cut -d'|' -f1)" = "$3" ] && { xdotool key Return; sleep 0.3; return 0; }
    xdotool key Down; sleep 0.3
  done
  fail "the list $n of \"$dialog\" has no \"$3\": $(dialog_tree "$dialog")"
}
# OK that closes the dialog; a click that only brings it forward is made again.
ok_closes() {
  local i
  for i in 1 2 3; do
    ok_button "$1"
    gone "$1" && return 0
  done
  fail "\"$1\" stays after OK: $(dialog_tree "$1")"
}
ok_button() { click "$1" '^ +Button\|(OK|ОК)\|' || fail "no OK in \"$1\""; sleep 1; }
# The caret moved by the keys given from where it is; the object it comes to
# is selected (a caret that leaves a selected object enters the next one in
# its way) and Return opens the object's dialog.
open_by() {
  local k
  xdotool windowraise "$main" 2>/dev/null; xdotool windowfocus "$main" 2>/dev/null; sleep 0.3
  for k in "$@"; do xdotool key "$k"; sleep 0.08; done
  sleep 0.3
  xdotool key Return
}
repeat() { local i; for ((i = 0; i < $2; i++)); do echo "$1"; done; }

start_with run "$work_w\\A\\TR" "/BLW:EDIT=$work_w\\ACT.BLW"
await_text "TRTBLANKEDITOREX|$caption|" || fail "/BLW:EDIT opened no blank editor"
sleep 1
shot propdialogs-opened
objects | holds -E '^2 20 3 .* kind=0 type=1 dec=2 ident= ' || fail "unexpected test blank: $(objects)"

# 1. The output field (line 4, column 20; the caret starts at the top left)
# gets the identifier ИТОГ.
field='Параметры графы'
open_by $(repeat Down 3) $(repeat Right 19)
await_dialog "$field"
shot propdialogs-output-field
edit_text "$field" 3 'ИТОГ'
ok_closes "$field"

# 2. The input field (the line above: the caret leaves the selected field two
# lines up and comes down into it) is refused the same identifier: the message,
# the dialog stays; then another identifier, a date, then back to a number
# (the decimals come and go with it) with 3 decimals.
open_by Up Down
await_dialog "$field"
edit_text "$field" 3 'ИТОГ'
ok_button "$field"
await_tree '^ +Static\|ИТОГ: идентификатор уже используется\.' || fail "no message for the used identifier: $(tree)"
shot propdialogs-identifier-used
xdotool key Return; sleep 1
await_tree "^[^ ].*\\|$field\\|" || fail "the field dialog closed after the refusal"
edit_text "$field" 3 'ВВОД'
pick "$field" 3 'Дата'
enabled "$field" ComboBox 5 && fail "the decimals stay for a date: $(dialog_tree "$field")"
pick "$field" 3 'Число'
enabled "$field" ComboBox 5 || fail "no decimals for a number: $(dialog_tree "$field")"
pick "$field" 5 '3'
shot propdialogs-input-field
ok_closes "$field"

# 3. The frame (its left line at the start of the first line, two lines up)
# gets a line 2 pixels wide.
frame='Параметры рамки'
open_by Up Up Home
await_dialog "$frame"
edit_text "$frame" 1 '2'
shot propdialogs-frame
ok_closes "$frame"

# 4. The button (Tab goes from the selected frame to the fields and on to it): События... opens the blank's events to
# choose from; a new event is added there and chosen, and the button takes it.
button='Параметры кнопки'
open_by Tab Tab Tab
await_dialog "$button"
click "$button" '^ +Button\|События\.\.\.\|' || fail "no События... in the button dialog"
events='События бланка' record='Редактирование обработчика события'
await_dialog "$events"
shot propdialogs-events
xdotool key Insert
await_dialog "$record"
xdotool type --delay 60 'PrintClick'; xdotool key Tab
xdotool type --delay 60 'ACTLIB'; xdotool key Tab
xdotool type --delay 60 'PRINT'; sleep 0.5
shot propdialogs-event-record
ok_button "$record"
gone "$record" || fail "the event record stays after OK: $(dialog_tree "$record")"
sleep 0.5
shot propdialogs-events-added
ok_closes "$events"
await_dialog "$button"
control "$button" Edit 5 | holds -E '^PrintClick\|' || fail "the button did not take the chosen event: $(dialog_tree "$button")"
control "$button" Edit 6 | holds -F '["ACTLIB"].PRINT' || fail "no handler shown for the event: $(dialog_tree "$button")"
shot propdialogs-button
ok_closes "$button"

# 5. Stored by Файлы → Сохранить; the blank read back holds every change.
xdotool windowraise "$main" 2>/dev/null; xdotool windowfocus "$main" 2>/dev/null; sleep 0.3
files_save
stored=$(objects) || fail "the stored blank does not read back"
echo "$stored" | holds -E '^1 1 1 44 7 width=2$' || fail "the frame's line is not stored: $stored"
echo "$stored" | holds -E '^2 20 3 12 1 kind=0 type=1 dec=3 ident=ВВОД text=СУММА$' || fail "the input field is not stored: $stored"
echo "$stored" | holds -E '^2 20 4 12 1 kind=1 .* ident=ИТОГ ' || fail "the output field's identifier is not stored: $stored"
echo "$stored" | holds -E '^7 30 6 .* event=PrintClick$' || fail "the button's event is not stored: $stored"
echo "$stored" | holds -x 'event PrintClick ACTLIB PRINT' || fail "the new event is not stored: $stored"
close_program "$pid" "$main"
echo "PASS"
