#!/usr/bin/env bash
# The documents docbrg.dll writes open in outside readers: docbrg_sample
# writes one table as .xlsx, .ods and .xml; openpyxl reads the workbook's
# title, types, widths, fonts, colours, borders, merge and frozen heading;
# LibreOffice converts the workbook and the spreadsheet to csv and both must
# give the same cells; the XML parses. Failed exports leave no file. The
# spreadsheet's page has the header, the two-line footer and landscape. The
# chart goes to a workbook and a spreadsheet; openpyxl reads the workbook's
# chart and LibreOffice reads the spreadsheet's (back as a workbook). Chart
# templates made by LibreOffice from those two, a Writer document holding
# LibreOffice's chart and the Word document LibreOffice makes of it get new
# data for their chart by its name, which the readers then find in the chart.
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
assert ws.page_setup.orientation == "landscape"
root = ET.parse("sample.xml").getroot()
assert root.get("title") == "Оборотная ведомость"
cells = [[c.text or "" for c in r] for r in root.iter("row")]
assert cells[1] == ["Стол\nдубовый", "1 234,50", "05.03.2026", "ДА"], cells[1]
assert [c.get("kind") for c in list(root.iter("row"))[1]] == ["text", "number", "date", "logical"]
wb = openpyxl.load_workbook("chart.xlsx")
ch = wb.active._charts[0]
assert type(ch).__name__ == "BarChart" and ch.legend is not None
assert [s.val.numRef.f for s in ch.series] == ["Sheet1!$B$2:$B$4", "Sheet1!$C$2:$C$4"], [s.val.numRef.f for s in ch.series]
assert [[c.value for c in r] for r in wb.active.iter_rows()] == [[None, "Стулья", "Столы"], ["I", 10, 20], ["II", 30, 40], ["III", 50, 60]]
print("openpyxl and the XML parser read the table and the chart as given")
PYEOF

# The series of the first chart of a workbook: [(name, [values])].
series() {
  $py - "$1" <<'PYEOF'
import sys, openpyxl
ch = openpyxl.load_workbook(sys.argv[1]).active._charts[0]
out = []
for s in ch.series:
    name = s.tx.v if s.tx.v is not None else s.tx.strRef.strCache.pt[0].v
    val = s.val.numRef.numCache if s.val.numRef else s.val.numLit
    out.append((name, [p.v for p in val.pt]))
print(out)
PYEOF
}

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
  # The page of the spreadsheet as LibreOffice reads it back into a workbook.
  soffice --headless --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir lo sample.ods >/dev/null 2>&1
  $py - <<'PYEOF'
import openpyxl
ws = openpyxl.load_workbook("lo/sample.xlsx").active
assert ws.oddHeader.center.text == "Ведомость && Co", ws.oddHeader.center.text
assert ws.oddFooter.center.text == "Лист 1\nБухгалтер", repr(ws.oddFooter.center.text)
assert ws.page_setup.orientation == "landscape", ws.page_setup.orientation
PYEOF

  # The spreadsheet's chart as LibreOffice reads it; then templates of
  # LibreOffice's own making, filled by the chart's name.
  soffice --headless --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir lo chart.ods >/dev/null 2>&1
  got=$(series lo/chart.xlsx)
  [ "$got" = "[('Стулья', [10.0, 30.0, 50.0]), ('Столы', [20.0, 40.0, 60.0])]" ] ||
    { echo "docbrg_readers.sh: LibreOffice reads another chart in chart.ods: $got" >&2; exit 1; }
  mkdir tmpl
  cp lo/chart.xlsx tmpl/chart.xlsx
  soffice --headless --convert-to ods --outdir tmpl chart.xlsx >/dev/null 2>&1
  want="[('Москва', [1.0, 4.0, 7.0, 10.0]), ('Тверь', [2.0, 5.0, 8.0, 11.0]), ('Псков', [3.0, 6.0, 9.0, 12.5])]"
  for t in xlsx ods; do
    name=$({ unzip -p tmpl/chart.$t content.xml xl/drawings/drawing1.xml 2>/dev/null || true; } | grep -o -E '(draw:name|cNvPr id="[0-9]+" name)="[^"]*"' | head -1 | sed 's/.*="//; s/"$//')
    wine "$bin/docbrg_sample.exe" fill "tmpl\\chart.$t" "$name" "filled.$t" | tr -d '\r' || { echo "docbrg_readers.sh: filling chart.$t failed" >&2; exit 1; }
    soffice --headless --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir back "filled.$t" >/dev/null 2>&1
    for f in "filled.$t" "back/filled.xlsx"; do
      [ "$t" = ods ] && [ "$f" = filled.ods ] && continue
      got=$(series "$f")
      [ "$got" = "$want" ] || { echo "docbrg_readers.sh: the chart of $f holds $got" >&2; exit 1; }
    done
    rm -rf back
  done
  # A Writer document with LibreOffice's chart object in a frame named
  # "Продажи", and the Word document LibreOffice makes of it: both filled by
  # that name, and LibreOffice reads the data from each (back as Word).
  $py - <<'PYEOF'
import zipfile
obj = zipfile.ZipFile("tmpl/chart.ods").read("Object 1/content.xml")
ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink"')
content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content ' + ns + ' office:version="1.2">'
  '<office:body><office:text><text:p>Отчет<draw:frame draw:name="Продажи" text:anchor-type="as-char" '
  'svg:width="12cm" svg:height="7cm"><draw:object xlink:href="./Object 1" xlink:type="simple" xlink:show="embed" '
  'xlink:actuate="onLoad"/></draw:frame></text:p></office:text></office:body></office:document-content>')
with zipfile.ZipFile("tmpl/report.odt", "w") as z:
    z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
    z.writestr("content.xml", content, zipfile.ZIP_DEFLATED)
    z.writestr("Object 1/content.xml", obj, zipfile.ZIP_DEFLATED)
    z.writestr("META-INF/manifest.xml",
        '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
        '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>'
        '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
        '<manifest:file-entry manifest:full-path="Object 1/" manifest:media-type="application/vnd.oasis.opendocument.chart"/>'
        '<manifest:file-entry manifest:full-path="Object 1/content.xml" manifest:media-type="text/xml"/></manifest:manifest>')
PYEOF
  soffice --headless --convert-to docx --outdir tmpl tmpl/report.odt >/dev/null 2>&1
  unzip -p tmpl/report.docx word/document.xml | grep -q 'docPr id="[0-9]*" name="Продажи"' ||
    { echo "docbrg_readers.sh: LibreOffice's Word document names its chart otherwise" >&2; exit 1; }
  for t in odt docx; do
    wine "$bin/docbrg_sample.exe" fill "tmpl\\report.$t" Продажи "report.$t" | tr -d '\r' ||
      { echo "docbrg_readers.sh: filling report.$t failed" >&2; exit 1; }
    soffice --headless --convert-to docx --outdir "back-$t" "report.$t" >/dev/null 2>&1
    for f in "back-$t/report.docx" $([ "$t" = docx ] && echo report.docx); do
      got=$($py - "$f" <<'PYEOF'
import sys, zipfile, xml.etree.ElementTree as ET
c = "{http://schemas.openxmlformats.org/drawingml/2006/chart}"
z = zipfile.ZipFile(sys.argv[1])
chart = ET.fromstring(z.read([n for n in z.namelist() if n.startswith("word/charts/chart")][0]))
print([("".join(v.text for v in s.find(c + "tx").iter(c + "v")), [float(v.text) for v in s.find(c + "val").iter(c + "v")])
       for s in chart.iter(c + "ser")])
PYEOF
)
      [ "$got" = "$want" ] || { echo "docbrg_readers.sh: the chart of $f holds $got" >&2; exit 1; }
    done
  done

  # The filled spreadsheet's chart drawn: coloured bars for three series.
  soffice --headless --convert-to pdf filled.ods >/dev/null 2>&1
  pdftoppm -png -r 60 -f 1 -l 1 filled.pdf filled >/dev/null 2>&1
  png=$(ls filled*.png | head -1)
  colours=$(convert "$png" -colors 16 -format '%c' histogram:info:- |
    grep -v -i -E '#(FFFFFF|000000|[0-9A-F]{2})\1\1' | grep -c -E 'srgb|#' || true)
  [ "$colours" -ge 2 ] || { echo "docbrg_readers.sh: the filled chart shows no coloured bars ($colours)" >&2; exit 1; }
  if [ -n "${TRW_SHOT_DIR:-}" ]; then cp "$png" "$TRW_SHOT_DIR/filled-chart.png"; fi
else
  echo "docbrg_readers.sh: LibreOffice is missing; only openpyxl ran"
fi
echo "docbrg_readers.sh: all done"
