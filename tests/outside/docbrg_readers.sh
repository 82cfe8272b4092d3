#!/usr/bin/env bash
# The documents docbrg.dll writes open in outside readers: docbrg_sample
# writes one table as .xlsx, .ods and .xml; openpyxl reads the workbook's
# title, types, widths, fonts, colours, borders, merge and frozen heading;
# LibreOffice converts the workbook and the spreadsheet to csv and both must
# give the same cells; the XML parses. Failed exports leave no file.
#   docbrg_readers.sh <folder of docbrg_sample.exe and docbrg.dll>
set -euo pipefail
bin=$1
py=/usr/bin/python3
$py -c "import openpyxl" || { echo "docbrg_readers.sh: python3-openpyxl is missing (tools/env.sh installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
wine "$bin/docbrg_sample.exe" "$(winepath -w "$work")" | tr -d '\r' || { echo "docbrg_readers.sh: an export answered wrongly" >&2; exit 1; }
ls -A
[ ! -e missing ] && [ "$(cat locked.xlsx)" = old ] && ! ls | grep -q '~tmp' ||
  { echo "docbrg_readers.sh: a failed export left a file" >&2; exit 1; }

$py - <<'PYEOF'
import datetime, xml.etree.ElementTree as ET, openpyxl
wb = openpyxl.load_workbook("sample.xlsx")
ws = wb.active
assert ws.title == "Оборотная ведомость", ws.title
assert ws["A1"].value == "Оборотная ведомость" and ws["A1"].font.b, ws["A1"].value
assert [c.value for c in ws[3]] == ["Наименование", "Сумма", "Дата", "OK"], [c.value for c in ws[3]]
assert ws["A4"].value == "Стол\nдубовый", repr(ws["A4"].value)
assert ws["B4"].value == 1234.5 and ws["B4"].number_format == "0.00", (ws["B4"].value, ws["B4"].number_format)
assert ws["C4"].value == datetime.datetime(2026, 3, 5) and ws["C4"].number_format == "dd.mm.yyyy", ws["C4"].value
assert ws["D4"].value is True and ws["D5"].value is False, (ws["D4"].value, ws["D5"].value)
# 31 February is no date: it stays the text it was.
assert ws["A5"].value == "A & <B>" and ws["B5"].value == -0.25 and ws["C5"].value == "31.02.2026"
assert ws["B5"].font.color.rgb == "FFFF0000", ws["B5"].font.color.rgb
assert ws["B6"].value == 1234.25
assert ws["A3"].font.name == "Times New Roman" and ws["A3"].font.b and ws["A3"].font.i and ws["A3"].font.sz == 12
assert ws["A4"].font.name == "Arial" and ws["A4"].font.sz == 10
assert ws["A3"].fill.fgColor.rgb == "FFC0C0C0", ws["A3"].fill.fgColor.rgb
assert ws["B4"].alignment.horizontal == "right" and ws["A4"].alignment.horizontal == "left"
b = ws["B4"].border
assert b.left.style == "dotted" and b.top.style == "dotted", (b.left.style, b.top.style)
assert ws["A6"].border.top.style == "medium" and ws["A6"].border.top.color.rgb == "FF0000FF"
widths = [ws.column_dimensions[c].width for c in "ABCD"]
assert abs(widths[0] - 135 / 7) < 0.01 and abs(widths[1] - 65 / 7) < 0.01, widths
assert [str(r) for r in ws.merged_cells.ranges] == ["C6:D6"], ws.merged_cells.ranges
assert ws.freeze_panes == "B4", ws.freeze_panes
# Excel writes a plain "&" in page titles doubled.
assert ws.oddHeader.center.text == "Ведомость && Co", ws.oddHeader.center.text
root = ET.parse("sample.xml").getroot()
assert root.get("title") == "Оборотная ведомость"
cells = [[c.text or "" for c in r] for r in root.iter("row")]
assert cells[1] == ["Стол\nдубовый", "1 234,50", "05.03.2026", "ДА"], cells[1]
assert [c.get("kind") for c in list(root.iter("row"))[1]] == ["text", "number", "date", "logical"]
print("openpyxl and the XML parser read the table as given")
PYEOF

if command -v soffice >/dev/null; then
  export HOME="$work"
  soffice --headless --convert-to csv:"Text - txt - csv (StarCalc)":44,34,76 sample.xlsx >/dev/null 2>&1
  mv sample.csv xlsx.csv
  soffice --headless --convert-to csv:"Text - txt - csv (StarCalc)":44,34,76 sample.ods >/dev/null 2>&1
  mv sample.csv ods.csv
  cat ods.csv
  cmp xlsx.csv ods.csv || { echo "docbrg_readers.sh: the workbook and the spreadsheet differ" >&2; diff xlsx.csv ods.csv; exit 1; }
  grep -q '^"Стол$' ods.csv && grep -q '^Итого,"1234,25"' ods.csv ||
    { echo "docbrg_readers.sh: LibreOffice reads other cells" >&2; exit 1; }
else
  echo "docbrg_readers.sh: LibreOffice is missing; only openpyxl ran"
fi
echo "docbrg_readers.sh: all done"
