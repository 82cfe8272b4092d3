#!/usr/bin/env bash
# Saving a blank from its editor, driven by real keys and clicks: Ctrl+F5
# opens the blank's parameters, where the title is retyped in both variants
# and the archive identifiers are set through "Идент"; F6 on a numbered field
# renumbers its column from 8; Файлы → Сохранить как stores it under a new
# name in the simplified-taxation set; a repeated field name is asked about
# at the save and Cancel writes nothing; closing a changed blank asks whether
# to save it. With TRW_SHOT_DIR set, screenshots are left there (blanksave-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
params='Параметры бланка'
idents='Идентификаторы архива'
rename='Переименование граф'

mkdir -p TR
wine "$bin/opendb.exe" 'TR' >db.log 2>&1 || fail "database: $(cat db.log)"
wine "$bin/make_blank.exe" --column "$work_w\\COL.BLW" 'Column blank' 2>/dev/null || fail "no test blank"
fields() { wine "$bin/make_blank.exe" --fields "$work_w\\$1" 2>/dev/null | tr -d '\r' | iconv -f cp1251 -t utf-8; }
editor_caption() { tree | grep -E -m1 '^ *\*?TRTBLANKEDITOREX\|' | cut -d'|' -f2; }
# The editor's page focused without a click (a click would move the caret).
to_editor() { xdotool windowraise "$main" 2>/dev/null; xdotool windowfocus "$main" 2>/dev/null; sleep 0.4; }
# Types into the focused input after selecting what it holds.
retype() { xdotool key End shift+Home; sleep 0.2; xdotool type --delay 80 "$1"; sleep 0.3; }

start_with one "$work_w\\TR" "/BLW:EDIT=$work_w\\COL.BLW"
await_text 'TRTBLANKEDITOREX|Редактор бланков - Column blank|' || fail "/BLW:EDIT opened no blank editor: $(tree)"
sleep 1
shot blanksave-opened

# 1. Ctrl+F5: the parameters, the title retyped in both variants.
to_editor
xdotool key ctrl+F5
await_text "|$params|" || fail "Ctrl+F5 opened no parameters dialog: $(tree)"
sleep 0.5
dialog_tree "$params" | holds -F 'Общие' || fail "the parameters dialog has no group Общие: $(dialog_tree "$params")"
retype 'Reconciliation'
xdotool key Tab; sleep 0.2
retype 'Act of reconciliation'
shot blanksave-params
# "Идент": the main identifier, the second one, and the system date switched off.
click "$params" '^ +Button\|Идент\|' || fail "no button Идент: $(dialog_tree "$params")"
await_text "|$idents|" || fail "Идент opened no identifiers dialog: $(tree)"
sleep 0.5
retype 'NOMER'
xdotool key Tab; sleep 0.2
retype 'DATE'
click "$idents" '^ +Button\|Системная дата' || fail "no check box Системная дата: $(dialog_tree "$idents")"
sleep 0.3
shot blanksave-idents
click "$idents" '^ +Button\|(OK|ОК)\|' || fail "no OK in the identifiers dialog: $(dialog_tree "$idents")"
sleep 1
dialog_tree "$params" | holds -F 'NOMER | DATE +Т' || fail "the summary does not show the identifiers: $(dialog_tree "$params")"
shot blanksave-params-idents
click "$params" '^ +Button\|(OK|ОК)\|' || fail "no OK in the parameters dialog"
sleep 1
[ "$(editor_caption)" = 'Редактор бланков - Reconciliation' ] || fail "the caption after the parameters: $(editor_caption)"

# 2. F6 on Сумма1: its column numbered from 8.
to_editor
xdotool key ctrl+Home Down Down; sleep 0.5
xdotool key F6
await_text "|$rename|" || fail "F6 on a numbered field opened no rename dialog: $(tree)"
sleep 0.5
click "$rename" '^ +Button\|в столбце\|' || fail "no radio button в столбце: $(dialog_tree "$rename")"
click "$rename" '^ +ComboBox\|' || fail "no numbering list: $(dialog_tree "$rename")"
sleep 0.4; xdotool key Down Return; sleep 0.3
click "$rename" '^ +Edit\|1\|' || fail "no start number showing 1: $(dialog_tree "$rename")"
retype '8'
shot blanksave-rename
click "$rename" '^ +Button\|(OK|ОК)\|' || fail "no OK in the rename dialog"
sleep 1

# 3. Файлы → Сохранить как: a new name in the simplified-taxation set.
to_editor
files_keys Down Down Down Down Return
await_text '|Сохранить файл бланка|' || fail "Сохранить как opened no save dialog: $(tree)"
sleep 1
shot blanksave-saveas
# The type: the list's tenth entry, the simplified-taxation set without block.
type_combo=$(dialog_tree 'Сохранить файл бланка' | grep -E '^ +ComboBox\|' | grep -F 'Бланки' | head -1 | awk -F'|' '{ print $NF }')
[ -n "$type_combo" ] || fail "no type list in the save dialog: $(dialog_tree 'Сохранить файл бланка')"
xdotool mousemove $type_combo click 1; sleep 0.5
for i in $(seq 1 9); do xdotool key Down; sleep 0.1; done
xdotool key Return; sleep 0.5
dialog_tree 'Сохранить файл бланка' | holds -E '^ +ComboBox\|Бланки УСН\|' || fail "the tenth type is not the simplified-taxation set: $(dialog_tree 'Сохранить файл бланка')"
shot blanksave-saveas-usn
click 'Сохранить файл бланка' '^ +Edit\|' || fail "no file name input"
retype "$work_w\\USNACT"
xdotool key Return
for i in $(seq 1 50); do ls | grep -qi '^USNACT\.BLW$' && break; sleep 0.3; done
saved=$(ls | grep -i '^USNACT\.BLW$' | head -1)
[ -n "$saved" ] || fail "Сохранить как stored no USNACT.BLW: $(ls)"
shot blanksave-saved
out=$(fields "$saved")
echo "$out" | holds -x 'title: Reconciliation~Act of reconciliation' || fail "the title is not stored: $out"
echo "$out" | holds -x 'set: УСН' || fail "the blank is not of the simplified-taxation set: $out"
echo "$out" | holds -x 'archive idents: NOMER|DATE|2' || fail "the archive identifiers are not stored: $out"
for n in 8 9 10; do echo "$out" | holds -x "field: Сумма$n" || fail "Сумма$n is not in the column: $out"; done
echo "$out" | holds -x 'field: Итог' || fail "Итог changed: $out"
[ "$(editor_caption)" = 'Редактор бланков - Reconciliation' ] || fail "the caption after the save: $(editor_caption)"

# 4. A repeated name at the save: the question, and Cancel writes nothing.
# The check is switched on first: Установка → Настройки, page Документы.
to_editor
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
for k in Right Right Right Right; do xdotool key $k; sleep 0.2; done
xdotool key Up; sleep 0.3; xdotool key Return
await 'Настройки' >/dev/null || fail "Установка → Настройки opens no notebook: $(tree)"
sleep 1
click 'Настройки' '^ +\*?Tab\|Документы\|' || fail "no tab Документы: $(dialog_tree 'Настройки')"
sleep 1
click 'Настройки' '^ +Button\|&?Проверка повторяемости граф\|' || fail "no check box Проверка повторяемости граф: $(dialog_tree 'Настройки')"
sleep 0.3
shot blanksave-settings
click 'Настройки' '^ +Button\|(OK|ОК)\|' || fail "no OK in the settings"
sleep 1.5
# Сумма8, where the caret still stands, renamed by F6 in its row (Итог has no
# index and stays) to the value 9: two fields Сумма9.
to_editor
xdotool key F6
await_text "|$rename|" || fail "F6 opened no rename dialog the second time: $(tree)"
sleep 0.5
click "$rename" '^ +Button\|в строке\|' || fail "no radio button в строке"
click "$rename" '^ +ComboBox\|' || fail "no numbering list"
sleep 0.4; xdotool key Up Return; sleep 0.3
click "$rename" '^ +Edit\|8\|' || fail "no start number showing 8: $(dialog_tree "$rename")"
retype '9'
click "$rename" '^ +Button\|(OK|ОК)\|' || fail "no OK in the rename dialog"
sleep 1
before=$(md5sum < "$saved")
to_editor
files_save
box=$(await 'Внимание') || fail "no question on the repeated name: $(tree)"
tree | holds -F 'Графа Сумма9 встречается на бланке больше одного раза' || fail "the question does not name Сумма9: $(tree)"
shot blanksave-repeated
xdotool windowfocus "$box"; sleep 0.3; xdotool key Escape; sleep 1
[ "$(md5sum < "$saved")" = "$before" ] || fail "a save stopped at the question wrote the blank"

# 5. Closing the changed blank asks; No leaves the file as it was.
xdotool windowraise "$main" 2>/dev/null; xdotool windowfocus "$main" 2>/dev/null; sleep 0.3
xdotool key alt+F4
for i in $(seq 1 30); do tree | holds -F 'Сохранить изменения, внесённые в бланк' && break; sleep 0.3; done
tree | holds -F 'Сохранить изменения, внесённые в бланк' || fail "closing a changed blank asked nothing: $(tree)"
shot blanksave-close-question
# The box has no owner: it is captioned with the program's title.
no=$(tree | awk '/^[^ ]/ { on = ($0 ~ /^\*?#32770\|/) } on' | grep -E -m1 '^ +Button\|&?(No|Нет)\|' | awk -F'|' '{ print $NF }')
[ -n "$no" ] || fail "no button No in the question: $(tree)"
xdotool mousemove $no click 1
sleep 1
for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.3; done
kill -0 "$pid" 2>/dev/null && fail "the program did not close after No"
[ "$(md5sum < "$saved")" = "$before" ] || fail "No at closing wrote the blank"
echo "PASS"
