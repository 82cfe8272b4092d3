#!/usr/bin/env bash
# A program fills office templates and exports a chart through docbrg.dll, and
# outside readers open what it wrote: a Word template made deflated (as Word
# writes them) and a Writer template get the values and one table row per
# row of a table substitution; the chart workbook holds the data and a native
# chart of the keys' type and title, which LibreOffice renders (chart.png is
# left in TRW_SHOT_DIR when set); the same chart goes to a spreadsheet. The
# two chart documents then serve as chart templates: a table substitution
# named as their chart ("Chart 1") gives it new data, which openpyxl and
# LibreOffice read from the filled charts. ЭКСПОРТ_ФОРМЫ after СБРОС_ПОДСТ
# leaves the marks empty of values; an unknown application answers НЕТ.
#   office_export.sh <folder of trwlang.exe>
set -euo pipefail
bin=$1
py=/usr/bin/python3
$py -c "import openpyxl" || { echo "office_export.sh: python3-openpyxl is missing (tools/env.sh installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The templates, as an office program would leave them.
$py - <<'PYEOF'
import zipfile
body = ('<w:p><w:r><w:t>Счет для {{Клиент}} на {{Сумма}} руб.</w:t></w:r></w:p>'
        '<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Товар</w:t></w:r></w:p></w:tc></w:tr>'
        '<w:tr><w:trPr/><w:tc><w:p><w:r><w:t>{{Товары.Имя}}</w:t></w:r></w:p></w:tc>'
        '<w:tc><w:p><w:r><w:t>{{Товары.Цена}}</w:t></w:r></w:p></w:tc></w:tr></w:tbl>')
doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
       '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'
       + body + '</w:body></w:document>')
with zipfile.ZipFile("invoice.docx", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml",
        '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
    z.writestr("_rels/.rels",
        '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    z.writestr("word/document.xml", doc)
content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content '
  'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
  'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
  'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.2"><office:body><office:text>'
  '<text:p>Клиент: {{Клиент}}</text:p><table:table table:name="T"><table:table-column table:number-columns-repeated="2"/>'
  '<table:table-row><table:table-cell><text:p>{{Товары.Имя}}</text:p></table:table-cell>'
  '<table:table-cell><text:p>{{Товары.Цена}}</text:p></table:table-cell></table:table-row></table:table>'
  '</office:text></office:body></office:document-content>')
with zipfile.ZipFile("letter.odt", "w") as z:
    z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
    z.writestr("content.xml", content, zipfile.ZIP_DEFLATED)
    z.writestr("META-INF/manifest.xml",
        '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
        '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>'
        '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>', zipfile.ZIP_DEFLATED)
PYEOF

iconv -f UTF-8 -t CP1251 >prog.txt <<'PROGEOF'
ДОБ_ПОДСТ("Клиент", "ООО «Ромашка» & Ко")
ДОБ_ПОДСТ("Сумма", 0)
ДОБ_ПОДСТ("Сумма", 1250.5)
ДОБ_ТАБЛ_ПОДСТ("Товары", "Имя", 1, "Стол")
ДОБ_ТАБЛ_ПОДСТ("Товары", "Цена", 1, 900)
ДОБ_ТАБЛ_ПОДСТ("Товары", "Имя", 2, "Стул")
ДОБ_ТАБЛ_ПОДСТ("Товары", "Цена", 2, 350.5)
Ворд = ЭКСПОРТ_ФОРМЫ("WORD", "invoice.docx", "invoice-out.docx")
Писатель = ЭКСПОРТ_ФОРМЫ("OPENOFFICE WRITER", "letter.odt", "letter-out.odt")
Чужой = ЭКСПОРТ_ФОРМЫ("NOTEPAD", "invoice.docx", "nothing.docx")
СБРОС_ПОДСТ
Пустой = ЭКСПОРТ_ФОРМЫ("WORD", "invoice.docx", "empty-out.docx")
ДОБ_ПОДСТ("ТИП", "круговая")
ДОБ_ПОДСТ("TITLE", "Продажи по кварталам")
ДОБ_ПОДСТ("DATA.VALUE", "да")
ДОБ_ТАБЛ_ПОДСТ("Продажи", "Квартал", 1, "I")
ДОБ_ТАБЛ_ПОДСТ("Продажи", "Сумма", 1, 40)
ДОБ_ТАБЛ_ПОДСТ("Продажи", "Квартал", 2, "II")
ДОБ_ТАБЛ_ПОДСТ("Продажи", "Сумма", 2, 25)
ДОБ_ТАБЛ_ПОДСТ("Продажи", "Квартал", 3, "III")
ДОБ_ТАБЛ_ПОДСТ("Продажи", "Сумма", 3, 35)
График = ЭКСПОРТ_ГРАФИКА("EXCEL", "", "chart.xlsx")
Калк = ЭКСПОРТ_ГРАФИКА("OPENOFFICE CALC", "", "chart.ods")
ДОБ_ТАБЛ_ПОДСТ("Chart 1", "Месяц", 1, "Январь")
ДОБ_ТАБЛ_ПОДСТ("Chart 1", "Приход", 1, 7)
ДОБ_ТАБЛ_ПОДСТ("Chart 1", "Расход", 1, 3)
ДОБ_ТАБЛ_ПОДСТ("Chart 1", "Месяц", 2, "Февраль")
ДОБ_ТАБЛ_ПОДСТ("Chart 1", "Приход", 2, 8)
ДОБ_ТАБЛ_ПОДСТ("Chart 1", "Расход", 2, 5)
ШаблонЭксель = ЭКСПОРТ_ГРАФИКА("EXCEL", "chart.xlsx", "filled.xlsx")
ШаблонКалк = ЭКСПОРТ_ГРАФИКА("OPENOFFICE CALC", "chart.ods", "filled.ods")
PROGEOF

out=$(wine "$bin/trwlang.exe" prog.txt 2>&1 | tr -d '\r'; exit "${PIPESTATUS[0]}") || { echo "$out"; echo "office_export.sh: the program failed" >&2; exit 1; }
echo "$out"
for v in 'Ворд = ДА' 'Писатель = ДА' 'Чужой = НЕТ' 'Пустой = ДА' 'График = ДА' 'Калк = ДА' 'ШаблонЭксель = ДА' 'ШаблонКалк = ДА'; do
  grep -qx "$v" <<<"$out" || { echo "office_export.sh: expected $v" >&2; exit 1; }
done
[ ! -e nothing.docx ] || { echo "office_export.sh: a refused export left a file" >&2; exit 1; }

$py - <<'PYEOF'
import re, zipfile, openpyxl
def text(name, entry):
    return zipfile.ZipFile(name).read(entry).decode("utf-8")
doc = text("invoice-out.docx", "word/document.xml")
assert "Счет для ООО «Ромашка» &amp; Ко на 1250.5 руб." in doc, doc
rows = re.findall(r"<w:tr>.*?</w:tr>", doc)
cells = [re.findall(r"<w:t>(.*?)</w:t>", r) for r in rows]
assert cells == [["Товар"], ["Стол", "900"], ["Стул", "350.5"]], cells
odt = text("letter-out.odt", "content.xml")
assert "Клиент: ООО «Ромашка» &amp; Ко" in odt, odt
assert re.findall(r"<text:p>(.*?)</text:p>", odt)[1:] == ["Стол", "900", "Стул", "350.5"], odt
assert zipfile.ZipFile("letter-out.odt").namelist()[0] == "mimetype"
empty = text("empty-out.docx", "word/document.xml")
assert "{{Клиент}}" in empty and "{{Товары.Имя}}" in empty, empty
wb = openpyxl.load_workbook("chart.xlsx")
ws = wb.active
got = [[c.value for c in r] for r in ws.iter_rows()]
assert got == [[None, "Сумма"], ["I", 40], ["II", 25], ["III", 35]], got
chart = text("chart.xlsx", "xl/charts/chart1.xml")
assert "<c:pieChart>" in chart and "Продажи по кварталам" in chart and '<c:showVal val="1"/>' in chart, chart
filled = openpyxl.load_workbook("filled.xlsx").active._charts[0]
got = [(s.tx.v, [p.v for p in s.cat.strLit.pt], [p.v for p in s.val.numLit.pt]) for s in filled.series]
assert got == [("Приход", ["Январь", "Февраль"], [7, 8]), ("Расход", ["Январь", "Февраль"], [3, 5])], got
ods = text("chart.ods", "Object 1/content.xml")
assert 'chart:class="chart:circle"' in ods and "Продажи по кварталам" in ods, ods
print("the templates and the charts read back as filled")
PYEOF

# LibreOffice opens each document: the filled texts as plain text, the chart
# drawn on a page.
if command -v soffice >/dev/null; then
  export HOME="$work"
  soffice --headless --convert-to txt:Text invoice-out.docx >/dev/null 2>&1
  soffice --headless --convert-to txt:Text letter-out.odt >/dev/null 2>&1
  grep -q "Стул" invoice-out.txt || { echo "office_export.sh: LibreOffice reads no row in the Word document" >&2; exit 1; }
  grep -q "Ромашка" letter-out.txt || { echo "office_export.sh: LibreOffice reads no value in the Writer document" >&2; exit 1; }
  # LibreOffice's reading of the spreadsheet's chart and of the filled one.
  soffice --headless --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir lo chart.ods filled.ods >/dev/null 2>&1
  $py - <<'PYEOF'
import openpyxl
def series(name):
    ch = openpyxl.load_workbook(name).active._charts[0]
    return [(s.tx.strRef.strCache.pt[0].v if s.tx.strRef else s.tx.v, [p.v for p in s.val.numRef.numCache.pt]) for s in ch.series]
assert series("lo/chart.xlsx") == [("Сумма", [40, 25, 35])], series("lo/chart.xlsx")
assert series("lo/filled.xlsx") == [("Приход", [7, 8]), ("Расход", [3, 5])], series("lo/filled.xlsx")
print("LibreOffice reads the spreadsheet's chart and the filled chart template")
PYEOF
  soffice --headless --convert-to pdf chart.xlsx >/dev/null 2>&1
  [ -s chart.pdf ] || { echo "office_export.sh: LibreOffice did not render the chart workbook" >&2; exit 1; }
  pdftoppm -png -r 60 -f 1 -l 1 chart.pdf chart >/dev/null 2>&1
  png=$(ls chart*.png | head -1)
  # The pie's slices in colour: a chart was drawn, not just the cells.
  colours=$(convert "$png" -colors 16 -format '%c' histogram:info:- |
    grep -v -i -E '#(FFFFFF|000000|[0-9A-F]{2})\1\1' | grep -c -E 'srgb|#' || true)
  [ "$colours" -ge 3 ] || { echo "office_export.sh: the rendered chart shows no coloured slices ($colours)" >&2; exit 1; }
  if [ -n "${TRW_SHOT_DIR:-}" ]; then cp "$png" "$TRW_SHOT_DIR/chart.png"; fi
else
  echo "office_export.sh: LibreOffice is missing; only the Python readers ran"
fi
echo "office_export.sh: all done"
