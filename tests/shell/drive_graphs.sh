#!/usr/bin/env bash
# Drives the graphs as a user, with real keys on the X display. The
# hand-checked journal of the reports' test is stored with the first quarter
# of 2026 as the reporting period, and an older graph file "TR.GRF" (version
# 3.0) holds two graphs of the balance of 51 and the debit turnover of 60 by
# months: one for the own chart window, one exported to Excel. Отчеты →
# Графики chooses the first: without the chart library the one message and
# an empty window appear. The second asks where to save the workbook, which
# openpyxl reads: the monthly figures of the turnover sheets. Nothing was
# changed, so no "TRW.GRF" is written at exit.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
py=/usr/bin/python3
$py -c "import openpyxl" || fail "python3-openpyxl is missing (tools/env.sh installs it)"
await_file() {
  local i
  for i in $(seq 1 50); do
    [ -s "$1" ] && return 0
    sleep 0.3
  done
  return 1
}
menu_graphs() {
  local k
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  for k in Right Right Right; do xdotool key $k; sleep 0.3; done
  for k in $(seq 1 9); do xdotool key Down; sleep 0.2; done
  sleep 0.3; shot menu-graphs; xdotool key Return; sleep 1
  await_tree '\|Графики\|' || fail "Отчеты → Графики opens no choice: $(tree)"
  sleep 0.5
}

# 1. The journal, the first quarter, the older graph file.
first_start
close_main
hand_journal 0
wine "$bin/setcfg.exe" --report-period 01.01.2026 01.04.2026 --report-flags 0 >setcfg.log 2>&1 ||
  fail "settings not written: $(cat setcfg.log)"
$py - "$work/TR.GRF" <<'PYEOF'
import struct, sys
def text(s, cp="cp866"):
    b = s.encode(cp)
    return bytes([len(b)]) + b
def graph(name, target):
    out = text(name)
    elems = [("Остаток 51", 'ОСД("51")'), ("Оборот 60", 'ОБД("60")')]
    out += b"\0\0" + struct.pack("<h", len(elems)) + b"\0" * 4
    for n, f in elems:
        out += b"\0\0" + text(n) + text(f) + b"\0"
    out += text("") + text("") + bytes([0, 0, 5])
    block = struct.pack("<IHHHH", 1 + 0x1d400, 1, 0, 2, 0) + bytes([target, 0, 0, 0, 0]) + b"\0" * 27
    return out + struct.pack("<H", 46) + block
data = text("Тарвель 3.0 Графики\r\n") + struct.pack("<h", 2) + graph("Касса и расчеты", 0) + graph("Экспорт", 2)
open(sys.argv[1], "wb").write(data)
PYEOF

# 2. The first graph in its window: the library is missing.
log_in
menu_graphs
shot graph-choice
click 'Графики' '^ +Button\|&Выбрать' || fail "no choice button: $(tree)"
if [ ! -e "$bin/trwcfx32.dll" ]; then
  await_tree 'Не найдена библиотека' || fail "no message of the missing chart library: $(tree)"
  shot graph-nolib
  xdotool key Return; sleep 1
fi
await_tree '\|Касса и расчеты\|' || fail "no chart window: $(tree)"
shot graph-window

# 3. The second graph goes to Excel: the save dialog, the workbook.
menu_graphs
xdotool key Down; sleep 0.3
click 'Графики' '^ +Button\|&Выбрать' || fail "no choice button: $(tree)"
await 'Сохранить как' >/dev/null || fail "the export asks for no file name: $(tree)"
sleep 1; shot graph-save
xdotool type --delay 30 "$(winepath -w "$work/graph.xlsx")"; sleep 0.3
xdotool key Return
await_file "$work/graph.xlsx" || fail "no graph.xlsx was written: $(ls "$work")"
sleep 1
close_main
[ -e "$work/TRW.GRF" ] && fail "TRW.GRF written without a change"

$py - "$work" <<'PYEOF' || fail "the exported graph reads otherwise"
import sys, openpyxl
ws = openpyxl.load_workbook(f"{sys.argv[1]}/graph.xlsx").active
rows = [[c.value for c in r] for r in ws.iter_rows() if any(c.value is not None for c in r)]
for r in rows: print(r)
# A column per element, a row per month: the turnover sheets of January,
# February and March say 51 closes at -200 in March and 60 has a debit
# turnover of 400 in March only.
assert rows == [[None, "Остаток 51", "Оборот 60"], ["01.2026", 0, 0], ["02.2026", 0, 0],
                ["03.2026", -200, 400]], rows
print("the workbook holds the graph's monthly figures")
PYEOF
echo "drive_graphs: all done"
