#!/usr/bin/env bash
# Drives the DDE export of a turnover sheet into a stand-in spreadsheet of
# ours (fakesheet, answering raw DDE as "EXCEL" or "123W" and logging every
# execute and poke). The export's command (8050) has no menu entry: it is
# posted to the main window; its dialog is then driven by real keys. Covered:
# without a spreadsheet or its registration the not-found box; registered in
# WIN.INI "embedding", the export starts the stand-in itself; headings in row
# 4, cells from row 5, a text cell as ="..." with its quotes doubled; the
# dialog's values kept in section "DDE" and shown next time; a block of rows
# 10-12 lands in rows 15-17; Lotus addresses column 27 as A:AA; a stand-in
# that refuses its executes brings the retry question.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
turnover='Оборотная ведомость'
post() { wine "$bin/ddeclient.exe" command "$1" >/dev/null 2>&1; }
sheetlog() { iconv -f CP1251 -t UTF-8 "$1" 2>/dev/null; }
work_w=$(winepath -w "$work" 2>/dev/null)
fake_w=$(winepath -w "$bin/fakesheet.exe" 2>/dev/null)
winini="$WINEPREFIX/drive_c/windows/win.ini"
# Cyrillic goes through a remapped key each character, which xdotool can drop
# when the next one remaps the same key: one character at a time. The first
# remap can also beat the keys just before it to Wine, so those settle first.
type_slowly() {
  local LC_ALL=C.UTF-8 text="$1" i
  sleep 0.3
  for ((i = 0; i < ${#text}; i++)); do xdotool type --delay 80 "${text:i:1}"; sleep 0.1; done
}
# The export dialog: its fields filled by keys, then OK.
export_dialog() {
  post 8050
  await_tree '\|Введите имя рабочей книги' || fail "no export dialog: $(tree)"
  sleep 0.5
  # The dialog has no title: the program's visible window other than the main one gets the keys.
  local w
  for w in $(xdotool search --onlyvisible --classname 'trwn8a.exe' 2>/dev/null); do
    [ "$w" != "$main" ] && [ -z "$(xdotool getwindowname "$w" 2>/dev/null)" ] && xdotool windowfocus "$w" 2>/dev/null
  done
  sleep 0.3
  shot "dialog-$4"
  # A letter typed under load can be lost: the fields are read back and typed again.
  local attempt
  for attempt in 1 2 3; do
    xdotool key ctrl+a BackSpace; type_slowly "$1"; xdotool key Tab
    xdotool key ctrl+a BackSpace; type_slowly "$2"; xdotool key Tab
    sleep 0.3
    [ "$(dialog_tree "" | grep -E '^ +Edit\|' | cut -d'|' -f2 | tr '\n' '/')" = "$1/$2/" ] && break
    xdotool key shift+Tab shift+Tab
  done
  # The first arrow opens the list, the second moves; Enter takes the item and closes the list.
  [ "$3" = lotus ] && xdotool key Down Down || xdotool key Up Up
  sleep 0.3
  xdotool key Return
  sleep 0.3
  shot "dialog-$4-filled"
  # Enter may already have taken the dialog's default button (OK) when the list was not open.
  click "" '^ +Button\|[OО][KК]\|' || ! tree | holds -F 'Введите имя рабочей книги' || fail "no OK button"
}

first_start
close_main
# Sixteen accounts shown with their names, 12 among them; 62 named with quotes.
args=()
for a in 01 02 04 12 50 51 60 62 70 71 76 80 84 90 91 99; do args+=(--add-scet "$a"); done
wine "$bin/opendb.exe" 'DATA\TR' --password "$password" "${args[@]}" \
  --sql "UPDATE PLSCET SET MNAME='ООО \"Рога\"' WHERE MCOD='62'" \
  --add-op '05.03.2026 50 62 30000' --add-op '15.03.2026 60 51 40000' >opendb.log 2>&1 ||
  fail "the journal was not stored: $(cat opendb.log)"
wine "$bin/setcfg.exe" --report-period 01.03.2026 01.04.2026 --report-flags 17 >setcfg.log 2>&1 ||
  fail "settings not written: $(cat setcfg.log)"
log_in
main=$(await "$title")
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
for k in Right Right Right; do xdotool key $k; sleep 0.3; done
xdotool key Return; sleep 2
await_tree "\|$turnover" || fail "no turnover sheet: $(tree)"

# 1. No spreadsheet and no registration: the not-found box.
export_dialog "" "" excel notfound
box 'Microsoft Excel не найден на Вашем компьютере' "no not-found box" notfound-box

# 2. Registered in WIN.INI: the export starts the stand-in and sends the whole sheet.
printf '[embedding]\r\nExcelWorksheet=Microsoft Excel Worksheet,Microsoft Excel Worksheet,%s EXCEL %s\\excel.log,picture\r\n' \
  "$fake_w" "$work_w" >>"$winini"
export_dialog "Книга.xls" "Лист1" excel excel
for i in $(seq 1 100); do grep -q 'SAVE()' excel.log 2>/dev/null && break; sleep 0.3; done
log=$(sheetlog excel.log)
echo "$log" | head -30
echo "$log" | holds '^INITIATE \[Книга.XLS\]Лист1$' || fail "the sheet's topic was not asked"
echo "$log" | holds -F 'POKE r4c1=="Счет"' || fail "no heading in row 4"
echo "$log" | holds -F 'POKE r5c1=="01"' || fail "the first account is not in row 5"
echo "$log" | holds -F 'POKE r8c1=="12"' || fail "the code 12 is not the text formula =\"12\""
echo "$log" | holds -F 'POKE r12c2=="ООО ""Рога"""' || fail "the name's quotes are not doubled"
echo "$log" | holds -F 'EXECUTE [SAVE()]' || fail "not saved"
ini=$(iconv -f CP1251 -t UTF-8 TRW.INI 2>/dev/null)
echo "$ini" | holds '^BOOKNAME=Книга.xls' && echo "$ini" | holds '^SHEETNAME=Лист1' &&
  echo "$ini" | holds '^LASTAPP=0' || fail "the values are not kept in DDE: $ini"

# 3. Lotus 1-2-3 (a stand-in of ours running): cells addressed "A:" column letters row.
to_front "$main"
wine "$bin/fakesheet.exe" 123W "$work_w\\lotus.log" 0 40 2>/dev/null &
lotus=$!
for i in $(seq 1 50); do grep -q READY lotus.log 2>/dev/null && break; sleep 0.3; done
export_dialog "Файл" "Лист" lotus lotus
for i in $(seq 1 100); do grep -q 'COLUMN-WIDTH-FIT-WIDEST' lotus.log 2>/dev/null && break; sleep 0.3; done
log=$(sheetlog lotus.log)
echo "$log" | head -12
echo "$log" | holds -F 'EXECUTE [run("{INSERT-SHEETS before;1;a:a1}")]' || fail "no sheet inserted"
echo "$log" | holds -F 'POKE A:A4=="Счет"' || fail "no Lotus heading"
echo "$log" | holds -F 'POKE A:A8=="12"' || fail "no Lotus cell of 12"
echo "$log" | holds -F 'EXECUTE [run("{STYLE-FONT-ALL ' || fail "the headings are not formatted"
kill "$lotus" 2>/dev/null; wait "$lotus" 2>/dev/null

# 4. The next dialog shows the values kept; a block of rows 10-12 lands in rows 15-17.
to_front "$main"
# To the first row (the click that brought the window forward chose one), then ten rows down.
for k in $(seq 1 20); do xdotool key Up; done; sleep 0.3
for k in $(seq 1 10); do xdotool key Down; sleep 0.1; done
xdotool key shift+Down shift+Down; sleep 0.5
: >excel.log
post 8050
await_tree '\|Введите имя рабочей книги' || fail "no export dialog: $(tree)"
sleep 0.5
fields=$(dialog_tree "" | grep -E '^ +Edit\|' | cut -d'|' -f2 | tr '\n' '/')
[ "$fields" = "Файл/Лист/" ] || fail "the dialog does not show the kept values: $fields"
xdotool key Escape; sleep 1
export_dialog "Книга" "Лист1" excel block
for i in $(seq 1 100); do grep -q 'SAVE()' excel.log 2>/dev/null && break; sleep 0.3; done
rows=$(sheetlog excel.log | sed -n -E 's/^POKE r([0-9]+)c.*/\1/p' | sort -n -u | tr '\n' ' ')
echo "rows poked: $rows"
[ "$rows" = "4 15 16 17 " ] || fail "the block of rows 10-12 did not land in rows 15-17: $rows"

# 5. A spreadsheet that refuses its commands: the retry question; No stops the
# pokes silently, the final commands are still sent.
wine "$bin/fakesheet.exe" 123W "$work_w\\retry.log" 7 60 2>/dev/null &
busy=$!
for i in $(seq 1 50); do grep -q READY retry.log 2>/dev/null && break; sleep 0.3; done
to_front "$main"
export_dialog "Файл" "Лист" lotus retry
await_tree '^ +Static\|Сервер занят или не может выполнить команду. Повторить' || fail "no retry question: $(tree)"
shot retry-question
xdotool key Tab Return; sleep 2
for i in $(seq 1 100); do grep -q 'COLUMN-WIDTH-FIT-WIDEST' retry.log 2>/dev/null && break; sleep 0.3; done
log=$(sheetlog retry.log)
echo "$log" | tail -5
[ "$(echo "$log" | grep -c '^BUSY ')" = 7 ] || fail "not seven attempts before the question"
echo "$log" | holds '^POKE ' && fail "cells were poked after No"
echo "$log" | holds -F 'COLUMN-WIDTH-FIT-WIDEST' || fail "the final command was not sent"
kill "$busy" 2>/dev/null; wait "$busy" 2>/dev/null
main_alone || fail "a window is left: $(tree)"
close_program "$pid" "$main"
pid=""
echo "ddeexport: not-found box, started from WIN.INI, text formulas and doubled quotes, values kept, Lotus, block rows 15-17, retry question"
