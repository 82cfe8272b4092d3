#!/usr/bin/env bash
# Drives the cash movement card with real keys on the X display (xdotool):
# Отчеты → Движение средств asks for the account; 50 opens its card for the
# reporting period; printed (F3, onto the PDF queue) it shows its title with
# the period from its first to its last day, the opening balance, every entry
# with the balance after it and the total; Enter on an
# entry types its operation's content in the row (Ctrl+Enter stores it); F4
# opens the operation, whose content is changed; the dialog's ">" stores it
# and shows the card's next operation; the card is computed again and shows
# the new contents.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
card='Движение средств по сч. 50'
edit='Редактирование хозяйственной операции'
ops() { wine "$bin/opendb.exe" 'A\TR' --list-ops 2>/dev/null | tr -d '\r' | grep -E '^(OP |  )'; }
# F3 and Enter in the print dialog: the text of the new PDF.
print_card() {
  local before
  before=$(ls "$TRW_PDF_DIR" 2>/dev/null | sort)
  xdotool key F3; sleep 2
  xdotool key Return
  new_pdf_text "$before" "$card" || fail "F3 and Enter printed no card: $(tree)"
}
# The printed amounts group thousands with a blank of some kind: digits and points only.
amounts() { sed 's/[^0-9. ]//g; s/\([0-9]\) \([0-9]\)/\1\2/g' | tr -s ' '; }

work_w=$(winepath -w "$work" 2>/dev/null)
mkdir -p A/TR one
wine "$bin/opendb.exe" 'A\TR' --add-scet 50 --add-scet 51 --add-scet 60 --add-scet 62 \
  --add-named-op 20.02.2026 before 50 51 100000 --add-named-op 05.03.2026 in 50 60 30000 \
  --add-named-op 06.03.2026 out 60,62 50,50 10000,5000 --add-named-op 07.03.2026 other 51 60 99900 >a.log 2>&1 ||
  fail "database A: $(cat a.log)"
# Names of operations in part (report flags 0x5001).
(cd one && wine "$bin/setcfg.exe" --report-period 01.03.2026 01.04.2026 --report-flags 20481 >setcfg.log 2>&1) ||
  fail "settings not written: $(cat one/setcfg.log)"

start_on one 'A\TR'
# Отчеты → Движение средств: the fourth menu, its third item.
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
for k in Right Right Right; do xdotool key $k; sleep 0.2; done
xdotool key Down; sleep 0.2; xdotool key Down; sleep 0.2
shot dviz-item
xdotool key Return
await 'Движение средств' >/dev/null || fail "Отчеты → Движение средств asks for no account"
sleep 1
xdotool type --delay 50 50; sleep 0.3
xdotool key Return
await_tree "\|$card" || fail "no card of 50"
sleep 1; shot card

# Opening 1 000.00; in 300.00 → 1 300.00; out 100.00 → 1 200.00 and 50.00 → 1 150.00; total.
printed=$(print_card)
echo "$printed"
lines=$(echo "$printed" | amounts)
echo "$printed" | holds -F 'Движение средств' || fail "the printed card has no title"
# The title names the period from its first to its last day, as the sheets do.
echo "$printed" | holds -F 'с 01.03.2026 по 31.03.2026' || fail "the printed title does not name March 2026"
echo "$lines" | holds '1000.00' || fail "no opening balance 1 000.00"
echo "$printed" | grep -E ' in ' | amounts | holds '300.00 1300.00' || fail "the entry of in with its balance"
echo "$printed" | grep -E ' out ' | amounts | holds '100.00 1200.00' || fail "the first entry of out with its balance"
echo "$lines" | holds '50.00 1150.00' || fail "the second entry of out with its balance"
echo "$printed" | grep -F 'Итого' | amounts | holds '300.00 150.00 1150.00' || fail "the total row"
echo "$printed" | holds ' other ' && fail "an operation without 50 is on the card"

# Enter on the first entry of "out" (the third row): its content typed in the row.
xdotool key ctrl+Home; sleep 0.3; xdotool key Down; sleep 0.3; xdotool key Down; sleep 0.3
xdotool key Return
typed=""
for i in $(seq 1 20); do tree | holds -F 'PeiteIkkuna|' && { typed=1; break; }; sleep 0.3; done
[ -n "$typed" ] || fail "Enter opens no editor in the row: $(tree)"
xdotool key ctrl+End shift+ctrl+Home; sleep 0.2
xdotool type --delay 50 typed; sleep 0.3
shot typed-in-row
xdotool key ctrl+Return
for i in $(seq 1 20); do tree | holds -F 'PeiteIkkuna|' || break; sleep 0.3; done
sleep 1
ops | holds '^OP 3 06.03.2026 typed$' || fail "the content typed in the row is not stored: $(ops)"

# F4 on the entry of "in" (the second row): its operation's dialog; the
# content changed, then ">" stores it and shows the next operation of the card.
for k in Up Up Up Down; do xdotool key $k; sleep 0.3; done
xdotool key F4
await "$edit" >/dev/null || fail "F4 opens no operation"
sleep 1
for k in Tab Tab Tab; do xdotool key $k; sleep 0.2; done
xdotool key End shift+Home; sleep 0.2
xdotool type --delay 50 edited; sleep 0.3
shot operation-edited
click "$edit" '^ +Button\|>\|' || fail "no > in the operation"
sleep 1.5
shot operation-next
stored=$(ops)
echo "$stored"
echo "$stored" | holds '^OP 2 05.03.2026 edited$' || fail "> did not store the changed content: $stored"
dialog_tree "$edit" | holds -F '|typed|' || fail "> does not show the next operation: $(dialog_tree "$edit")"
click "$edit" '^ +Button\|Отмена\|' || fail "no Отмена in the operation"
gone=""
for i in $(seq 1 50); do windows | holds -F -- "$edit" || { gone=1; break; }; sleep 0.2; done
[ -n "$gone" ] || fail "Отмена did not close the operation"
sleep 1
printed=$(print_card)
echo "$printed" | grep -E ' edited ' | amounts | holds '300.00 1300.00' || fail "the card does not show the change: $printed"
close_program "$pid" "$main"
pid=""
echo "cash movement: the card of 50 with its opening, running and closing balances; an operation changed from it"
