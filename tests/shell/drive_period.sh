#!/usr/bin/env bash
# Drives the reporting period as an accountant, with real keys on the X
# display (xdotool), in a fresh folder. A new configuration starts on its
# stored period, 2023, and the turnover sheet of a journal of 2023 and 2026
# shows 2023. Отчеты → Отчетный период (Ctrl+Д, the letter's key is L) shows
# each date in words; a period of one day is refused with its message; a
# program date other than today greys the midnight list; OK moves the period
# to 2026 and the open sheet (reports recalculated on changes) shows 2026.
# An end before the start is refused; the fourth quarter of 2026 moves the
# open sheet and the status line. After a restart the toolbar's button opens
# the dialog on the stored period.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
period='Отчетный период'
turnover='Оборотная ведомость'
# Отчеты, the fourth menu of the bar: its first item, the turnover sheet.
menu_turnover() {
  local k
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  for k in Right Right Right; do xdotool key $k; sleep 0.3; done
  sleep 0.3; xdotool key Return; sleep 1
}
# F3 prints the active sheet onto the PDF queue; its text, spaces taken out.
print_sheet() {
  local before text
  before=$(ls "$TRW_PDF_DIR" 2>/dev/null | sort)
  xdotool key F3
  sleep 2; shot "print-$1"
  xdotool key Return
  text=$(new_pdf_text "$before" "Оборотная") || fail "F3 and Enter printed nothing: $(tree)"
  echo "$text" | sed 's/[[:space:]]//g; s/\xc2\xa0//g; s/\xc2\xad/-/g'
}
# A date typed over the picture of the focused date field.
type_date() { xdotool key Home; sleep 0.2; xdotool type --delay 60 "$1"; sleep 0.3; }
field() { dialog_tree "$period" | holds -E -- "$1"; }
# Enter on the dates typed: the order is refused with its message and the
# dialog stays.
refused() {
  xdotool key Return
  await 'Ошибка' >/dev/null || fail "$1 is not refused: $(tree)"
  tree | holds -F 'Дата начала отчетного периода должна быть меньше даты окончания' || fail "the refusal does not say why: $(tree)"
  shot "$2"
  xdotool key Return
  gone 'Ошибка' || fail "the refusal stays"
  await "$period" >/dev/null || fail "the dialog closed after the refusal"
}
# The status line, the bottom strip of the main window, as a checksum of its pixels.
status_line() {
  local w X Y WIDTH HEIGHT
  w=$(await "$title") || fail "no main window"
  eval "$(xdotool getwindowgeometry --shell "$w" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  import -window root -crop "$((WIDTH - 8))x20+$((X + 4))+$((Y + HEIGHT - 24))" "$work/status-$1.png" 2>/dev/null
  [ -n "${TRW_SHOT_DIR:-}" ] && cp "$work/status-$1.png" "$TRW_SHOT_DIR/"
  md5sum <"$work/status-$1.png" | cut -d' ' -f1
}

# 1. The first start; the journal of 2023 and 2026 stored with the program
# closed; open reports recalculate when the period changes.
first_start
close_main
wine "$bin/opendb.exe" 'DATA\TR' --password "$password" \
  --add-scet 50 --add-scet 51 --add-scet 60 --scet-flags 60 2 \
  --add-op '10.05.2023 51 60 10000' --add-op '15.03.2026 50 60 30000' \
  --add-op '20.11.2026 51 50 5000' >opendb.log 2>&1 || fail "the journal was not stored: $(cat opendb.log)"
wine "$bin/setcfg.exe" --report-flags 16384 >setcfg.log 2>&1 || fail "settings not written: $(cat setcfg.log)"

# 2. The sheet of the stored period, 2023: 100.00 from 60 to 51.
log_in
tree | holds -E '^ +TBButton\|12490\|' || fail "the toolbar has no enabled button of the reporting period: $(tree)"
menu_turnover
await_tree "\|$turnover\|" || fail "Отчеты → Оборотная ведомость opens no sheet: $(tree)"
sleep 1; shot sheet-2023
printed=$(print_sheet 2023)
echo "$printed" | holds -F 'с01.01.2023по31.12.2023' || fail "the sheet is not of 2023: $printed"
echo "$printed" | holds -E '^51-100.00-100.00$' || fail "51 does not take 100.00 in 2023: $printed"

# 3. Ctrl+Д opens the dialog on the stored period, each date also in words.
xdotool key ctrl+l
await "$period" >/dev/null || fail "Ctrl+Д opens no reporting period dialog: $(tree)"
sleep 1; shot period-dialog
field '^ +Edit\|01\.01\.2023\|' && field '^ +Edit\|01\.01\.2024\|' || fail "the dialog does not show 2023: $(dialog_tree "$period")"
field '\|1 января 2023 г\., Воскресенье\|' || fail "the start is not shown in words: $(dialog_tree "$period")"
field '^ +ComboBox\|не переводить\|' || fail "the midnight list is not enabled at today's date: $(dialog_tree "$period")"

# 4. A period of one day is refused; the dialog stays.
type_date 01012026; xdotool key Tab; sleep 0.3
type_date 01012026
refused "a period of one day" period-refused

# 5. The refusal gave the start back the focus. 2026 whole; a program date
# other than today greys the midnight list.
type_date 01012026; xdotool key Tab; sleep 0.3
type_date 01012027; xdotool key Tab; sleep 0.3
type_date 01062026
await_tree '^ +!ComboBox\|' || fail "the midnight list stays enabled on another day: $(dialog_tree "$period")"
field '\|1 января 2027 г\., Пятница\|' || fail "the end is not shown in words: $(dialog_tree "$period")"
sleep 0.5; shot period-2026
xdotool key Return
gone "$period" || fail "OK did not close the dialog: $(tree)"

# 6. The open sheet is made again for 2026.
sleep 2; shot sheet-2026
printed=$(print_sheet 2026)
echo "$printed" | holds -F 'с01.01.2026по31.12.2026' || fail "the sheet did not move to 2026: $printed"
echo "$printed" | holds -E '^50-300.0050.00250.00$' || fail "50 is not 300.00 in, 50.00 out in 2026: $printed"
echo "$printed" | holds -E '^51100.0050.00-150.00$' || fail "51 does not open at 100.00 in 2026: $printed"
echo "$printed" | holds -E '^60100.00-300.00400.00$' || fail "60 does not close at 400.00 in 2026: $printed"
echo "$printed" | holds -E '^Итого100.00100.00350.00350.00400.00400.00' || fail "the totals of 2026 are wrong: $printed"

# 7. A quarter. An end before the start is refused and the dialog stays; the
# fourth quarter of 2026 moves the open sheet and the status line.
year_status=$(status_line year)
xdotool key ctrl+l
await "$period" >/dev/null || fail "Ctrl+Д opens no reporting period dialog: $(tree)"
sleep 0.5
type_date 01102026; xdotool key Tab; sleep 0.3
type_date 01072026
refused "an end before the start" quarter-refused
type_date 01102026; xdotool key Tab; sleep 0.3
type_date 01012027; sleep 0.3
shot quarter
xdotool key Return
gone "$period" || fail "OK did not close the dialog: $(tree)"
sleep 2; shot sheet-quarter
printed=$(print_sheet quarter)
echo "$printed" | holds -F 'с01.10.2026по31.12.2026' || fail "the sheet did not move to the fourth quarter: $printed"
echo "$printed" | holds -E '^50300.00-50.00250.00$' || fail "50 does not open at 300.00 and give 50.00 in the quarter: $printed"
echo "$printed" | holds -E '^51100.0050.00-150.00$' || fail "51 does not take 50.00 in the quarter: $printed"
[ "$(status_line quarter)" != "$year_status" ] || fail "the status line did not follow the new period"
close_main

# 8. After a restart the toolbar's button opens the dialog on the stored period.
log_in
at=$(tree | grep -E -m1 '^ +TBButton\|12490\|' | awk -F'|' '{ print $NF }')
[ -n "$at" ] || fail "no button of the reporting period: $(tree)"
xdotool mousemove $at click 1
await "$period" >/dev/null || fail "the toolbar's button opens no dialog: $(tree)"
sleep 0.5
field '^ +Edit\|01\.10\.2026\|' && field '^ +Edit\|01\.01\.2027\|' || fail "the quarter was not kept: $(dialog_tree "$period")"
xdotool key Escape
gone "$period" || fail "Escape did not close the dialog"
close_main
echo "OK"
