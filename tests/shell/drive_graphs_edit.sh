#!/usr/bin/env bash
# Drives the graph list and dialogs as a user, with real keys and clicks on
# the X display, on the hand-checked journal with the first quarter of 2026
# as the reporting period and a graph file "TRW.GRF" holding a pie diagram.
# Настройка → Графики: F7 opens "Новый график"; switching "&Тип" to
# "Диаграмма" greys the detail and the interval; back to a graph by months,
# two elements are typed in the element dialog (the second after
# "С&ледующий"); the export settings of MS Excel are looked at and the
# target set back; OK stores the graph. Отчеты → Графики shows it in the chart
# window; the chart's context menu turns it into a histogram; F3 prints it to
# the PDF queue, the preview shows it. Closing the window keeps the new type,
# the exit writes "TRW.GRF" with both graphs, which a restart reads; the pie
# diagram is shown. Deleting the graph while its window is open leaves the
# window, whose rebuild (F9) does nothing; the exit writes the file without it.
# With TRW_SHOT_DIR set, screenshots and the printed page are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
py=/usr/bin/python3
list='Редактирование графиков'

# Настройка → Графики: the fifth menu, the item above its last.
menu_setup_graphs() {
  local k
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  for k in Right Right Right Right; do xdotool key $k; sleep 0.2; done
  xdotool key Up; sleep 0.2; xdotool key Up; sleep 0.3
  xdotool key Return; sleep 1
  await_tree "\\|$list\\|" || fail "Настройка → Графики opens no list: $(tree)"
}
# Отчеты → Графики, the graph of the row given chosen.
show_graph() {
  local k
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  for k in Right Right Right; do xdotool key $k; sleep 0.3; done
  for k in $(seq 1 9); do xdotool key Down; sleep 0.2; done
  xdotool key Return; sleep 1
  await_tree '\|Графики\|' || fail "Отчеты → Графики opens no choice: $(tree)"
  for ((k = 1; k < $1; k++)); do xdotool key Down; sleep 0.3; done
  click 'Графики' '^ +Button\|&Выбрать' || fail "no choice button: $(tree)"
  sleep 2
}
# Types a text into the focused field, non-Latin letters one at a time.
type_slow() {
  local LC_ALL=C.UTF-8 text="$1" i ch
  for ((i = 0; i < ${#text}; i++)); do
    ch="${text:i:1}"
    xdotool type --delay 80 "$ch"
    [[ "$ch" == [[:ascii:]] ]] || sleep 0.15
  done
  sleep 0.3
}
# The graphs of TRW.GRF: name, detail, chart style, elements.
graph_file() {
  $py - "$work/TRW.GRF" <<'PYEOF'
import struct, sys
d = open(sys.argv[1], "rb").read()
def text(at):
    n = d[at]
    return d[at + 1:at + 1 + n].decode("cp866"), at + 1 + n
head, at = text(0)
assert head == "Тарвель 3.1 Графики\r\n", head
count, = struct.unpack_from("<h", d, at); at += 2
for _ in range(count):
    name, at = text(at)
    n, = struct.unpack_from("<h", d, at); at += 2
    elems = []
    for _ in range(n):
        e, at = text(at); f, at = text(at); inc = d[at]; at += 1
        elems.append(f"{e}={f}/{inc}")
    _, at = text(at); _, at = text(at)
    diagram, byf, detail = d[at], d[at + 1], d[at + 2]; at += 3
    size, style = struct.unpack_from("<HI", d, at); at += size
    print(f"{name}|{diagram}|{detail}|{style & 0xff}|{';'.join(elems)}")
PYEOF
}

# 1. The journal, the first quarter, a graph file with a pie diagram.
first_start
close_main
hand_journal 0
wine "$bin/setcfg.exe" --report-period 01.01.2026 01.04.2026 --report-flags 0 >setcfg.log 2>&1 ||
  fail "settings not written: $(cat setcfg.log)"
$py - "$work/TRW.GRF" <<'PYEOF'
import struct, sys
def text(s):
    b = s.encode("cp866")
    return bytes([len(b)]) + b
elems = [("51 дебет", 'ОБД("51")'), ("51 кредит", 'ОБК("51")'), ("60 дебет", 'ОБД("60")')]
g = text("Обороты") + struct.pack("<h", len(elems))
for n, f in elems:
    g += text(n) + text(f) + b"\0"
g += text("") + text("") + bytes([1, 0, 5])
g += struct.pack("<HIHHHH", 46, 5 + 0x1d400, 1, 0, 2, 0) + bytes(32)
open(sys.argv[1], "wb").write(text("Тарвель 3.1 Графики\r\n") + struct.pack("<h", 1) + g)
PYEOF

# 2. A new graph in the list and its dialogs.
log_in
menu_setup_graphs
xdotool key F7
await 'Новый график' >/dev/null || fail "F7 opens no graph dialog: $(tree)"
sleep 1
xdotool type --delay 60 "Kassa"
# "&Тип" to Диаграмма: the graph type, the detail and the interval are greyed.
# A drop-down list opens on Down: Down again and Enter choose.
xdotool key Tab; sleep 0.3; xdotool key Down; sleep 0.3; xdotool key Down; sleep 0.3; xdotool key Return; sleep 1
shot graph-dialog-diagram
dialog_tree 'Новый график' >diagram.tree
grep -c -E '^ +!ComboBox' diagram.tree | holds -x 2 ||
  fail "a diagram greys not the graph type and the detail: $(cat diagram.tree)"
grep -c -E '^ +!Edit' diagram.tree | holds -x 2 || fail "a diagram greys not the interval: $(cat diagram.tree)"
# Back to a graph: the graph type and the detail (over the reporting period) come back.
xdotool key Down; sleep 0.3; xdotool key Up; sleep 0.3; xdotool key Return; sleep 1
[ "$(dialog_tree 'Новый график' | grep -c -E '^ +!ComboBox')" = 0 ] || fail "a graph keeps a combo greyed"
# The element list: F7 opens the element dialog; the second element follows "С&ледующий".
# Tab goes on to the element list, where F7 opens the element dialog.
for i in $(seq 1 10); do
  xdotool key Tab; sleep 0.3; xdotool key F7; sleep 0.7
  windows | holds -F 'Новый элемент графика' && break
done
await 'Новый элемент графика' >/dev/null || fail "F7 in the element list opens no element dialog: $(tree)"
sleep 1
shot element-dialog
dialog_tree 'Новый элемент графика' | holds -E '^ +Button\|ОСДН_К *\|' ||
  fail "the built-ins' buttons lack their names: $(dialog_tree 'Новый элемент графика')"
xdotool type --delay 60 "Ost51"; xdotool key Tab Tab; sleep 0.3
type_slow 'ОСД("51")'
click 'Новый элемент графика' '^ +Button\|С&ледующий' || fail "no next button: $(dialog_tree 'Новый элемент графика')"
sleep 1
xdotool type --delay 60 "Ob60"; xdotool key Tab Tab; sleep 0.3
type_slow 'ОБД("60")'
shot element-dialog-second
click 'Новый элемент графика' '^ +Button\|ОК\|' || fail "no OK: $(dialog_tree 'Новый элемент графика')"
gone 'Новый элемент графика' || fail "the element dialog stays: $(tree)"
sleep 0.5
# "Построить в" MS Excel enables "&Настройка": its variant greys the boxes
# that do not apply (a pie: С накоплением, Линии, Точки and both axes).
settings='Настройка экспорта диаграммы'
click 'Новый график' '^ +ComboBox\|Тарвеле' || fail "no target list: $(dialog_tree 'Новый график')"
sleep 0.5; xdotool key Down; sleep 0.3; xdotool key Down; sleep 0.3; xdotool key Return; sleep 0.5
click 'Новый график' '^ +Button\|&Настройка' || fail "Настройка is not enabled: $(dialog_tree 'Новый график')"
await "$settings" >/dev/null || fail "Настройка opens no export settings: $(tree)"
sleep 1
[ "$(dialog_tree "$settings" | grep -c -E '^ +!Button')" = 0 ] || fail "lines grey a box: $(dialog_tree "$settings")"
xdotool key Down; sleep 0.3; xdotool key Down Down; sleep 0.3; xdotool key Return; sleep 0.5
shot graph-export-settings
dialog_tree "$settings" | holds -E '^ +ComboBox\|Круговая' || fail "no pie variant: $(dialog_tree "$settings")"
[ "$(dialog_tree "$settings" | grep -c -E '^ +!Button')" = 7 ] || fail "a pie greys other boxes: $(dialog_tree "$settings")"
click "$settings" '^ +Button\|ОК\|' || fail "no OK: $(dialog_tree "$settings")"
gone "$settings" || fail "the export settings stay"
click 'Новый график' '^ +ComboBox\|MS Excel' || fail "the target is not MS Excel: $(dialog_tree 'Новый график')"
sleep 0.5; xdotool key Up; sleep 0.3; xdotool key Up; sleep 0.3; xdotool key Return; sleep 0.5
dialog_tree 'Новый график' | holds -E '^ +!Button\|&Настройка' || fail "Тарвеле leaves Настройка enabled"
shot graph-dialog
click 'Новый график' '^ +Button\|ОК\|' || fail "no OK: $(dialog_tree 'Новый график')"
gone 'Новый график' || fail "the graph dialog stays: $(tree)"
sleep 0.5
shot graph-list

# 3. The graph in its window: a histogram from the chart's context menu, printed and previewed.
show_graph 1
await_tree '\|Kassa\|' || fail "no chart window of the new graph: $(tree)"
shot graph-lines
at=$(tree | grep -E -m1 '^ +TrwCfxChart' | awk -F'|' '{ print $NF }')
[ -n "$at" ] || at=$(tree | grep -E -A3 '\|Kassa\|' | tail -1 | awk -F'|' '{ print $NF }')
xdotool mousemove $at click 3; sleep 1
xdotool key Down; sleep 0.3; xdotool key Right; sleep 0.3
xdotool key Down Down Down; sleep 0.3; xdotool key Return; sleep 1
shot graph-histogram
before=$(ls "$TRW_PDF_DIR" 2>/dev/null | sort)
xdotool key F3; sleep 2; xdotool key Return
pdf=""
for i in $(seq 1 100); do
  pdf=$(comm -13 <(echo "$before") <(ls "$TRW_PDF_DIR" 2>/dev/null | sort) | grep '\.pdf$' | head -1)
  [ -n "$pdf" ] && grep -q '%%EOF' "$TRW_PDF_DIR/$pdf" && break
  pdf=""; sleep 0.3
done
[ -n "$pdf" ] || fail "F3 and Enter printed nothing: $(tree)"
[ -n "${TRW_SHOT_DIR:-}" ] && pdftoppm -png -r 40 -f 1 -l 1 -singlefile "$TRW_PDF_DIR/$pdf" "$TRW_SHOT_DIR/graph-printed"
# Файлы → Предварительный просмотр.
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
for k in Right Right Right Right Right; do xdotool key $k; sleep 0.2; done
for k in Up Up Up Up; do xdotool key $k; sleep 0.2; done
xdotool key Return
await 'Просмотр' >/dev/null || fail "no preview: $(tree)"
sleep 2; shot graph-preview
xdotool key Escape; sleep 1
gone 'Просмотр' || fail "the preview stays"
close_main
graph_file >graphs.txt
cat graphs.txt
grep -q -x 'Kassa|0|5|.*|Ost51=ОСД("51")/2;Ob60=ОБД("60")/2' graphs.txt ||
  fail "the new graph is not in TRW.GRF as typed"
kassa_style=$(grep '^Kassa|' graphs.txt | cut -d'|' -f4)
[ "$kassa_style" != 1 ] || fail "the histogram chosen in the chart is not kept: $(cat graphs.txt)"

# 4. After a restart: the type kept, the pie diagram; deleting the open graph.
cp TRW.GRF TRW.first
log_in
show_graph 1
await_tree '\|Kassa\|' || fail "no chart window after the restart: $(tree)"
shot graph-histogram-restarted
show_graph 2
await_tree '\|Обороты\|' || fail "no window of the pie diagram: $(tree)"
sleep 1; shot graph-pie
xdotool key ctrl+F4; sleep 1
menu_setup_graphs
xdotool key Delete; sleep 1
await 'Внимание' >/dev/null || await_tree 'Удалить график' || fail "Delete asks nothing: $(tree)"
shot graph-delete
xdotool key Return; sleep 1
tree | holds '\|Kassa\|' || fail "deleting the graph closed its window: $(tree)"
w=$(await "$title") && xdotool windowfocus "$w"
xdotool key ctrl+F4; sleep 1
xdotool key F9; sleep 1
tree | holds '\|Kassa\|' || fail "the window of the deleted graph went: $(tree)"
close_main
graph_file >graphs.txt
cat graphs.txt
grep -q '^Kassa|' graphs.txt && fail "the deleted graph is still in TRW.GRF"
grep -q '^Обороты|1|' graphs.txt || fail "the pie diagram was lost: $(cat graphs.txt)"
echo "drive_graphs_edit: all done"
