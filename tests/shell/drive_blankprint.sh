#!/usr/bin/env bash
# A filled blank printed and exported from the menus as a user does, with real
# keys and the mouse: a test invoice opened by "/BLW:OPEN=", its discount
# typed and Ctrl+Enter run; Файлы → Просмотр shows the page;
# F3 and Enter print it onto the CUPS PDF queue, whose text holds the rows the
# program filled and the total (the page is rendered for a look when
# TRW_SHOT_DIR is set); Файлы → Экспорт в Excel asks where to save and
# openpyxl reads the rows' values in their cells (LibreOffice too, when it is
# there); Экспорт в XML файл writes the same cells; Экспорт в Ветрон-2 writes
# the DOS text into the folder of the settings; Сохранить как writes the page
# as Windows text. A payment order filled and printed shows its sum, total and
# total in words. The menu offers Excel because the test registers a
# stand-in of its COM name, as an installed Excel would.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
caption='Invoice'
py=/usr/bin/python3
$py -c "import openpyxl" || fail "python3-openpyxl is missing (tools/env.sh installs it)"

mkdir -p A/TR VTN run
wine "$bin/opendb.exe" 'A\TR' >db.log 2>&1 || fail "database: $(cat db.log)"
wine "$bin/make_blank.exe" --invoice "$work_w\\INVOICE.BLW" "$caption" 2>/dev/null || fail "no test blank"
wine reg add 'HKCR\Excel.Application\CLSID' /ve /d '{00024500-0000-0000-C000-000000000046}' /f >/dev/null 2>&1
# The Ветрон-2 export switched on in the settings of the folder the program starts from.
printf '[KESTRA]\r\nEnableVetron2=1\r\nVetron2Folder=%s\\VTN\r\n' "$work_w" >run/TR.INI

await_file() {
  local i
  for i in $(seq 1 50); do [ -s "$1" ] && return 0; sleep 0.3; done
  return 1
}
# The item of Файлы named, then the file name typed into the save dialog it
# opens; a third argument names a dialog that follows, taken as it stands by OK.
save_through() {
  local item=$1 file=$2 then=${3:-}
  menu_pick 'Файлы' "$item" || fail "Файлы → $item is not offered: $(menus | grep -A40 'Файлы' | head -60)"
  await 'Сохранить как' >/dev/null || fail "Файлы → $item asks for no file name: $(tree)"
  sleep 1; shot "blankprint-save-$file"
  xdotool type --delay 30 "$work_w\\$file"; sleep 0.3
  xdotool key Return
  if [ -n "$then" ]; then
    await "$then" >/dev/null || fail "Файлы → $item asks no $then: $(tree)"
    sleep 0.5; shot "blankprint-$file-then"
    click "$then" '^ +Button\|(OK|ОК)\|' || fail "no OK in $then: $(dialog_tree "$then")"
  fi
  await_file "$work/$file" || fail "Файлы → $item wrote no $file: $(ls "$work"; tree)"
  sleep 1
}

open_blank_view "$work_w\\INVOICE.BLW" "$caption"

# 1. The discount typed; Ctrl+Enter fills the rows and the total.
xdotool type --delay 80 '10'; sleep 0.3
xdotool key ctrl+Return; sleep 2
await_text 'TRTVIEWFRAMEEX|Строк 3, прежних 0, итого верно|' || fail "the program did not fill the invoice: $(tree | head)"
shot blankprint-filled

# 2. Файлы → Просмотр: the preview shows the page that prints.
menu_pick 'Файлы' 'Просмотр' || fail "no Просмотр: $(menus | head -80)"
win=$(await 'Просмотр') || fail "the preview did not open: $(tree)"
sleep 2; shot blankprint-preview
xdotool windowfocus "$win" 2>/dev/null; xdotool key Escape; sleep 1
windows | holds -F 'Просмотр' && fail "Esc did not close the preview"

# 3. F3 and Enter: the page on the PDF queue with the rows the program filled.
before=$(ls "$TRW_PDF_DIR" 2>/dev/null | sort)
to_front "$main"
xdotool key F3; sleep 2; shot blankprint-print-dialog
xdotool key Return
printed=$(new_pdf_text "$before" 'Счет на оплату') || fail "F3 and Enter printed no invoice: $(tree)"
echo "$printed"
for want in 'Скидка, %:' 'Бумага' 'Ручки' 'Папки' '500.00' '142.00' '1225.80' 'Итого со скидкой:'; do
  echo "$printed" | holds -F -- "$want" || fail "the printed invoice lacks '$want'"
done
if [ -n "${TRW_SHOT_DIR:-}" ]; then
  pdf=$(comm -13 <(echo "$before") <(ls "$TRW_PDF_DIR" | sort) | grep '\.pdf$' | tail -1)
  pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$TRW_PDF_DIR/$pdf" "$TRW_SHOT_DIR/blankprint-printed"
fi

# 4. Spreadsheet, XML, Ветрон-2 and text.
save_through 'Экспорт в Excel' invoice.xlsx
save_through 'Экспорт в XML файл' invoice.xml
menu_pick 'Файлы' 'Экспорт в Ветрон-2' || fail "no Экспорт в Ветрон-2: $(menus | grep -A40 'Файлы' | head -60)"
vtn=$(ls VTN/* 2>/dev/null | head -1)
for i in $(seq 1 30); do [ -n "$vtn" ] && break; sleep 0.3; vtn=$(ls VTN/* 2>/dev/null | head -1); done
[ "$(basename "${vtn:-none}" | tr a-z A-Z)" = INVOICE.VTN ] || fail "the Ветрон-2 export wrote '${vtn:-nothing}'"
iconv -f cp866 -t utf-8 "$vtn" | holds -F 'Бумага' || fail "the Ветрон-2 file lacks the rows: $(iconv -f cp866 -t utf-8 "$vtn")"
# The frames of the page are replaced by plain signs, as the question offers.
save_through 'Сохранить как' invoice.txt 'Тип преобразования графики'
iconv -f cp1251 -t utf-8 invoice.txt | holds -E 'Папки +6 +120\.00 +720\.00' || fail "the text file: $(iconv -f cp1251 -t utf-8 invoice.txt)"
# The typed input is offered to the blank's archive on closing: not kept.
to_front "$main"
drop_typed_blank invoice
close_program "$pid" "$main"

$py - "$work" <<'PYEOF' || fail "the exported documents read otherwise"
import sys, xml.etree.ElementTree as ET, openpyxl
work = sys.argv[1]
ws = openpyxl.load_workbook(f"{work}/invoice.xlsx").active
rows = [[c.value for c in r] for r in ws.iter_rows()]
cells = [[v for v in r if v not in (None, "")] for r in rows]
for r in cells: print(r)
# The rows of the invoice, each value in the cell of its column.
for name, count, price, total in (("Бумага", "2", "250.00", "500.00"), ("Ручки", "4", "35.50", "142.00"),
                                  ("Папки", "6", "120.00", "720.00")):
    row = next(r for r in rows if name in r)
    assert [v for v in row if v not in (None, "")] == [name, count, price, total], row
    assert row.index(price) - row.index(name) == 27, row  # the price stands in column 30 of the page
assert any("1225.80" in r for r in cells), cells
assert any("Итого со скидкой:" in r for r in cells), cells
# The heading is one piece of the page's text (only objects part it); the
# frame round the heading and the rows gives borders to the cells it passes.
head = next(i for i, r in enumerate(rows) if any(str(v).startswith("Товар") for v in r if v))
assert ws.cell(head + 1, 5).border.top.style == "thin", ws.cell(head + 1, 5).border.top
texts = [c.text or "" for c in ET.parse(f"{work}/invoice.xml").getroot().iter("cell")]
assert "Бумага" in texts and "1225.80" in texts, texts[:50]
print("the workbook and the XML hold the invoice's values in their cells")
PYEOF

if command -v soffice >/dev/null; then
  (export HOME="$work"; cd "$work" &&
    soffice --headless --convert-to csv:"Text - txt - csv (StarCalc)":44,34,76 invoice.xlsx >/dev/null 2>&1) ||
    fail "LibreOffice did not read the workbook"
  holds -F 'Папки' <"$work/invoice.csv" || fail "LibreOffice reads no rows: $(cat "$work/invoice.csv")"
else
  echo "LibreOffice is missing; only openpyxl ran"
fi

# 5. A payment order filled and printed: the typed sum, the computed total and
# the total in words on the page.
wine "$bin/make_blank.exe" --view "$work_w\\PAY.BLW" 'Payment order' 2>/dev/null || fail "no payment order"
# The library of its click and timer handlers, which do nothing here.
mkdir -p run/PROJECT
printf '%s\r\n' 'ФУНКЦИЯ Щелчок(ТИП_СТРОКА: И, А, Б)' 'КОНЕЦ_ФУНКЦИИ' 'ФУНКЦИЯ Таймер(ТИП_СТРОКА: И, А, Б)' \
  'КОНЕЦ_ФУНКЦИИ' | iconv -f utf-8 -t cp866 >run/PROJECT/EV.TRL
open_blank_view "$work_w\\PAY.BLW" 'Payment order'
edit_text() { tree | grep -E '^ +Edit\|' | sed -n "$1p" | cut -d'|' -f2; }
# The n-th field typed and left by Tab until it shows what is wanted: keys
# typed while the window is still busy may be lost on a loaded machine.
fill_field() {
  local n=$1 text=$2 want=$3 attempt at
  for attempt in 1 2 3; do
    at=$(tree | grep -E '^ +Edit\|' | sed -n "${n}p" | awk -F'|' '{ print $NF }')
    [ -n "$at" ] && xdotool mousemove $at click 1; sleep 0.3
    xdotool key End shift+Home BackSpace; sleep 0.2
    xdotool type --delay 80 "$text"; sleep 0.3; xdotool key Tab; sleep 0.5
    [ "$(edit_text "$n")" = "$want" ] && return 0
  done
  fail "field $n shows '$(edit_text "$n")', not $want"
}
fill_field 1 '1234.5' '1234.50'
fill_field 2 '05.03.2024' '05.03.2024'
xdotool key ctrl+Return; sleep 2
await_text 'TRTVIEWFRAMEEX|Итого верно|' || fail "the payment order was not computed: $(tree | head)"
before=$(ls "$TRW_PDF_DIR" 2>/dev/null | sort)
xdotool key F3; sleep 2
xdotool key Return
printed=$(new_pdf_text "$before" 'Платежное поручение') || fail "F3 and Enter printed no payment order: $(tree)"
echo "$printed"
for want in '1234.50' '05.03.2024' '246.90' '1481.40' 'тысяч'; do
  echo "$printed" | holds -F -- "$want" || fail "the printed payment order lacks '$want'"
done
if [ -n "${TRW_SHOT_DIR:-}" ]; then
  pdf=$(comm -13 <(echo "$before") <(ls "$TRW_PDF_DIR" | sort) | grep '\.pdf$' | tail -1)
  pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$TRW_PDF_DIR/$pdf" "$TRW_SHOT_DIR/blankprint-payment-order"
fi
to_front "$main"
drop_typed_blank 'payment order'
close_program "$pid" "$main"
echo "PASS"
