#!/usr/bin/env bash
# The blank list tended in the edit chooser (Установка → Бланки) by real keys
# and clicks, with multi-level sections switched on in the settings: Ctrl+F
# finds a blank by title and by file name, each with two OK presses; F4 on a
# blank renames its file through the parameters; F7 at the top makes a new
# blank in "Временный раздел"; F4 on a middle section renames it in the blanks
# below it only; Del takes a blank off the list (its file ends in "_"); the
# Правка menu's DOS import converts the folder's ".bln" files and counts them.
# With TRW_SHOT_DIR set, screenshots are left there (maint-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
chooser='Выбор бланка для установки'
search='Поиск бланка'
blanks="$work/run/BLANKS"

mkdir -p A/TR
wine "$bin/opendb.exe" 'A\TR' >db.log 2>&1 || fail "database: $(cat db.log)"
mkdir -p run/BLANKS/DOS run/ARHIV
blank() {
  wine "$bin/make_blank.exe" "$work_w\\run\\BLANKS\\$1" "$2" 2>/dev/null &&
    wine "$bin/make_blank.exe" --part "$work_w\\run\\BLANKS\\$1" "$3" 2>/dev/null || fail "no blank $1"
}
blank STMT.BLW 'Bank statement' 'Reports:Bank:Statements'
blank SUMMARY.BLW 'Bank summary' 'Reports:Bank'
blank CASH.BLW 'Cash book' 'Reports:Cash'
blank BANKNOTE.BLW 'Banknotes' 'Reports:Banknotes'
blank LETTER.BLW 'Letter' 'Letters'
dos_text 'Акт сверки' '┌────┐' '│&А&&│' '└────┘' >run/BLANKS/DOS/SVERKA.BLN
dos_text 'Счёт' '┌────┐' '│&Б&&│' '└────┘' >run/BLANKS/DOS/SCHET.BLN
# The section a blank file names, as its header stores it (1251).
part_of() { grep -a -o -F "$(printf '%s' "$2" | cp1251)" "$blanks/$1" | head -1 | iconv -f cp1251 -t utf-8; }
caption() { tree | grep -F "TrWinTabl1|$chooser" | head -1 | cut -d'|' -f2; }
await_caption() {
  local i
  for i in $(seq 1 30); do [ "$(caption)" = "$1" ] && return 0; sleep 0.3; done
  return 1
}
search_field() { dialog_tree "$search" | grep -E -m1 '^ +Edit\|' | cut -d'|' -f2; }
# Ctrl+F, the text typed over the last one, the kind clicked, OK twice ($3 names the shot).
find_blank() {
  xdotool key ctrl+f; sleep 1
  await "$search" >/dev/null || fail "Ctrl+F opened no search dialog: $(tree)"
  sleep 0.5
  xdotool key ctrl+a BackSpace; sleep 0.2
  xdotool type --delay 60 "$1"; sleep 0.3
  click "$search" "^ +Button\\|$2\\|" || fail "no kind $2: $(dialog_tree "$search")"
  sleep 0.3
  click "$search" '^ +Edit\|' ; sleep 0.3
  xdotool key Return; sleep 1
  # The list's rows are not in the tree: the screenshot shows them, the second OK moves to the first.
  tree | holds -F "|$search|" || fail "the first OK closed the search for $3"
  shot "maint-search-$3"
  xdotool key Return; sleep 1
  gone "$search" || fail "the second OK did not close the search"
}
# A dialog's edit field (1-based) replaced by a click and typing.
edit_in() {
  local at
  at=$(dialog_tree "$1" | grep -E '^ +!?Edit\|' | sed -n "${2}p" | awk -F'|' '{ print $NF }')
  [ -n "$at" ] || fail "no edit field $2 in $1: $(dialog_tree "$1")"
  xdotool mousemove $at click 1; sleep 0.2
  xdotool key End shift+Home BackSpace; sleep 0.2
  xdotool type --delay 60 "$3"; sleep 0.3
}
params='Параметры бланка'

start_on run A\\TR
if [ "${DRIVE_EXPLORE:-}" = 1 ]; then menus; tree; close_program "$pid" "$main"; exit 0; fi

# 0. Установка → Настройки, "Вид": multi-level sections.
menu_pick Установка Настройки || fail "no Установка → Настройки"
await 'Настройки' >/dev/null || fail "no settings notebook"
sleep 1
click 'Настройки' '^ +\*?Tab\|Вид\|' || fail "no tab Вид"; sleep 1
click 'Настройки' '^ +Button\|Многоуровневые разделы бланков\|' || fail "no multi-level switch: $(dialog_tree 'Настройки')"
sleep 0.3
click 'Настройки' '^ +Button\|(OK|ОК)\|' || fail "no OK in the settings"
gone 'Настройки' || fail "the settings stay"

# 1. The edit chooser at the top.
menu_pick Установка Бланки || fail "no Установка → Бланки"
await_caption "$chooser" || fail "Бланки opened no edit chooser: $(tree)"
sleep 1
shot maint-top

# 2. By title: "summary" finds the bank summary; the chooser stands in its section.
find_blank summary 'по названию бланка' title
await_caption "$chooser / Reports:Bank" || fail "the title's hit did not move the chooser: $(caption)"
shot maint-found-title
# F4 on it: the parameters of that very blank.
xdotool key F4; sleep 1
await "$params" >/dev/null || fail "F4 opened no parameters: $(tree)"
dialog_tree "$params" | holds -F 'Bank summary' || fail "F4 stood on another blank: $(dialog_tree "$params")"
xdotool key Escape; sleep 0.5
gone "$params" || fail "the parameters stay"

# 3. By file name: CASH.BLW; then its file renamed in the parameters.
find_blank cash 'по имени файла' file
await_caption "$chooser / Reports:Cash" || fail "the file's hit did not move the chooser: $(caption)"
xdotool key F4; sleep 1
await "$params" >/dev/null || fail "F4 opened no parameters for the cash book"
sleep 0.5
shot maint-params
edit_in "$params" 5 CASHBOOK
click "$params" '^ +Button\|(OK|ОК)\|' || fail "no OK in the parameters"
gone "$params" || fail "the parameters stay after OK: $(tree)"
sleep 1
[ -f "$blanks/CASHBOOK.BLW" ] || fail "no CASHBOOK.BLW after the rename: $(ls "$blanks")"
[ -f "$blanks/CASH.BLW" ] && fail "CASH.BLW is still there"
[ -f "$blanks/CASH.BAK" ] || fail "the old file is not kept as CASH.BAK: $(ls "$blanks")"
shot maint-renamed

# 4. F7 at the top: a new blank in "Временный раздел".
for i in 1 2 3; do [ "$(caption)" = "$chooser" ] && break; xdotool key Escape; sleep 0.7; done
await_caption "$chooser" || fail "Escape did not reach the top: $(caption)"
xdotool key F7; sleep 1
await "$params" >/dev/null || fail "F7 opened no parameters"
dialog_tree "$params" | holds -F 'Временный раздел' || fail "the new blank is not in Временный раздел: $(dialog_tree "$params")"
shot maint-new
edit_in "$params" 5 NEWONE
click "$params" '^ +Button\|(OK|ОК)\|' || fail "no OK for the new blank"
gone "$params" || fail "the new blank's parameters stay: $(tree)"
sleep 1
[ -f "$blanks/NEWONE.BLW" ] || fail "no NEWONE.BLW: $(ls "$blanks")"
[ "$(part_of NEWONE.BLW 'Временный раздел')" = 'Временный раздел' ] || fail "NEWONE.BLW is not in Временный раздел"

# 5. The middle section: found by the statement, left up to Reports with Bank
# current, renamed by F4; only the blanks below it change.
find_blank statement 'по названию бланка' middle
await_caption "$chooser / Reports:Bank:Statements" || fail "the statement's section: $(caption)"
xdotool key Escape; sleep 0.7; xdotool key Escape; sleep 0.7
await_caption "$chooser / Reports" || fail "Escape did not lead up to Reports: $(caption)"
xdotool key F4; sleep 1
await 'Название раздела' >/dev/null || fail "F4 on the section asked no name: $(tree)"
dialog_tree 'Название раздела' | holds -F '|Bank|' || fail "the section offered is not Bank: $(dialog_tree 'Название раздела')"
edit_in 'Название раздела' 1 Banks
shot maint-section-name
xdotool key Return; sleep 1.5
gone 'Название раздела' || fail "the section name dialog stays"
[ "$(part_of STMT.BLW 'Reports:Banks:Statements')" = 'Reports:Banks:Statements' ] || fail "STMT.BLW was not renamed below"
[ "$(part_of SUMMARY.BLW 'Reports:Banks')" = 'Reports:Banks' ] || fail "SUMMARY.BLW was not renamed"
[ "$(part_of BANKNOTE.BLW 'Reports:Banknotes')" = 'Reports:Banknotes' ] || fail "the sibling Banknotes changed"
[ "$(part_of CASHBOOK.BLW 'Reports:Cash')" = 'Reports:Cash' ] || fail "the cash book changed"
shot maint-section-renamed

# 6. Del on the letter: the question, Yes; the file ends in "_".
find_blank letter 'по названию бланка' letter
await_caption "$chooser / Letters" || fail "the letter's section: $(caption)"
xdotool key Delete; sleep 1
await_text 'Удалить файл из списка?' || fail "Del asked nothing: $(tree)"
shot maint-remove-question
box_button '&Да' || fail "the question has no Yes"
sleep 1
[ -f "$blanks/LETTER.BL_" ] || fail "no LETTER.BL_: $(ls "$blanks")"
[ -f "$blanks/LETTER.BLW" ] && fail "LETTER.BLW is still listed"

# 7. Правка → Импорт бланков DOS...: the DOS folder chosen, two converted.
await_caption "$chooser" || fail "the chooser is not at the top after the removal: $(caption)"
menu_pick Правка 'Импорт бланков DOS' || fail "no Правка → Импорт бланков DOS"
await 'Импорт бланков DOS' >/dev/null || fail "no folder dialog: $(tree)"
sleep 1.5
click 'Импорт бланков DOS...' '^ +SysListView32\|' || fail "no folder list: $(dialog_tree 'Импорт бланков DOS...')"
sleep 0.4; xdotool key Home; sleep 0.5
shot maint-import-folder
click 'Импорт бланков DOS...' '^ +Button\|Выбрать\|' || fail "no Выбрать"
await_text 'Количество преобразованных бланков DOS: 2' || fail "the import did not count two: $(tree)"
shot maint-import-count
xdotool key Return; sleep 1
[ -f "$blanks/DOS/SVERKA.BLW" ] && [ -f "$blanks/DOS/SCHET.BLW" ] || fail "the DOS blanks were not stored: $(ls "$blanks/DOS")"
[ "$(part_of DOS/SVERKA.BLW 'Временный раздел')" = 'Временный раздел' ] || fail "the import is not in Временный раздел"
shot maint-end
close_program "$pid" "$main"
echo "PASS"
