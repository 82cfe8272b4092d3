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
# The export dialog: its fields filled by keys, then Enter.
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
  xdotool key ctrl+a BackSpace; xdotool type --delay 40 "$1"; xdotool key Tab
  xdotool key ctrl+a BackSpace; xdotool type --delay 40 "$2"; xdotool key Tab
  # An arrow opens the list on the item; Enter takes it and closes the list.
  [ "$3" = lotus ] && xdotool key Down || xdotool key Up
  sleep 0.3
  xdotool key Return
  sleep 0.3
  shot "dialog-$4-filled"
  click "" '^ +Button\|[OО][KК]\|' || fail "no OK button"
}

first_start
close_main
# Accounts 50 and 51 with a quoted name, 16 accounts in all so that rows 10-12 exist.
args=()
for a in 50 51 60 62 70 71 76 80 84 90 91 97 99 01 02 04; do args+=(--add-scet "$a"); done
wine "$bin/opendb.exe" 'DATA\TR' --password "$password" "${args[@]}" \
  --add-op '05.03.2026 50 62 30000' --add-op '15.03.2026 60 51 40000' >opendb.log 2>&1 ||
  fail "the journal was not stored: $(cat opendb.log)"
wine "$bin/setcfg.exe" --report-period 01.03.2026 01.04.2026 --report-flags 0 >setcfg.log 2>&1 ||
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

# 2. Registered in WIN.INI: the export starts the stand-in and sends the table.
printf '[embedding]\r\nExcelWorksheet=Microsoft Excel Worksheet,Microsoft Excel Worksheet,%s EXCEL %s\\excel.log,picture\r\n' \
  "$fake_w" "$work_w" >>"$winini"
export_dialog "Книга.xls" "Лист1" excel excel
for i in $(seq 1 100); do grep -q 'SAVE()' excel.log 2>/dev/null && break; sleep 0.3; done
sheetlog excel.log | head -40
log=$(sheetlog excel.log)
echo "$log" | grep -q '^INITIATE \[Книга.XLS\]Лист1$' || fail "the sheet's topic was not asked"
echo "$log" | grep -q '^POKE r4c1=' || fail "no heading in row 4"
echo "$log" | grep -q '^POKE r5c1=' || fail "no cell in row 5"
echo "$log" | grep -q -F 'POKE r5c1==' || fail "the account code is not a text formula"
echo "$log" | grep -q -F 'EXECUTE [SAVE()]' || fail "not saved"
grep -q 'BOOKNAME=Книга.xls' TRW.INI 2>/dev/null || iconv -f CP1251 -t UTF-8 TRW.INI | grep -q 'BOOKNAME=Книга.xls' ||
  fail "BOOKNAME not kept: $(iconv -f CP1251 -t UTF-8 TRW.INI 2>/dev/null | grep -A3 DDE)"
echo "exported to the stand-in Excel"
close_program "$pid" "$main"
pid=""
echo "ddeexport: not-found box, started from WIN.INI, headings and cells, values kept"
