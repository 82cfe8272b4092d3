#!/usr/bin/env bash
# A filled blank's button and check box and the blank's archive window, driven
# by real keys and clicks: the button pressed with the mouse and with Space
# runs its handler; the check box switched fires its event with "ДА" and
# "НЕТ"; F5 on it opens the archive's dialog, where Insert stores the blank
# (the check box's value in the record) and "Объединить" merges another
# archive; the archive window (a user menu item, Ctrl+F9) sorts descending,
# deletes its first row after the question and opens a record into the blank,
# whose check box then carries the record's value back into the next record.
# With TRW_SHOT_DIR set, screenshots are left there (liveblank-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
caption='Order'
archive_caption="Архив бланка - $caption"

mkdir -p A/TR
wine "$bin/opendb.exe" 'A\TR' >db.log 2>&1 || fail "database: $(cat db.log)"
wine "$bin/make_live_blank.exe" "$work_w\\LIVE.BLW" "$caption" "$work_w\\LIVE.BAR" 2>/dev/null || fail "no test blank"
wine "$bin/make_live_blank.exe" --archive "$work_w\\LIVE.BAR" 1 3 2>/dev/null || fail "no test archive"
wine "$bin/make_live_blank.exe" --archive "$work_w\\OTHER.BAR" 10 2 2>/dev/null || fail "no second archive"
dump() { wine "$bin/make_live_blank.exe" --dump "$work_w\\LIVE.BAR" 2>/dev/null | tr -d '\r' | iconv -f cp1251 -t utf-8; }

# The handler of both events writes what it was given.
event_w="$work_w\\EVENT.TXT"
mkdir -p run/PROJECT PROJECT
printf '%s\r\n' \
  'ФУНКЦИЯ НаСобытие(ТИП_СТРОКА: С1, С2, С3)' \
  '  СОЗДАТЬ(Ф, ТИП_ФАЙЛ)' \
  "  Ф.НОВАЯ(\"$event_w\", \"WIN\")" \
  '  Ф.ЗАПИСАТЬ(С1 + "|" + С2 + "|" + С3)' \
  '  Ф.ЗАКРЫТЬ' \
  'КОНЕЦ_ФУНКЦИИ' | iconv -f utf-8 -t cp866 >PROJECT/EVENTS.TRL
mkdir -p A/PROJECT A/TR/PROJECT
for d in run/PROJECT A/PROJECT A/TR/PROJECT; do cp PROJECT/EVENTS.TRL $d/; done
printf '["Архив заказов|Ctrl+F9",А,"%s"]\r\n' "$work_w\\LIVE.BLW" | iconv -f utf-8 -t cp866 >TRUSRMNU.INI
cp TRUSRMNU.INI run/

event_text() { [ -f EVENT.TXT ] && tr -d '\r\n' <EVENT.TXT | iconv -f cp1251 -t utf-8; }
await_event() {
  local i
  for i in $(seq 1 40); do [ "$(event_text)" = "$1" ] && return 0; sleep 0.3; done
  return 1
}
control_at() { tree | grep -E -m1 "^ +Button\|$1\|" | awk -F'|' '{ print $NF }'; }

open_blank_view "$work_w\\LIVE.BLW" "$caption"
shot liveblank-opened
button=$(control_at 'Нажми'); option=$(control_at 'Срочно')
[ -n "$button" ] || fail "the blank shows no button"
[ -n "$option" ] || fail "the blank shows no check box"

# 0. The mouse resting on the button shows its comment in a hint, one line a part.
xdotool mousemove $button; sleep 0.2; xdotool mousemove_relative 1 1; sleep 1.8
tree | holds -F 'TrHintWindow|' || fail "no hint over the button"
shot liveblank-hint
xdotool mousemove_relative 0 200; sleep 0.5

# 1. The button pressed with the mouse, then with Space, runs its handler each time.
xdotool mousemove $button click 1; sleep 0.5
await_event 'Нажатие|КНОПКА|Нажми' || fail "a click on the button ran no handler: '$(event_text)'"
rm -f EVENT.TXT
xdotool key space; sleep 0.5
await_event 'Нажатие|КНОПКА|Нажми' || fail "Space on the button ran no handler: '$(event_text)'"
shot liveblank-button

# 2. The check box switched fires its event with ДА and НЕТ. The blank opened
# with its archive's last record, whose box is checked: the click clears it.
xdotool mousemove $option click 1; sleep 0.5
await_event 'Флаг|ФЛАГ|НЕТ' || fail "clearing the box of the last record fired no НЕТ: '$(event_text)'"
xdotool key space; sleep 0.5
await_event 'Флаг|ФЛАГ|ДА' || fail "checking the box fired no ДА: '$(event_text)'"
xdotool key space; sleep 0.5
await_event 'Флаг|ФЛАГ|НЕТ' || fail "clearing the box fired no НЕТ: '$(event_text)'"
xdotool key space; sleep 0.5
await_event 'Флаг|ФЛАГ|ДА' || fail "checking the box again fired no ДА: '$(event_text)'"
shot liveblank-checked

# 3. F5 on the check box: the archive's dialog; Insert stores the blank, its check box as ДА.
xdotool key F5
await_text "|$archive_caption" || fail "F5 opened no archive dialog"
sleep 1
shot liveblank-archive-dialog
xdotool key Insert; sleep 1
for i in $(seq 1 20); do [ "$(dump | wc -l)" = 4 ] && break; sleep 0.3; done
[ "$(dump | tail -1)" = '-|-|ДА' ] || fail "Insert did not store the check box's ДА: $(dump)"
# "Объединить" merges the second archive.
click "$archive_caption" '^ +Button\|Объединить\|' || fail "the dialog has no Объединить button"
await 'Open' >/dev/null || await 'Открыть' >/dev/null || fail "Объединить opened no file dialog"
sleep 1
xdotool type --delay 30 "$work_w\\OTHER.BAR"; xdotool key Return; sleep 1.5
for i in $(seq 1 20); do [ "$(dump | wc -l)" = 6 ] && break; sleep 0.3; done
dump | holds -F 'N-10|Копия 10|НЕТ' || fail "the merge brought no records: $(dump)"
shot liveblank-merged
xdotool key Escape; sleep 1

# 4. The archive window: sorted descending by НОМЕР, its first row (N-3) deleted after the question.
xdotool key ctrl+F9
await_text "|$archive_caption|" || fail "Ctrl+F9 opened no archive window"
sleep 1
shot liveblank-archive-window
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.4
for k in Down Down Down; do xdotool key $k; sleep 0.2; done
xdotool key Return; sleep 1
shot liveblank-sorted
xdotool key Delete
await 'Подтвердите' >/dev/null || fail "Delete asked no question"
tree | holds -F 'Удалить запись из архива' || fail "the question is not the delete question"
shot liveblank-delete-question
xdotool key Return; sleep 1
for i in $(seq 1 20); do dump | holds -F 'N-3|' || break; sleep 0.3; done
dump | holds -F 'N-3|' && fail "the first row of the descending order, N-3, was not deleted: $(dump)"
[ "$(dump | wc -l)" = 5 ] || fail "the delete took more than the row: $(dump)"
shot liveblank-deleted

# 5. Enter opens the first row (N-2, its check box clear) into the blank; F5 and Insert store it back.
xdotool key Return; sleep 1.5
gone_window=$(tree | grep -c -F "|$archive_caption|")
[ "$gone_window" = 0 ] || fail "the archive window stays after opening a record"
option=$(control_at 'Срочно')
xdotool mousemove $option; sleep 0.2
shot liveblank-record-opened
# Tab walks over the button to the check box without switching it.
for k in Tab Tab; do xdotool key $k; sleep 0.4; done
[ -f EVENT.TXT ] && rm -f EVENT.TXT
xdotool key F5
await_text "|$archive_caption" || fail "F5 after the record opened no archive dialog"
sleep 1
xdotool key Insert; sleep 1
for i in $(seq 1 20); do [ "$(dump | wc -l)" = 6 ] && break; sleep 0.3; done
[ "$(dump | tail -1)" = '-|-|НЕТ' ] || fail "the record's clear check box did not come back: $(dump)"
xdotool key Escape; sleep 1
close_program "$pid" "$main"
echo "PASS"
