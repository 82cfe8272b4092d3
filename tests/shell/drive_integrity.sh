#!/usr/bin/env bash
# Drives the integrity check of the program as a user, with real keys and
# clicks on the X display (xdotool), in a fresh folder: the first start makes
# the default database; with the program closed the database is damaged as
# interrupted network work leaves it (opendb --sql): two account codes with a
# bad character, one with its sub-account, an account without its parent,
# four entries on missing accounts, an entry on a group account, an entry
# without its operation. Файлы → База данных → Проверить
# opens the check; "Проверить" runs it. The first run repairs rows chosen by
# keys with "Исправить": both bad codes (where "Выбрать другой счет" cannot be
# chosen for two rows), the account without parents, and the entry on 98 found
# with "&Найти"; Cancel then leaves three entries, which the check reports.
# The second run repairs the rest ("Исправить все", and the one group with
# "Исправить", its entries shown in its question). The report files name
# every fault, the tables were copied first, the stored data is repaired, and a
# third check finds nothing.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
check='Проверка сетевой базы'
tree() { wine "$bin/wintree.exe" 2>/dev/null | tr -d '\r'; }
dialog_tree() { tree | awk -v t="$1" '/^[^ ]/ { on = index($0, "|" t) > 0 } on'; }
click() {
  local at
  at=$(dialog_tree "$1" | grep -E -m1 -- "$2" | awk -F'|' '{ print $NF }')
  [ -n "$at" ] || return 1
  xdotool mousemove $at click 1
}
# The text of the first top-level window whose tree holds the text (a box's message).
holder() {
  local i t
  for i in $(seq 1 150); do
    t=$(tree | awk -v s="$1" '/^[^ ]/ { top = $0 } index($0, s) > 0 { print top; exit }' | awk -F'|' '{ print $2 }')
    [ -n "$t" ] && { echo "$t"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
# Waits for a dialog of the title that holds a button of the caption and clicks it.
press() {
  local i
  for i in $(seq 1 150); do
    dialog_tree "$1" | holds -E -- "^ +Button\|$2\|" && { sleep 0.3; click "$1" "^ +Button\|$2\|"; return $?; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
opendb() { wine "$bin/opendb.exe" 'DATA\TR' --password "$password" "$@" 2>/dev/null | tr -d '\r'; }
report() { iconv -f CP1251 -t UTF-8 "DATA/TR/$1" | tr -d '\r'; }
# Файлы → База данных → Проверить from the keyboard.
menu_check() {
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  for k in Right Right Right Right Right; do xdotool key $k; sleep 0.2; done
  sleep 0.3; xdotool key Right; sleep 0.5
  for k in Down Down Down Down Down Down Down; do xdotool key $k; sleep 0.2; done
  shot check-item
  xdotool key Return
}
# Runs the check from the menu; repairs are answered by the caller's function.
run_check() {
  menu_check
  await "$check" >/dev/null || fail "Проверить shows no check dialog"
  press "$check" 'Проверить' || fail "no Проверить button"
}
finish_check() {
  local box
  box=$(holder "$1") || fail "no summary '$1'"
  shot summary
  press "$box" '(OK|ОК)' || fail "no OK in the summary box"
  press "$check" 'Отмена' || fail "no Отмена in the check dialog"
  sleep 1
  main_alone || fail "a window stays after the check"
}
# The answer of the summary box of a run; the check's dialog stays.
summary_ok() {
  local box
  box=$(holder "$1") || fail "no summary '$1'"
  shot "summary-${2:-run}"
  press "$box" '(OK|ОК)' || fail "no OK in the summary box"
}
# The check's state of one check (its row of the dialog) holds the text.
state_is() {
  local i
  for i in $(seq 1 50); do
    dialog_tree "$check" | holds -F -- "|$1|" && return 0
    sleep 0.2
  done
  return 1
}
# A repair dialog holds its table (the grid window of the program).
has_grid() { dialog_tree "$1" | holds -E '^ +TrTabl01\|'; }
# A repair dialog: "Исправить все", then the first offer of the question that follows.
repair_all() {
  await "$1" >/dev/null || fail "no repair dialog '$1'"
  has_grid "$1" || fail "no table in '$1'"
  shot "repair-$2"
  press "$1" 'Исправить все' || fail "no Исправить все in '$1'"
  await "$2" >/dev/null || fail "no question '$2'"
  sleep 0.5
  [ -n "${3:-}" ] && { click "$2" "$3" || fail "no choice '$3'"; sleep 0.3; }
  press "$2" '(OK|ОК)' || fail "no OK in '$2'"
  gone_title "$1" || fail "the repair dialog '$1' stays after its list was repaired"
}
gone_title() {
  local i
  for i in $(seq 1 100); do
    windows | holds -F -- "$1" || return 0
    sleep 0.2
  done
  return 1
}

# 1. The first start makes the default database; the Administrator sets a password.
first_start
close_main

# 2. The damage, made with the program closed.
out=$(opendb --add-scet 60 --add-scet 51 --add-scet 90 --add-scet 90/1 --add-scet 10Q1 --add-scet 10Q1/5 --add-scet 20Q2 \
  --add-scet 45/1/2 --add-scet 99 --add-scet 98 \
  --add-today-op 60:51:1000 --add-today-op 10Q1/5:51:200 --add-today-op 99:51:300 --add-today-op 99:51:301 \
  --add-today-op 98:51:310 --add-today-op 99:51:302 --add-today-op 90/1:51:400 --add-today-op 51:60:500)
orphan=$(echo "$out" | grep '^STORED OP' | tail -1 | awk '{ print $3 }')
[ -n "$orphan" ] || fail "the operations were not stored: $out"
out=$(opendb --sql "UPDATE PLSCET SET MCOD='10*1' WHERE MCOD='10Q1'" \
  --sql "UPDATE PLSCET SET MCOD='10*1/5' WHERE MCOD='10Q1/5'" --sql "UPDATE PLSCET SET MCOD='20*2' WHERE MCOD='20Q2'" \
  --sql "UPDATE PROVOD SET DEBIT='10*1/5' WHERE DEBIT='10Q1/5'" \
  --sql "DELETE FROM PLSCET WHERE MCOD='99'" --sql "DELETE FROM PLSCET WHERE MCOD='98'" \
  --sql "UPDATE PROVOD SET DEBIT='90' WHERE DEBIT='90/1'" \
  --sql "DELETE FROM HOZOP WHERE OPER_NUMB=$orphan")
echo "$out" | holds 'NOT DONE' && fail "the damage was not made: $out"

# 3. The check through the menu. Two bad codes chosen by Shift+Down and
# repaired with "Исправить": for two rows "Выбрать другой счет" is disabled.
log_in
run_check
bad='Ошибки в плане счетов - плохие символы'
await "$bad" >/dev/null || fail "no repair dialog '$bad'"
has_grid "$bad" || fail "no table in '$bad'"
sleep 0.5
shot repair-grid-bad
xdotool key shift+Down; sleep 0.3
press "$bad" 'Исправить' || fail "no Исправить in '$bad'"
await 'Редактирование счета' >/dev/null || fail "no question for the two codes"
sleep 0.5
dialog_tree 'Редактирование счета' | holds -E '^ +!Button\|Выбрать другой счет\|' ||
  fail "Выбрать другой счет can be chosen for two rows: $(dialog_tree 'Редактирование счета')"
press 'Редактирование счета' '(OK|ОК)' || fail "no OK for the two codes"
gone_title "$bad" || fail "the dialog stays after both codes were repaired"
state_is 'исправлено' || fail "the check does not report the codes repaired"
# The account without parents: Enter repairs the current row.
parents='Ошибки в плане счетов - нет счетов верхнего уровня'
await "$parents" >/dev/null || fail "no repair dialog '$parents'"
has_grid "$parents" || fail "no table in '$parents'"
sleep 0.5
xdotool key Return
await 'Редактирование счета' >/dev/null || fail "Enter asks no question in '$parents'"
sleep 0.5
press 'Редактирование счета' '(OK|ОК)' || fail "no OK for the parents"
gone_title "$parents" || fail "the dialog stays after the parents were made"
# Four entries on missing accounts: "&Найти" finds 98, "Исправить" makes it,
# Cancel leaves the other three.
missing='Ошибки в проводках - несуществующие счета'
await "$missing" >/dev/null || fail "no repair dialog '$missing'"
has_grid "$missing" || fail "no table in '$missing'"
sleep 0.5
press "$missing" '&Найти' || fail "no &Найти in '$missing'"
finder=$(holder 'Образец') || fail "no find dialog of the table"
case "$finder" in *' - Дебет') ;; *) fail "the find dialog does not name its column: $finder" ;; esac
sleep 0.5
xdotool type 98; sleep 0.3
click "$finder" '^ +Button\|В&?н&?и&?з\|' || fail "no direction down in the find dialog"
sleep 0.3
click "$finder" '^ +Button\|&?Н&?а&?й&?т&?и' || fail "no Найти далее in the find dialog"
sleep 0.5
shot repair-find
xdotool key Escape; sleep 0.5
press "$missing" 'Исправить' || fail "no Исправить in '$missing'"
await 'Обрабатываются проводки' >/dev/null || fail "no question for the entry"
sleep 0.5
dialog_tree 'Обрабатываются проводки' | holds -E '^ +Static\|98\|' ||
  fail "the entry found is not on 98: $(dialog_tree 'Обрабатываются проводки')"
press 'Обрабатываются проводки' '(OK|ОК)' || fail "no OK for the entry"
sleep 1
shot repair-three-left
windows | holds -F -- "$missing" || fail "the dialog closed with three entries left"
press "$missing" 'Отмена' || fail "no Отмена in '$missing'"
gone_title "$missing" || fail "Отмена does not close '$missing'"
state_is 'осталось ошибок - 3' || fail "the check does not report three left: $(dialog_tree "$check")"
summary_ok 'Дальнейшая проверка невозможна. Осталось ошибок 3' first

# The second run repairs the rest; the group without its operation shows its entry.
press "$check" 'Проверить' || fail "no Проверить for the second run"
repair_all "$missing" 'Обрабатываются проводки'
repair_all 'Ошибки в проводках - счета не последнего уровня' 'Обрабатываются проводки' 'Удалить проводку'
groups='Ошибки в проводках - нарушена целостность'
await "$groups" >/dev/null || fail "no repair dialog '$groups'"
has_grid "$groups" || fail "no table in '$groups'"
sleep 0.5
press "$groups" 'Исправить' || fail "no Исправить in '$groups'"
question='Исправление проводок - к проводкам нет хоз.оп.'
await "$question" >/dev/null || fail "no question naming the group"
sleep 0.5
shot repair-group
has_grid "$question" || fail "the question shows no entries of the group: $(dialog_tree "$question")"
dialog_tree "$question" | holds -F 'Проводки' || fail "the entries are not labelled"
press "$question" '(OK|ОК)' || fail "no OK for the group"
gone_title "$groups" || fail "the dialog stays after the group was repaired"
finish_check 'Проверка базы закончена успешно.'
close_main

# 4. The report names every fault; the tables were copied before any repair.
[ -f DATA/TR/fix1.log ] || fail "no reports fix0.log, fix1.log: $(ls DATA/TR)"
log=$(report fix0.log; report fix1.log)
for line in '10*1' '45/1/2' '    Дебет: 99 Кредит: 51' '    Дебет: 90 Кредит: 51' '   Хоз. операция не существует' \
  ' -Недопустимые символы в счетах исправлены' ' - Ошибки в счетах исправлены' 'Проверка базы закончена успешно.'; do
  echo "$log" | holds -x -F -- "$line" || { echo "$log"; fail "the report lacks '$line'"; }
done
ls DATA/TR | holds -i '^HOZOP0\.' || fail "no copy of the operations table: $(ls DATA/TR)"
ls DATA/TR | holds -i '^PROVOD0\.' || fail "no copy of the entries table: $(ls DATA/TR)"
# The stored codes, one a line ("SCET code flags name" lines of the tool).
scets=$(opendb --list-scets | awk '$1 == "SCET" { print $2 }')
for code in 10Z1 10Z1/5 20Z2 45 45/1 98 99; do
  echo "$scets" | holds -x -F "$code" || fail "no account $code after the repairs: $scets"
done
echo "$scets" | holds -F '*' && fail "a bad character stays: $scets"
ops=$(opendb --list-ops)
echo "$ops" | holds -E '^  10Z1/5 51 200$' || fail "the entry did not follow its account: $ops"
echo "$ops" | holds -E '^  90 ' && fail "the entry on the group account stays: $ops"
echo "$ops" | holds -E '^  51 60 500$' && fail "the entry without operation stays: $ops"

# 5. A third check of the repaired database finds nothing.
log_in
run_check
finish_check 'Проверка базы закончена успешно.'
close_main
[ -f DATA/TR/fix2.log ] || fail "no third report fix2.log"
log=$(report fix2.log)
echo "$log" | holds -F 'Обнаружены' && { echo "$log"; fail "the third check found errors"; }
echo "PASS"
