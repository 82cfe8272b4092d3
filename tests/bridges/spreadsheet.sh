#!/usr/bin/env bash
# ЭЛЕКТРОННАЯ_ТАБЛИЦА in both engines: a program builds a workbook of two
# sheets with every content type, number formats, a merged and aligned area,
# colours, a font, borders and page settings, saves it as .xlsx and .ods, and
# reads back what it wrote; openpyxl and LibreOffice read both files. A
# program opens a workbook that openpyxl made. Without docbrg.dll the
# statement stops with "SpreadSheet API not loaded".
#   spreadsheet.sh <folder of trwlang.exe and docbrg.dll>
set -euo pipefail
bin=$1
py=/usr/bin/python3
$py -c "import openpyxl" || { echo "spreadsheet.sh: python3-openpyxl is missing (tools/env.sh installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The workbook another program made.
$py - <<'PYEOF'
import datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Данные"
ws["A1"] = "Товар"
ws["B1"] = 1234.5
ws["B1"].number_format = "0.00"
ws["C1"] = datetime.datetime(2026, 3, 5)
ws["C1"].number_format = "dd.mm.yyyy"
ws["D1"] = True
ws["A3"] = 42
ws.merge_cells("A5:B6")
wb.create_sheet("Второй")["B2"] = "там"
wb.save("theirs.xlsx")
PYEOF

iconv -f UTF-8 -t CP1251 >prog.txt <<'PROGEOF'
СОЗДАТЬ(Шр, ТИП_ШРИФТ)
Шр.название = "Times New Roman"
Шр.размер = 14
Шр.жирн = ДА
Шр.накл = ДА
Шр.кодировка = 204
ЭЛЕКТРОННАЯ_ТАБЛИЦА(НОВЫЙ_ИДЕНТ, Ид)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(СОЗДАТЬ_ДОК, Создан, Ид, "EXCEL", "book.xlsx", "Итоги")
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ТЕК_ПРИЛ, Прил, Ид)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ЗНАЧ_ЯЧЕЙКИ, О1, Ид, "S", "Строка «1» & <2>", ДА)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ЗНАЧ_ЯЧЕЙКИ, О2, Ид, "F", 1234.5, ДА)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ЗНАЧ_ЯЧЕЙКИ, О3, Ид, "I", 2.5, ДА)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ЗНАЧ_ЯЧЕЙКИ, О4, Ид, "D", 15.03.2024, ДА)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ЗНАЧ_ЯЧЕЙКИ, О5, Ид, "T", 09:30:15, ДА)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ЗНАЧ_ЯЧЕЙКИ_ДВ, О6, Ид, 31.12.2025, 12:00:00, ДА)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ЗНАЧ_ЯЧЕЙКИ, О7, Ид, "B", ДА, ДА)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ЗНАЧ_ЯЧЕЙКИ, О8, Ид, "A", "текст", НЕТ)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ТЕК_ПОЗ, Поз, Ид, Кол, Стр)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ЗНАЧ_ЯЧЕЙКИ, Плохой, Ид, "M", 1, НЕТ)
PROGEOF
# ^ the program above stops at "M"; the full one follows without it.
head -n -1 prog.txt >full.txt
iconv -f UTF-8 -t CP1251 >>full.txt <<'PROGEOF'
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ТЕК_ПОЗ, П1, Ид, 2, 1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ФОРМАТ_ЯЧЕЙКИ, Ф1, Ид, "F", "#,##0.00")
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ФОРМАТ_ЯЧЕЙКИ, Ф2, Ид, БукФ, ТекФ)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ШИРИНУ_СТОЛБЦА, Ш1, Ид, 1, 30)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ВЫСОТУ_СТРОКИ, Ш2, Ид, 3, 25)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ТЕК_ЯЧЕЙКУ, Я1, Ид, "A", 3)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ЗНАЧ_ЯЧЕЙКИ, Я2, Ид, "S", "Объединено", НЕТ)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ОБЛ_ОБЪЕДИНЕНИЕ, Обл1, Ид, 3, 2)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ОБЛ_ВЫРАВНИВАНИЕ, Обл2, Ид, 3, 2, "центр", "верх", ДА)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ОБЛ_ЦВЕТ, Обл3, Ид, 3, 2, "(255,255,0)", "(255,0,0)")
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ОБЛ_ШРИФТ, Обл4, Ид, 3, 2, Шр)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ТЕК_ЯЧЕЙКУ, Я3, Ид, "B", 7)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ОБЛ_ГРАНИЦЫ, Обл5, Ид, 2, 2, "2", "1/dash/(0,0,255)", "3/SOLID", "1/Dot", "", "1")
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ФИКС_ТЕК_ЛИСТ, Фикс, Ид, 1, 1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_СТР_АЛЬБОМ, Стр1, Ид, ДА)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_СТР_МАСШТАБ, Стр2, Ид, 85)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_СТР_ПОЛЯ, Стр3, Ид, 1.5, 2, 2.5, 3)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_СТР_ЗАГОЛОВКИ, Стр4, Ид, 1, 1, 1, 0)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ВСТАВИТЬ_ЛИСТ, Л1, Ид, "Второй", 2)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ТЕК_ПОЗ, Л2, Ид, 2, 2)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ЗНАЧ_ЯЧЕЙКИ, Л3, Ид, "F", -0.25, НЕТ)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ФОРМАТ_ЯЧЕЙКИ, Л4, Ид, "F", "0.00%", НЕТ)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ВСТАВИТЬ_ЛИСТ, Л5, Ид, "Лишний", 0)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УДАЛИТЬ_ЛИСТ, Л6, Ид, "Лишний")
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УДАЛИТЬ_ЛИСТ, Л7, Ид, "Нет такого")
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ПОСЛ_ОШИБКА, Ошибка, Ид)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(КОЛ_ЛИСТОВ, Листов, Ид)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ИМЯ_ЛИСТА, Имя1, Ид, 1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ПОЗ_ЛИСТА, ПозВторого, Ид, "Второй")
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ПОЗ_СТОЛБЦА, ПозAB, Ид, "AB")
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ИМЯ_СТОЛБЦА, ИмяСт, Ид, 28)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ТЕК_ЛИСТ, Лист, Ид)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(РАЗМЕР_ТЕК_ЛИСТА, Разм, Ид, Шир, Выс)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(СОХРАНИТЬ_ДОК, СохрX, Ид, "book.xlsx", "")
ЭЛЕКТРОННАЯ_ТАБЛИЦА(СОХРАНИТЬ_ДОК, СохрO, Ид, "book.ods", "OPENOFFICE CALC")
ЭЛЕКТРОННАЯ_ТАБЛИЦА(СОХРАНИТЬ_ДОК, СохрНет, Ид, "нет/папки/book.xlsx", "")
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЗАКРЫТЬ_ДОК, Ид)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(КОЛ_ЛИСТОВ, ПослеЗакр, Ид)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(НОВЫЙ_ИДЕНТ, Ид2)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ОТКРЫТЬ_ДОК, Откр, Ид2, "", "book.xlsx", "")
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ТЕК_ПОЗ, Ч0, Ид2, 1, 1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ТИП_ЯЧЕЙКИ, Т1, Ид2)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЗНАЧ_ЯЧЕЙКИ, Ч1, Ид2, "S", З1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ТЕК_ПОЗ, Ч2, Ид2, 2, 1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЗНАЧ_ЯЧЕЙКИ, Ч3, Ид2, "F", З2)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ТЕК_ПОЗ, Ч4, Ид2, 4, 1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ТИП_ЯЧЕЙКИ, Т4, Ид2)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЗНАЧ_ЯЧЕЙКИ, Ч5, Ид2, "D", З4)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ТЕК_ПОЗ, Ч6, Ид2, 6, 1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЗНАЧ_ЯЧЕЙКИ_ДВ, Ч7, Ид2, З6Д, З6В)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ТЕК_ПОЗ, Ч8, Ид2, 7, 1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЗНАЧ_ЯЧЕЙКИ, Ч9, Ид2, "B", З7)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЗНАЧ_ЯЧЕЙКИ, Ч10, Ид2, "e", З7)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ТЕК_ПОЗ, Ч11, Ид2, 5, 1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЗНАЧ_ЯЧЕЙКИ, Ч12, Ид2, "T", З5)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ТЕК_ЯЧЕЙКА, Ч13, Ид2, Букв, Ряд)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(НОВЫЙ_ИДЕНТ, Ид3)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ОТКРЫТЬ_ДОК, Их, Ид3, "EXCEL", "theirs.xlsx", "")
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ТЕК_ЛИСТ, ИхЛист, Ид3)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЗНАЧ_ЯЧЕЙКИ, Их1, Ид3, "S", ИхA1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ТЕК_ЯЧЕЙКУ, Их2, Ид3, "B", 1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЗНАЧ_ЯЧЕЙКИ, Их3, Ид3, "F", ИхB1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ФОРМАТ_ЯЧЕЙКИ, Их4, Ид3, ИхБукB1, ИхФB1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ТЕК_ЯЧЕЙКУ, Их5, Ид3, "C", 1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ТИП_ЯЧЕЙКИ, ИхТипC1, Ид3)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЗНАЧ_ЯЧЕЙКИ, Их6, Ид3, "D", ИхC1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ТЕК_ЯЧЕЙКУ, Их7, Ид3, "D", 1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЗНАЧ_ЯЧЕЙКИ, Их8, Ид3, "B", ИхD1)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ТЕК_ЛИСТ, Их9, Ид3, "Второй")
ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ТЕК_ЯЧЕЙКУ, Их10, Ид3, "B", 2)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЗНАЧ_ЯЧЕЙКИ, Их11, Ид3, "S", ИхB2)
ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЗНАЧ_ЯЧЕЙКИ, Чужой, "spreadsheet_0051a001", "S", Ничего)
PROGEOF

expect() {  # expect <output> <engine> <line>...
  local out=$1 engine=$2
  shift 2
  for v in "$@"; do
    grep -qxF -- "$v" <<<"$out" || { echo "$out"; echo "spreadsheet.sh ($engine): expected $v" >&2; exit 1; }
  done
}

for engine in compiled interpreted; do
  flag=""
  [ "$engine" = interpreted ] && flag=--interpret
  rm -f book.xlsx book.ods
  # "M" is not a value a program can give: a run-time error stops the program.
  out=$(wine "$bin/trwlang.exe" $flag prog.txt 2>&1 | tr -d '\r' || true)
  grep -q "Invalid content type" <<<"$out" || { echo "$out"; echo "spreadsheet.sh ($engine): M was taken" >&2; exit 1; }
  out=$(wine "$bin/trwlang.exe" $flag full.txt 2>&1 | tr -d '\r'; exit "${PIPESTATUS[0]}") || { echo "$out"; echo "spreadsheet.sh ($engine): the program failed" >&2; exit 1; }
  expect "$out" "$engine" 'Создан = ДА' 'Прил = EXCEL' 'О1 = ДА' 'О8 = ДА' 'Поз = ДА' 'Кол = 8' 'Стр = 1' \
    'Ф2 = ДА' 'БукФ = F' 'ТекФ = #,##0.00' 'Обл5 = ДА' 'Стр4 = ДА' 'Л6 = ДА' 'Л7 = НЕТ' 'Ошибка = no such sheet' \
    'Листов = 2' 'Имя1 = Итоги' 'ПозВторого = 2' 'ПозAB = 28' 'ИмяСт = AB' 'Лист = Второй' 'Разм = ДА' \
    'Шир = 2' 'Выс = 2' 'СохрX = ДА' 'СохрO = ДА' 'СохрНет = НЕТ' 'ПослеЗакр = 0' \
    'Откр = ДА' 'Т1 = S' 'З1 = Строка «1» & <2>' 'З2 = 1234.5' 'Т4 = D' 'З4 = 15.03.2024' \
    'З6Д = 31.12.2025' 'З6В = 12:00:00' 'З7 = ДА' 'Ч10 = НЕТ' 'З5 = 09:30:15' 'Букв = E' 'Ряд = 1' \
    'Их = ДА' 'ИхЛист = Данные' 'ИхA1 = Товар' 'ИхB1 = 1234.5' 'ИхФB1 = 0.00' 'ИхБукB1 = F' \
    'ИхТипC1 = D' 'ИхC1 = 05.03.2026' 'ИхD1 = ДА' 'ИхB2 = там' 'Чужой = НЕТ'
  [ ! -e "нет" ] && ! ls | grep -q '~tmp' || { echo "spreadsheet.sh ($engine): a failed save left a file" >&2; exit 1; }
  echo "spreadsheet.sh: $engine engine done"
done

$py - <<'PYEOF'
import datetime, openpyxl
wb = openpyxl.load_workbook("book.xlsx")
assert wb.sheetnames == ["Итоги", "Второй"], wb.sheetnames
ws = wb["Итоги"]
row = [c.value for c in ws[1]]
assert row[:8] == ["Строка «1» & <2>", 1234.5, 2, datetime.datetime(2024, 3, 15), datetime.time(9, 30, 15),
                   datetime.datetime(2025, 12, 31, 12, 0), True, "текст"], row
assert ws["B1"].number_format == "#,##0.00" and ws["D1"].number_format == "dd.mm.yyyy", ws["B1"].number_format
assert ws["E1"].number_format == "hh:mm:ss", ws["E1"].number_format
assert abs(ws.column_dimensions["A"].width - 30) < 0.01 and ws.row_dimensions[3].height == 25
assert [str(r) for r in ws.merged_cells.ranges] == ["A3:C4"], ws.merged_cells.ranges
a3 = ws["A3"]
assert a3.value == "Объединено" and a3.alignment.horizontal == "center" and a3.alignment.vertical == "top" and a3.alignment.wrap_text
assert a3.fill.fgColor.rgb == "FFFFFF00" and a3.font.color.rgb == "FFFF0000", (a3.fill.fgColor.rgb, a3.font.color.rgb)
assert a3.font.name == "Times New Roman" and a3.font.sz == 14 and a3.font.b and a3.font.i, a3.font
b7, c8 = ws["B7"].border, ws["C8"].border
assert (b7.left.style, b7.top.style, b7.right.style, b7.bottom.style) == ("medium", "dashed", None, "thin"), b7
assert b7.top.color.rgb == "FF0000FF", b7.top.color.rgb
assert (c8.left.style, c8.right.style, c8.bottom.style, c8.top.style) == (None, "thick", "dotted", "thin"), c8
assert ws.freeze_panes == "B2", ws.freeze_panes
assert ws.page_setup.orientation == "landscape" and ws.page_setup.scale == 85
m = ws.page_margins
assert [round(x * 2.54, 2) for x in (m.left, m.top, m.right, m.bottom)] == [1.5, 2, 2.5, 3], m
assert ws.print_title_rows == "$1:$1", ws.print_title_rows
w2 = wb["Второй"]
assert w2["B2"].value == -0.25 and w2["B2"].number_format == "0.00%", w2["B2"].number_format
print("openpyxl reads the workbook as written")
PYEOF

if command -v soffice >/dev/null; then
  export HOME="$work"
  for f in xlsx ods; do
    soffice --headless --convert-to csv:"Text - txt - csv (StarCalc)":44,34,76,1,,0,false,true,true,false,false,-1 book.$f >/dev/null 2>&1
    for s in Итоги Второй; do mv "book-$s.csv" "$f-$s.csv"; done
  done
  cat xlsx-Итоги.csv ods-Итоги.csv ods-Второй.csv
  for s in Итоги Второй; do
    cmp "xlsx-$s.csv" "ods-$s.csv" || { echo "spreadsheet.sh: the workbook and the spreadsheet differ" >&2; diff "xlsx-$s.csv" "ods-$s.csv"; exit 1; }
  done
  grep -q '^Строка «1» & <2>,"1.\?234,50",2,15.03.2024,09:30:15,31.12.2025 12:00:00,[^,]*,текст$' ods-Итоги.csv ||
    { echo "spreadsheet.sh: LibreOffice reads other values" >&2; exit 1; }
  grep -q '^,"-25,00%"$' ods-Второй.csv || { echo "spreadsheet.sh: LibreOffice reads another per cent" >&2; exit 1; }
  # The spreadsheet's looks as LibreOffice takes them: converted to a workbook for openpyxl.
  mkdir lo && soffice --headless --convert-to xlsx --outdir lo book.ods >/dev/null 2>&1
  $py - <<'PYEOF'
import openpyxl
ws = openpyxl.load_workbook("lo/book.xlsx")["Итоги"]
assert [str(r) for r in ws.merged_cells.ranges] == ["A3:C4"], ws.merged_cells.ranges
a3 = ws["A3"]
assert a3.alignment.horizontal == "center" and a3.alignment.vertical == "top", a3.alignment
assert a3.fill.fgColor.rgb.endswith("FFFF00") and a3.font.color.rgb.endswith("FF0000"), (a3.fill.fgColor.rgb, a3.font.color.rgb)
assert a3.font.name == "Times New Roman" and a3.font.sz == 14 and a3.font.b and a3.font.i, a3.font
b7 = ws["B7"].border
assert (b7.left.style, b7.top.style, b7.right.style, b7.bottom.style) == ("medium", "dashed", None, "thin"), b7
assert b7.top.color.rgb.endswith("0000FF"), b7.top.color.rgb
assert ws.page_setup.orientation == "landscape" and ws.page_setup.scale == 85, ws.page_setup
assert abs(ws.page_margins.left * 2.54 - 1.5) < 0.01, ws.page_margins.left
print("LibreOffice reads the spreadsheet's looks as written")
PYEOF
else
  echo "spreadsheet.sh: LibreOffice is missing; only openpyxl ran"
fi

# Without the library the statement stops with the message, in both engines.
mkdir nolib && cp "$bin/trwlang.exe" nolib/ && for d in "$bin"/*.dll; do [ "$(basename "$d")" = docbrg.dll ] || cp "$d" nolib/; done
iconv -f UTF-8 -t CP1251 >nolib/prog.txt <<'PROGEOF'
ЭЛЕКТРОННАЯ_ТАБЛИЦА(НОВЫЙ_ИДЕНТ, Ид)
PROGEOF
for flag in "" --interpret; do
  out=$(cd nolib && wine ./trwlang.exe $flag prog.txt 2>&1 | tr -d '\r' || true)
  grep -q "SpreadSheet API not loaded" <<<"$out" || { echo "$out"; echo "spreadsheet.sh: no message without the library ($flag)" >&2; exit 1; }
done
echo "spreadsheet.sh: all done"
