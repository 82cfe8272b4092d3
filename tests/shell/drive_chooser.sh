#!/usr/bin/env bash
# The accountant's road through the blank chooser, by real keys and clicks:
# Документы → Заполнение shows the section "Образцы"; the payment order chosen
# there opens for filling; typed values are kept in its archive with F5;
# opening it again starts with them; Документы → Архив finds the record and
# opens it; closing with changed input asks, Cancel keeps the window and its
# values, No closes it. With TRW_SHOT_DIR set, screenshots are left there
# (chooser-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
caption='Платежное поручение'

mkdir -p A/TR
wine "$bin/opendb.exe" 'A\TR' >db.log 2>&1 || fail "database: $(cat db.log)"
# The sample blanks the program ships, in the blank folder of the run, and
# the archive folder beside it.
mkdir -p run/BLANKS run/ARHIV
cp "$bin"/BLANKS/*.BLW run/BLANKS/ || fail "no sample blanks beside the program"

view_line() { tree | grep -F 'TRTVIEWFRAMEEX|' | head -1; }
edit_text() { tree | grep -E '^ +Edit\|' | sed -n "$1p" | cut -d'|' -f2; }
# The focused MDI child's caption holds the text.
await_child() { await_text "$1"; }

start_on run A\\TR
if [ "${DRIVE_EXPLORE:-}" = 1 ]; then menus; tree; close_program "$pid" "$main"; exit 0; fi

# 1. Документы → Заполнение: the fill chooser at the top shows the section of the samples.
menu_pick Документы Заполнение || fail "no Документы → Заполнение"
await_text 'TrWinTabl1|Выбор бланка для заполнения|' || fail "Заполнение opened no chooser"
sleep 1
shot chooser-fill-top
# 2. Enter opens the section (its name joins the caption), Escape leaves it, Enter again.
xdotool key Return; sleep 1
await_text 'Выбор бланка для заполнения / Образцы|' || fail "Enter did not open the section Образцы"
xdotool key Escape; sleep 1
await_text 'TrWinTabl1|Выбор бланка для заполнения|' || fail "Escape did not leave the section"
tree | holds -F 'TrWinTabl1|' || fail "Escape at the top closed the chooser... too early: it was inside a section"
xdotool key Return; sleep 1
await_text 'Выбор бланка для заполнения / Образцы|' || fail "Enter did not open the section again"
shot chooser-fill-section
# 3. The payment order (the first row, by its title) opens for filling.
xdotool key Return; sleep 2
await_text "TRTVIEWFRAMEEX|$caption|" || fail "the payment order did not open from the chooser"
sleep 1
shot chooser-view-opened
xdotool type --delay 80 '417'; sleep 0.3
xdotool key Tab; sleep 0.3
xdotool type --delay 80 '05.03.2024'; sleep 0.3
xdotool key Tab; sleep 0.3
[ "$(edit_text 1)" = "417" ] || fail "the number shows '$(edit_text 1)'"
# 4. F5: the archive dialog over the view; Insert stores the filled blank, Escape closes it.
xdotool key F5; sleep 1.5
await_text 'Архив бланка - ' || fail "F5 opened no archive dialog"
shot chooser-archive-dialog
xdotool key Insert; sleep 1.5
shot chooser-archive-stored
xdotool key Escape; sleep 1
tree | holds -F 'TRSELDIALOG' && fail "the archive dialog stays open"
find run -iname 'PLATPOR.BAR' | grep -q . || fail "no archive file was written: $(find run | head -30)"
views() { tree | grep -c -F 'TRTVIEWFRAMEEX|'; }

# 5. Stored values leave nothing to ask: Ctrl+F4 closes the view at once.
xdotool key ctrl+F4; sleep 1.5
tree | holds -F 'Сохранить внесённые изменения' && fail "a stored blank asks again when it closes"
[ "$(views)" = 0 ] || fail "Ctrl+F4 did not close the stored blank"
# 6. Chosen again, the payment order starts with the values of its archive's last record.
await_text 'Выбор бланка для заполнения / Образцы|' || fail "the chooser is gone"
xdotool key Return; sleep 2
await_text "TRTVIEWFRAMEEX|$caption|" || fail "the payment order did not open again"
sleep 1
[ "$(edit_text 1)" = "417" ] && [ "$(edit_text 2)" = "05.03.2024" ] ||
  fail "the blank opened again without its stored values: '$(edit_text 1)' '$(edit_text 2)'"
shot chooser-view-reopened
# 7. Changed input: closing asks; Cancel keeps the window and what was typed, No closes it.
xdotool type --delay 80 '418'; sleep 0.3
xdotool key Tab; sleep 0.5
xdotool key ctrl+F4; sleep 1.5
await_text 'Сохранить внесённые изменения в архив' || fail "closing changed input asked nothing"
shot chooser-close-question
box_button Отмена || fail "the close question has no Cancel"
[ "$(views)" = 1 ] || fail "Cancel closed the blank"
[ "$(edit_text 1)" = "418" ] || fail "Cancel lost the typed number: '$(edit_text 1)'"
xdotool key ctrl+F4; sleep 1.5
await_text 'Сохранить внесённые изменения в архив' || fail "the second close asked nothing"
box_button '&Нет' || fail "the close question has no No"
[ "$(views)" = 0 ] || fail "No did not close the blank"

# 8. Документы → Архив: the archive chooser; the payment order's archive lists
# the record, and Enter opens it filled.
menu_pick Документы Архив || fail "no Документы → Архив"
await_text 'TrWinTabl1|Выбор архива бланка|' || fail "Архив opened no archive chooser"
sleep 1
xdotool key Return; sleep 1
await_text 'Выбор архива бланка / Образцы|' || fail "Enter did not open the section in the archive chooser"
xdotool key Return; sleep 2
await_text 'TrWinTabl1|Архив бланка - Платежное поручение|' || fail "the payment order's archive did not open"
sleep 1
shot chooser-archive-window
xdotool key Return; sleep 2
await_text "TRTVIEWFRAMEEX|$caption|" || fail "the record did not open from the archive"
sleep 1
[ "$(edit_text 1)" = "417" ] || fail "the record opened with the number '$(edit_text 1)'"
shot chooser-record-opened

# 9. Установка → Бланки: the edit chooser lists the blanks with their files.
menu_pick Установка Бланки || fail "no Установка → Бланки"
await_text 'TrWinTabl1|Выбор бланка для установки|' || fail "Бланки opened no edit chooser"
xdotool key Return; sleep 1
await_text 'Выбор бланка для установки / Образцы|' || fail "Enter did not open the section in the edit chooser"
sleep 1
shot chooser-edit-section
# Escape leaves the section, Escape at the top closes the chooser.
xdotool key Escape; sleep 1; xdotool key Escape; sleep 1
tree | holds -F 'Выбор бланка для установки' && fail "Escape at the top did not close the chooser"
close_program "$pid" "$main"
echo "PASS"
