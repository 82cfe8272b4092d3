#!/usr/bin/env bash
# Drives the requisites window with real keys on the X display (xdotool):
# Установки → Реквизиты opens it; Enter on a requisite types its value in the
# row and Ctrl+Enter stores it; F7 adds a requisite typed in a new row (name,
# value, comment); Файлы → База данных →
# Экспортировать в writes the requisites file through the file dialog; after
# the value is changed once more, Импортировать из reads the file back after
# the question, and the written value is there again. The stored data is read
# with opendb while the program runs.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
window='Реквизиты'
edit='Редактирование реквизита'
rekv() { wine "$bin/opendb.exe" 'A\TR' --list-rekv 2>/dev/null | tr -d '\r' | grep '^REKV '; }
# While a row is typed, the cell editor stands in it.
row_open() { tree | holds -F 'PeiteIkkuna|'; }
await_row() {
  local i
  for i in $(seq 1 20); do row_open && return 0; sleep 0.3; done
  return 1
}
store_row() {
  local i
  xdotool key ctrl+Return
  for i in $(seq 1 20); do row_open || return 0; sleep 0.3; done
  return 1
}
# The current row's value typed in the row over the old one, then stored.
set_value() {
  xdotool key Return
  await_row || fail "Enter opens no editor in the row: $(tree)"
  sleep 0.5
  xdotool key End shift+Home; sleep 0.2
  xdotool type --delay 50 "$1"; sleep 0.3
  shot "value-$1"
  store_row || fail "Ctrl+Enter did not store the row"
  sleep 1
}
gone_window() {
  local i
  for i in $(seq 1 50); do
    windows | holds -F -- "$1" || return 0
    sleep 0.2
  done
  return 1
}
# Файлы → База данных → the item at that many Downs, then the file dialog with the file.
db_file_command() {
  local try
  # A key of the menu walk can be lost on a loaded display: the walk is
  # made again from a closed menu once before the test gives up.
  for try in 1 2; do
    xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
    for k in Right Right Right Right Right; do xdotool key $k; sleep 0.2; done
    xdotool key Right; sleep 0.5
    for i in $(seq 1 "$1"); do xdotool key Down; sleep 0.2; done
    xdotool key Return
    await "$2" >/dev/null && break
    [ $try = 2 ] && fail "no file dialog \"$2\""
    shot "no-file-dialog-$try"
    for k in Escape Escape Escape; do xdotool key $k; sleep 0.3; done
  done
  sleep 1
  xdotool type --delay 30 "$3"; sleep 0.3
  xdotool key Return
  gone_window "$2" || fail "the file dialog \"$2\" stays"
  sleep 1
}

work_w=$(winepath -w "$work" 2>/dev/null)
mkdir -p A/TR
wine "$bin/opendb.exe" 'A\TR' --put-rekv ORG Romashka >a.log 2>&1 || fail "database A: $(cat a.log)"

start_on one 'A\TR'
# Установки → Реквизиты: the fifth menu, its ninth item.
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
for k in Right Right Right Right; do xdotool key $k; sleep 0.2; done
for i in $(seq 1 8); do xdotool key Down; sleep 0.2; done
shot rekv-item
xdotool key Return
await_tree "\|$window\|" || fail "Установки → Реквизиты opens no window"
sleep 1
tree | holds -F "|$window|" || fail "no requisites window"

# 1. The value changed in its dialog and stored.
set_value Lutik
rekv | holds '^REKV ORG=Lutik;$' || fail "the new value is not stored: $(rekv)"

# 2. Экспортировать в: the requisites file.
db_file_command 4 'Записать в файл' "$work_w\\SAVED.REK"
[ -s SAVED.REK ] || fail "no requisites file written: $(ls)"

# 3. Writing minimised the document windows: the window is restored (a double
# click on it), changed again, then Импортировать из reads the file back after the question.
at=$(tree | grep -F "|$window|" | head -1 | awk -F'|' '{ print $NF }')
[ -n "$at" ] || fail "no requisites window after the writing"
xdotool mousemove $at click --repeat 2 --delay 100 1; sleep 1
shot restored
set_value Vasilek
rekv | holds '^REKV ORG=Vasilek;$' || fail "the second value is not stored: $(rekv)"
db_file_command 3 'Считать из файла' "$work_w\\SAVED.REK"
await_tree 'Удалить все записи' || fail "reading the file asks nothing"
shot read-question
at=$(tree | grep -E -m1 '^ +Button\|&?Да\|' | awk -F'|' '{ print $NF }')
[ -n "$at" ] || fail "no Да in the question"
xdotool mousemove $at click 1
sleep 2
rekv | holds '^REKV ORG=Lutik;$' || fail "the file's value is not read back: $(rekv)"
tree | grep -A8 -F "|$window|" | holds . || fail "the window is gone"

# 4. F7: a new requisite typed in a new row at the end, Tab from cell to cell
# (reading minimised the window again: it is restored first).
at=$(tree | grep -F "|$window|" | head -1 | awk -F'|' '{ print $NF }')
[ -n "$at" ] || fail "no requisites window after the reading"
xdotool mousemove $at click --repeat 2 --delay 100 1; sleep 1
xdotool key F7
await_row || fail "F7 opens no new row: $(tree)"
sleep 0.5
xdotool type --delay 50 INN; xdotool key Tab; sleep 0.3
xdotool type --delay 50 7701; xdotool key Tab; sleep 0.3
xdotool type --delay 50 tax; sleep 0.3
shot new-row
store_row || fail "Ctrl+Enter did not store the new row"
sleep 1
rekv | holds '^REKV INN=7701;tax$' || fail "the new requisite is not stored: $(rekv)"
rekv | holds '^REKV ORG=Lutik;$' || fail "the first requisite changed: $(rekv)"
# The click that brings the window forward settles before Alt+F4.
to_front "$main"; sleep 2
close_program "$pid" "$main"
pid=""
echo "requisites: a value typed in the row and stored, the file written and read back after the question, a requisite added in a new row"
