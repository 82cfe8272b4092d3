#!/usr/bin/env bash
# Drives the cards and reports whose figures must agree with the turnover
# sheet, with real keys on the X display (xdotool). A small journal is stored
# with the program closed (opendb) and the reporting period set to March 2026.
# Отчеты → Оборотная ведомость, then Движение средств of 76 (an active-passive
# group that does not net 76/1 and 76/2): both printed, the card closes as the
# sheet does. Отчеты → Материальный отчет of 41, kept in kg: the printed row
# shows its quantity. Настройка → Исходные остатки: in the level of the
# passive 70 the only column is "Кредит", and a sum typed there for the
# active-passive 70/1 is stored as a credit.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
scets() { wine "$bin/opendb.exe" 'A\TR' --list-scets 2>/dev/null | tr -d '\r' | grep -E '^(SCET |OST )'; }
# Отчеты (the fourth menu) → the item that many steps down.
menu_report() {
  local k
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  for k in Right Right Right; do xdotool key $k; sleep 0.3; done
  for k in $(seq 1 "$1"); do xdotool key Down; sleep 0.2; done
  sleep 0.3; xdotool key Return; sleep 1
}
# F3 and Enter print the active table onto the PDF queue: the text of the new
# PDF holding the title given, blanks taken out, the no-break space and the
# zero dash as the print writes them made plain.
print_active() {
  local before text
  before=$(ls "$TRW_PDF_DIR" 2>/dev/null | sort)
  xdotool key F3; sleep 2
  shot "print-$1"
  xdotool key Return
  text=$(new_pdf_text "$before" "$2") || fail "F3 and Enter printed nothing: $(tree)"
  echo "$text" | sed 's/[[:space:]]//g; s/\xc2\xa0//g; s/\xc2\xad/-/g'
}

work_w=$(winepath -w "$work" 2>/dev/null)
mkdir -p A/TR one
# 41 active with quantities (5); 60 and 70 passive; 70/1, 76, 76/1, 76/2 active-passive.
wine "$bin/opendb.exe" 'A\TR' --add-scet 41 --add-scet 51 --add-scet 60 --add-scet 70 --add-scet 70/1 \
  --add-scet 76 --add-scet 76/1 --add-scet 76/2 \
  --scet-flags 41 5 --scet-flags 60 2 --scet-flags 70 2 --scet-flags 70/1 3 \
  --scet-flags 76 3 --scet-flags 76/1 3 --scet-flags 76/2 3 \
  --add-op '20.02.2026 76/1 51 5000;51 76/2 30000' --add-op '05.03.2026 76/1 51 2000' \
  --add-op '06.03.2026 51 76/2 10000' --add-op '10.03.2026 41 60 100000' \
  --sql "UPDATE PLSCET SET ITEM_NAME='kg' WHERE MCOD='41'" --sql "UPDATE PROVOD SET MVALUE=2.5 WHERE DEBIT='41'" \
  >a.log 2>&1 || fail "database A: $(cat a.log)"
(cd one && wine "$bin/setcfg.exe" --report-period 01.03.2026 01.04.2026 --report-flags 0 >setcfg.log 2>&1) ||
  fail "settings not written: $(cat one/setcfg.log)"
# Printed at half size, the card's two balance columns fit the page.
printf '[Printer]\r\nScale=50\r\n' >one/TRW.INI
start_on one 'A\TR'

# 1. The sheet: 76 opens at 50.00 / 300.00 and closes at 70.00 / 400.00.
menu_report 0
await_tree '\|Оборотная ведомость\|' || fail "Отчеты → Оборотная ведомость opens no sheet: $(tree)"
sleep 1
sheet=$(print_active sheet 'Оборотная')
echo "$sheet" | holds -E '^7650.00300.0020.00100.0070.00400.00$' || fail "the sheet's 76 is not the hand-computed one: $sheet"

# 2. The card of 76: its opening, each entry's balance and its closing are the sheet's.
menu_report 2
await 'Движение средств' >/dev/null || fail "Отчеты → Движение средств asks for no account"
sleep 1
xdotool type --delay 50 76; sleep 0.3
xdotool key Return
await_tree '\|Движение средств по сч\. 76' || fail "no card of 76: $(tree)"
sleep 1; shot card-76
card=$(print_active card 'Движение')
echo "$card"
echo "$card" | holds -E '50.00300.00$' || fail "the card does not open at 50.00 / 300.00: $card"
echo "$card" | holds -E '76/15120.0070.00300.00$' || fail "the entry 76/1 51 does not leave 70.00 / 300.00: $card"
echo "$card" | holds -E '^Итого20.00100.0070.00400.00$' || fail "the card does not close at 70.00 / 400.00: $card"

# 3. The material report of 41: its row shows the 2.5 kg bought.
menu_report 7
await 'Материальный отчет' >/dev/null || fail "Отчеты → Материальный отчет shows no settings: $(tree)"
sleep 0.5
xdotool type --delay 50 '41'; sleep 0.3; shot material-settings
xdotool key Return
await_tree '\|Материальный отчет \(сч\. 41\)\|' || fail "no material report of 41: $(tree)"
sleep 1; shot material-41
material=$(print_active material 'Материальный')
echo "$material"
# The quantity and unit print on the second line of the row.
echo "$material" | grep -A1 -E '^41' | holds -E '2[.,]5kg' || fail "the row of 41 shows no 2.5 kg: $material"

# 4. Настройка → Исходные остатки, the level of 70: 500.00 typed for 70/1 in "Кредит".
menu_setup 2
await_tree '\|Исходные остатки\|' || fail "Настройка → Исходные остатки opens no window: $(tree)"
sleep 0.5
xdotool type --delay 80 70; sleep 0.5
xdotool key Return; sleep 1
await_tree '\|Исходные остатки/Счет 70 ' || fail "Enter on 70 opens no level: $(tree)"
shot ost-level-70
xdotool key ctrl+Home; sleep 0.3
xdotool key Return
for i in $(seq 1 20); do cell_open && break; sleep 0.3; done
cell_open || fail "Enter on 70/1 opens no cell: $(tree)"
xdotool type --delay 50 500; sleep 0.3
shot ost-typed
xdotool key Return
for i in $(seq 1 20); do cell_open || break; sleep 0.3; done
cell_open && fail "Enter does not store the typed balance: $(tree)"
sleep 0.5; shot ost-stored
close_program "$pid" "$main"
pid=""
stored=$(scets)
echo "$stored"
echo "$stored" | holds '^OST 70/1 -50000$' || fail "the credit typed for 70/1 is not stored as a credit: $stored"
echo "figures: the card of a group and the material report agree with the sheet; a credit typed under a passive parent stays a credit"
