#!/usr/bin/env bash
# A program run by the language runner (trwlang --windows) opens the database
# editor over a table it made, and a user works in it with real keys: F4
# opens the record dialog, a name typed in its field grid is stored (the
# program's store handler marks it with "*"), F7 adds a record, Delete is
# refused by the program's delete handler on one row and deletes another,
# and OK on a row is the choice the program gets back. The program then
# lists the table; the script checks what it printed.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
editor='Товары'
record='Выбор поля'
newrecord='Новая запись: Выбор поля'
ok_button='^ +Button\|(OK|ОК|OК)\|'
out="$work/out.txt"

fail() { echo "FAIL: $*"; shot failure; tree | sed 's/^/  /'; echo "program said:"; cat "$out" 2>/dev/null; [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; exit 1; }

iconv -f UTF-8 -t CP1251 > prog.trl <<'EOF'
ФУНКЦИЯ ТИП_ЛОГИКА: ПриЗаписи(ПЕРЕМ ТИП_СТРОКА: П)
  УСТ_РЕД_ПОЛЕ("NAME", РЕД_ПОЛЕ("NAME") + "*")
  ПриЗаписи = ДА
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ ТИП_ЛОГИКА: ПриУдалении(ПЕРЕМ ТИП_СТРОКА: П)
  ПриУдалении = РЕД_ПОЛЕ("NAME") <> "Milk"
КОНЕЦ_ФУНКЦИИ
Т = SQL_СОЗДАТЬ("GOODS", ["NAME":ТИП_СТРОКА:20, "PRICE":ТИП_ЧИСЛО:10;2])
Т.ЗАП_ПОЛЕ("NAME", "Tea")
Т.ЗАП_ПОЛЕ("PRICE", 12.5)
Т.ДОБАВИТЬ
Т.ЗАП_ПОЛЕ("NAME", "Coffee")
Т.ЗАП_ПОЛЕ("PRICE", 30)
Т.ДОБАВИТЬ
Т.ЗАП_ПОЛЕ("NAME", "Milk")
Т.ЗАП_ПОЛЕ("PRICE", 7.25)
Т.ДОБАВИТЬ
Р = БД_РЕДАКТОР(Т, "Товары", 1, ДА, ДА, ДА, НЕТ, [Д:("", "ПриЗаписи"), И:("", "ПриЗаписи"), У:("", "ПриУдалении")])
И = ""
Т.В_НАЧАЛО
ЦИКЛ ПОКА (Т.СЛЕДУЮЩАЯ)
  И = И + Т.ПОЛЕ("NAME") + ";"
КОНЕЦ_ЦИКЛА
EOF

wine "$bin/trwlang.exe" --windows prog.trl > "$out" 2>&1 &
pid=$!
w=$(await "$editor") || fail "the program opens no editor"
to_front "$w"
sleep 1
shot dbwin-list

# F4: the record dialog of the first record; its name typed anew in the field grid.
xdotool key F4
await "$record" >/dev/null || fail "F4 opens no record dialog"
sleep 0.8
xdotool key Return; sleep 0.5
xdotool key ctrl+a; sleep 0.2
xdotool type --delay 60 'Green tea'; sleep 0.3
xdotool key Return; sleep 0.5
shot dbwin-record
click "$record" "$ok_button" || fail "no OK in the record dialog: $(dialog_tree "$record")"
gone "$record" || fail "OK does not close the record dialog"
sleep 0.5

# F7: a new record, its name and price typed.
xdotool key F7
await "$newrecord" >/dev/null || fail "F7 opens no new record dialog"
sleep 0.8
xdotool key Return; sleep 0.5
xdotool type --delay 60 'Sugar'; sleep 0.3
xdotool key Return; sleep 0.5
xdotool key Return; sleep 0.5
xdotool type --delay 60 '5'; sleep 0.3
xdotool key Return; sleep 0.5
shot dbwin-new-record
click "$newrecord" "$ok_button" || fail "no OK in the new record dialog"
gone "$newrecord" || fail "OK does not close the new record dialog"
sleep 0.5

# Delete on Milk (the third row) is refused by the program; on Coffee it deletes.
xdotool key ctrl+Home; sleep 0.3
xdotool key Down Down; sleep 0.3
xdotool key Delete; sleep 0.8
xdotool key Up; sleep 0.3
xdotool key Delete; sleep 0.8
shot dbwin-after-delete

# OK on the second row (Milk now) is the choice.
click "$editor" "$ok_button" || fail "no OK in the editor: $(dialog_tree "$editor")"
gone "$editor" || fail "OK does not close the editor"
for i in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "the program does not end"
pid=""
tr -d '\r' < "$out" > "$out.txt"
grep -q -F 'Р = 2' "$out.txt" || fail "the program did not get row 2 back"
grep -q -F 'И = "Green tea*;Milk;Sugar*;"' "$out.txt" || fail "the table is not what was typed"
echo "PASS"
