#!/usr/bin/env bash
# Drives the export of a table to office documents as a user, with real keys
# on the X display. The hand-checked journal of the reports' test is stored
# (opendb) and the turnover sheet of March opened; Файл → Экспорт в Excel asks
# where to save through the save dialog, the name is typed, and openpyxl reads
# the workbook: the sheet's title above the table, the headings, the
# hand-computed figures as numbers, column widths in the ratio of the grid's
# and the borders of the grid's lines. Файл → Экспорт в OpenOffice Calc gives a
# spreadsheet that LibreOffice reads into the same cells as the workbook;
# Файл → Экспорт в XML файл an XML document with the same texts. The menu
# offers the first two because the test registers stand-ins of the office
# programs' COM names in the prefix, as an installed office would.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
py=/usr/bin/python3
$py -c "import openpyxl" || fail "python3-openpyxl is missing (tools/env.sh installs it)"
turnover='Оборотная ведомость'
await_file() {
  local i
  for i in $(seq 1 50); do
    [ -s "$1" ] && return 0
    sleep 0.3
  done
  return 1
}
# Файлы (the sixth menu of the bar), then the item that many steps down, and
# the file name typed into the save dialog that opens.
export_as() {
  local steps=$1 file=$2 k
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  for k in 1 2 3 4 5; do xdotool key Right; sleep 0.2; done
  for k in $(seq 1 "$steps"); do xdotool key Down; sleep 0.2; done
  sleep 0.3; shot "menu-$file"; xdotool key Return
  await 'Сохранить как' >/dev/null || fail "the export asks for no file name ($file): $(tree)"
  sleep 1; shot "save-$file"
  xdotool type --delay 30 "$(winepath -w "$work/$file")"; sleep 0.3
  xdotool key Return
  await_file "$work/$file" || fail "no $file was written: $(ls "$work")"
  sleep 1
}

# 1. The default database, the journal, March as the reporting period.
first_start
close_main
# Both kinds of grid lines on (0x0400 vertical, 0x2000 horizontal): every cell bordered.
hand_journal 9216
# Office programs as their installers register them (the names only).
wine reg add 'HKCR\Excel.Application\CLSID' /ve /d '{00024500-0000-0000-C000-000000000046}' /f >/dev/null 2>&1
wine reg add 'HKCR\com.sun.star.ServiceManager\CLSID' /ve /d '{82154420-0FBF-11D4-8313-005004526AB4}' /f >/dev/null 2>&1

# 2. The turnover sheet of March.
log_in
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
for k in Right Right Right; do xdotool key $k; sleep 0.3; done
sleep 0.3; xdotool key Return; sleep 1
await_tree "\|$turnover\|" || fail "Отчеты → Оборотная ведомость opens no sheet: $(tree)"
sleep 1; shot turnover-sheet

# 3. Файлы: База данных, Открыть ... Очистить (nine), Резервное копирование,
# then the exports: Excel, OpenOffice Calc, OpenOffice Writer, XML.
export_as 10 sheet.xlsx
export_as 11 sheet.ods
export_as 13 sheet.xml
close_main

$py - "$work" <<'PYEOF' || fail "the exported documents read otherwise"
import sys, xml.etree.ElementTree as ET, openpyxl
work = sys.argv[1]
ws = openpyxl.load_workbook(f"{work}/sheet.xlsx").active
rows = [[c.value for c in r] for r in ws.iter_rows()]
for r in rows: print(r)
assert rows[0][0].startswith("Оборотная ведомость"), rows[0]
head = rows[2]
# The hand-computed figures as numbers; a dash (zero) stays the text the sheet shows.
assert rows[3:] == [
    ["10", 1000, "-", "-", 350, 650, "-"],
    ["50", "-", None, 300, "-", 300, None],
    ["51", "-", None, 200, 400, -200, None],
    ["60", None, 1000, 400, "-", None, 600],
    ["62", "-", "-", 150, 300, "-", 150],
    ["Итого", 1000, 1000, 1050, 1050, 750, 750],
], rows[3:]
assert head == ["Счет", "На 01.03.2026\nДебет", "На 01.03.2026\nКредит", "Оборот\nДебет", "Оборот\nКредит",
                "На 01.04.2026\nДебет", "На 01.04.2026\nКредит"], head
assert ws.cell(4, 2).data_type == "n" and ws.cell(4, 2).number_format == "0.00"
# Widths in the ratio of the grid's columns; the heading row frozen.
widths = [ws.column_dimensions[openpyxl.utils.get_column_letter(i + 1)].width for i in range(len(head))]
assert all(w > 1 for w in widths) and widths[1] == widths[2], widths
assert ws.freeze_panes in ("A4", "B4"), ws.freeze_panes
# Borders of the grid's lines on every cell, thin; above the total row the
# medium line of the vertical lines' style; the heading filled.
last = len(rows)
assert ws.cell(3, 1).fill.fgColor.rgb not in (None, "00000000"), ws.cell(3, 1).fill.fgColor.rgb
for r in range(3, last):
    for c in range(1, len(head) + 1):
        b = ws.cell(r, c).border
        assert (b.left.style, b.right.style, b.top.style, b.bottom.style) == ("thin",) * 4, (r, c)
total_top = ws.cell(last, 2).border.top.style
assert total_top == "medium", total_top
et = ET.parse(f"{work}/sheet.xml").getroot()
xml_rows = [[c.text or "" for c in r] for r in et.iter("row")]
assert xml_rows[0][0] == "Счет" and [r[0] for r in xml_rows[1:]] == [r[0] for r in rows[3:]], xml_rows
print("the workbook and the XML read as the sheet shows")
PYEOF

# LibreOffice reads the spreadsheet into the same cells as the workbook.
if command -v soffice >/dev/null; then
  (export HOME="$work"; cd "$work" &&
    soffice --headless --convert-to csv:"Text - txt - csv (StarCalc)":44,34,76 sheet.xlsx >/dev/null 2>&1 && mv sheet.csv xlsx.csv &&
    soffice --headless --convert-to csv:"Text - txt - csv (StarCalc)":44,34,76 sheet.ods >/dev/null 2>&1 && mv sheet.csv ods.csv) ||
    fail "LibreOffice did not convert the documents"
  cat "$work/ods.csv"
  cmp "$work/xlsx.csv" "$work/ods.csv" || fail "the spreadsheet's cells differ from the workbook's: $(diff "$work/xlsx.csv" "$work/ods.csv")"
else
  echo "LibreOffice is missing; only openpyxl ran"
fi
echo "drive_export: all done"
