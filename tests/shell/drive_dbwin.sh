#!/usr/bin/env bash
# A program run by the language runner (trwlang --windows) opens the database
# editor over a table it made, and a user works in it with real keys: F4
# opens the record dialog, a name typed in its field grid is stored, F7 adds
# a record, Delete asks with the row number and deletes, and OK on a row is
# the choice the program gets back. The program then lists the table; the
# script checks what it printed.
# A second program gives the editor its handlers, library functions of a
# library in the DOS code page beside it; the same keys call them: opening a
# record (П) and storing it changed (И), opening a new one (Н) and storing it
# (Д), deleting without the question (У) and Enter on a row (В); a third
# program's handlers work instead of the record dialog (М, А). Each handler
# leaves its mark in the record.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
editor='Редактирование базы данных'
record='Выбор поля'
newrecord='Новая запись: Выбор поля'
ok_button='^ +Button\|(OK|ОК|OК)\|'
out="$work/out.txt"

fail() { fail_closing "$@"; }

# The program starts and its editor comes to the front.
run_program() {
  wine "$bin/trwlang.exe" --windows "$1" > "$out" 2>&1 &
  pid=$!
  local w
  w=$(await "$editor") || fail "the program opens no editor"
  to_front "$w"
  sleep 1
}
# F4: the record dialog of the current record; its name typed anew in the field grid; OK.
rename_record() {
  xdotool key F4
  await "$record" >/dev/null || fail "F4 opens no record dialog"
  sleep 0.8
  xdotool key Return; sleep 0.5
  xdotool key ctrl+a; sleep 0.2
  xdotool type --delay 60 "$1"; sleep 0.3
  xdotool key Return; sleep 0.5
  shot "$2"
  click "$record" "$ok_button" || fail "no OK in the record dialog: $(dialog_tree "$record")"
  gone "$record" || fail "OK does not close the record dialog"
  sleep 0.5
}
# F7: a new record, its name and, when given, its price typed; OK.
add_record() {
  xdotool key F7
  await "$newrecord" >/dev/null || fail "F7 opens no new record dialog"
  sleep 0.8
  xdotool key Return; sleep 0.5
  xdotool type --delay 60 "$2"; sleep 0.3
  xdotool key Return; sleep 0.5
  if [ -n "${3:-}" ]; then
    xdotool key Return; sleep 0.5
    xdotool type --delay 60 "$3"; sleep 0.3
    xdotool key Return; sleep 0.5
  fi
  shot "$1"
  click "$newrecord" "$ok_button" || fail "no OK in the new record dialog"
  gone "$newrecord" || fail "OK does not close the new record dialog"
  sleep 0.5
}
# OK in the editor; the program ends and what it printed is in $out.txt.
close_editor() {
  click "$editor" "$ok_button" || fail "no OK in the editor: $(dialog_tree "$editor")"
  gone "$editor" || fail "OK does not close the editor"
  local i
  for i in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$pid" 2>/dev/null && fail "the program does not end"
  pid=""
  tr -d '\r' < "$out" > "$out.txt"
}

# A program over a table of three goods (the name of its table file): its
# first lines, up to the editor's call.
goods() {
  iconv -f UTF-8 -t CP1251 <<EOF
Т = SQL_СОЗДАТЬ("$1", ["NAME":ТИП_СТРОКА:20, "PRICE":ТИП_ЧИСЛО:10;2])
Т.ЗАП_ПОЛЕ("NAME", "Tea")
Т.ЗАП_ПОЛЕ("PRICE", 12.5)
Т.ДОБАВИТЬ
Т.ЗАП_ПОЛЕ("NAME", "Coffee")
Т.ЗАП_ПОЛЕ("PRICE", 30)
Т.ДОБАВИТЬ
Т.ЗАП_ПОЛЕ("NAME", "Milk")
Т.ЗАП_ПОЛЕ("PRICE", 7.25)
Т.ДОБАВИТЬ
EOF
}

# The program's last lines: the names of the table's records, in И.
names() {
  iconv -f UTF-8 -t CP1251 <<'EOF'
И = ""
Т.В_НАЧАЛО
ЦИКЛ ПОКА (Т.СЛЕДУЮЩАЯ)
  И = И + Т.ПОЛЕ("NAME") + ";"
КОНЕЦ_ЦИКЛА
EOF
}

{ goods GOODS; iconv -f UTF-8 -t CP1251; names; } > prog.trl <<'EOF'
Р = БД_РЕДАКТОР(Т, 1, ДА, ДА, ДА, НЕТ)
EOF

run_program prog.trl
shot dbwin-list
rename_record 'Green tea' dbwin-record
add_record dbwin-new-record 'Sugar' '5'

# Delete on Coffee (the second row) asks with the row number; Yes deletes it.
xdotool key ctrl+Prior; sleep 0.3
xdotool key Down; sleep 0.3
xdotool key Delete
await 'Подтвердите' >/dev/null || fail "Delete asks nothing"
sleep 0.5
tree | holds -F 'Удалить запись номер 2 ?' || fail "the question does not name row 2"
shot dbwin-delete-question
xdotool key Return
gone 'Подтвердите' || fail "the question stays"
sleep 0.8
shot dbwin-after-delete

# OK on the second row (Milk now) is the choice.
close_editor
grep -q -x -F 'Р = 2' "$out.txt" || fail "the program did not get row 2 back"
grep -q -x -F 'И = Green tea;Milk;Sugar;' "$out.txt" || fail "the table is not what was typed"

# The program with handlers.
iconv -f UTF-8 -t CP866 > H.TRL <<'EOF'
ФУНКЦИЯ ТИП_ЛОГИКА: ПриОткрытии(ПЕРЕМ ТИП_СТРОКА: S)
  УСТ_РЕД_ПОЛЕ("PRICE", РЕД_ПОЛЕ("PRICE") + 1)
  ПриОткрытии = ДА
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ ТИП_ЛОГИКА: ПриИзменении(ПЕРЕМ ТИП_СТРОКА: S)
  УСТ_РЕД_ПОЛЕ("NAME", РЕД_ПОЛЕ("NAME") + "!")
  ПриИзменении = ДА
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ ТИП_ЛОГИКА: ПриНовой(ПЕРЕМ ТИП_СТРОКА: S)
  УСТ_РЕД_ПОЛЕ("PRICE", 1)
  ПриНовой = ДА
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ ТИП_ЛОГИКА: ПриЗаписи(ПЕРЕМ ТИП_СТРОКА: S)
  УСТ_РЕД_ПОЛЕ("NAME", "+" + РЕД_ПОЛЕ("NAME"))
  ПриЗаписи = ДА
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ ТИП_ЛОГИКА: ПриУдалении(ПЕРЕМ ТИП_СТРОКА: S)
  ПриУдалении = РЕД_ПОЛЕ("NAME") = "Coffee"
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ ТИП_ЛОГИКА: ПриВыборе(ПЕРЕМ ТИП_СТРОКА: S)
  УСТ_РЕД_ПОЛЕ("PRICE", 99)
  ПриВыборе = ДА
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ ТИП_ЛОГИКА: ВместоПравки(ПЕРЕМ ТИП_СТРОКА: S)
  УСТ_РЕД_ПОЛЕ("NAME", РЕД_ПОЛЕ("NAME") + "*")
  ВместоПравки = ДА
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ ТИП_ЛОГИКА: ВместоДобавления(ПЕРЕМ ТИП_СТРОКА: S)
  УСТ_РЕД_ПОЛЕ("NAME", "Salt")
  УСТ_РЕД_ПОЛЕ("PRICE", 2)
  ВместоДобавления = ДА
КОНЕЦ_ФУНКЦИИ
EOF

{ goods STOCK; iconv -f UTF-8 -t CP1251; } > handlers.trl <<'EOF'
ИСПОЛЬЗОВАТЬ("H")
Р = БД_РЕДАКТОР(Т, 1, ДА, ДА, ДА, ДА, [П:("H", "ПриОткрытии"), И:("H", "ПриИзменении"), Н:("H", "ПриНовой"), Д:("H", "ПриЗаписи"), У:("H", "ПриУдалении"), В:("H", "ПриВыборе")])
И = ""
Ц = 0
Т.В_НАЧАЛО
ЦИКЛ ПОКА (Т.СЛЕДУЮЩАЯ)
  И = И + Т.ПОЛЕ("NAME") + ";"
  Ц = Ц + Т.ПОЛЕ("PRICE") * 100
КОНЕЦ_ЦИКЛА
EOF

run_program handlers.trl
# F4 on Tea: П raises the price shown; OK: И marks the name typed.
rename_record 'Green tea' dbwin-handlers-record
# F7: Н gives the new record its price; only the name typed; OK: Д marks it.
add_record dbwin-handlers-new-record 'Sugar'

# Delete on Tea: У answers instead of the question and refuses; on Coffee it agrees.
xdotool key ctrl+Prior; sleep 0.3
xdotool key Delete; sleep 1
windows | holds -F 'Подтвердите' && fail "the question is asked although У answers"
xdotool key Down; sleep 0.3
xdotool key Delete; sleep 1
windows | holds -F 'Подтвердите' && fail "the question is asked although У answers"
sleep 0.5
shot dbwin-handlers-after-delete

# Enter on Milk (the second row now) runs В instead of choosing.
xdotool key ctrl+Prior; sleep 0.3
xdotool key Down; sleep 0.3
xdotool key Return; sleep 1
windows | holds -F "$editor" || fail "Enter closed the editor instead of running В"
shot dbwin-handlers-after-enter

close_editor
grep -q -x -F 'Р = 2' "$out.txt" || fail "the program did not get row 2 back"
grep -q -x -F 'И = Green tea!;Milk;+Sugar;' "$out.txt" || fail "the handlers did not mark the names"
grep -q -x -F 'Ц = 11350' "$out.txt" || fail "the handlers did not set the prices"

# A program whose handlers work instead of the record dialog: F4 runs М, F7 runs А.
{ goods SHOP; iconv -f UTF-8 -t CP1251; names; } > instead.trl <<'EOF'
ИСПОЛЬЗОВАТЬ("H")
Р = БД_РЕДАКТОР(Т, 1, [А:("H", "ВместоДобавления"), М:("H", "ВместоПравки")])
EOF
run_program instead.trl
xdotool key ctrl+Prior; sleep 0.3
xdotool key F4; sleep 1
windows | holds -F "$record" && fail "F4 opens the record dialog although М works instead"
xdotool key F7; sleep 1
windows | holds -F "$newrecord" && fail "F7 opens the record dialog although А works instead"
shot dbwin-handlers-instead
close_editor
grep -q -x -F 'И = Tea*;Coffee;Milk;Salt;' "$out.txt" || fail "the handlers working instead of the dialog stored no records"
echo "PASS"
