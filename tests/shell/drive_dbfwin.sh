#!/usr/bin/env bash
# A program run by the language runner (trwlang --windows) opens the database
# editor over a dBASE file it wrote (a ТИП_БД object), with handlers from a
# library beside it. A user works in it with real keys: F4 opens the record
# dialog (the open handler sees the record), a name typed in the field grid
# is stored through the change handler, which marks it; F7 adds a record the
# add handler refuses first and lets through after; Delete asks with the row
# number. The program then lists the file; the script checks what it printed.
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

# The handlers: a changed record gets "*" on its name; a new one is refused
# while its price is 0; the name of a record opened is written to a file.
iconv -f UTF-8 -t CP866 > H.TRL <<'EOF'
ФУНКЦИЯ ТИП_ЛОГИКА: ПриИзм(ПЕРЕМ ТИП_СТРОКА: S)
  УСТ_РЕД_ПОЛЕ("NAME", РЕД_ПОЛЕ("NAME") + "*")
  ПриИзм = ДА
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ ТИП_ЛОГИКА: ПриДоб(ПЕРЕМ ТИП_СТРОКА: S)
  ПриДоб = РЕД_ПОЛЕ("PRICE") > 0
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ ТИП_ЛОГИКА: ПриОткр(ПЕРЕМ ТИП_СТРОКА: S)
  СОЗДАТЬ(Ф, ТИП_ФАЙЛ)
  Ф.НОВАЯ("open.txt", "WIN")
  Ф.ЗАПИСАТЬ(РЕД_ПОЛЕ("NAME"))
  Ф.ЗАКРЫТЬ
  ПриОткр = ДА
КОНЕЦ_ФУНКЦИИ
EOF

iconv -f UTF-8 -t CP1251 > prog.trl <<'EOF'
ИСПОЛЬЗОВАТЬ("H")
Т = БД_СОЗДАТЬ("GOODS")
Т.ЗАП_ПОЛЕ("NAME", "Tea", 20)
Т.ЗАП_ПОЛЕ("PRICE", 12.5, 10, 2)
Т.ЗАПИСАТЬ
Т.ЗАП_ПОЛЕ("NAME", "Coffee")
Т.ЗАП_ПОЛЕ("PRICE", 30)
Т.ЗАПИСАТЬ
Т.ЗАП_ПОЛЕ("NAME", "Milk")
Т.ЗАП_ПОЛЕ("PRICE", 7.25)
Т.ЗАПИСАТЬ
Р = БД_РЕДАКТОР(Т, 1, ДА, ДА, ДА, НЕТ, [И:("H", "ПриИзм"), Д:("H", "ПриДоб"), П:("H", "ПриОткр")])
И = ""
ЦИКЛ ДЛЯ (К = 1, Т.ВСЕГО)
  Т.ПЕРЕЙТИ(К)
  Т.СЧИТАТЬ
  И = И + Т.ПОЛЕ("NAME") + ";"
КОНЕЦ_ЦИКЛА
EOF

wine "$bin/trwlang.exe" --windows prog.trl > "$out" 2>&1 &
pid=$!
w=$(await "$editor") || fail "the program opens no editor"
to_front "$w"
sleep 1
shot dbfwin-list

# F4 on the first record: the open handler sees it; its name typed anew.
xdotool key F4
await "$record" >/dev/null || fail "F4 opens no record dialog"
sleep 0.8
[ "$(tr -d '\r' < open.txt 2>/dev/null)" = "Tea" ] || fail "the open handler did not see Tea: $(cat open.txt 2>/dev/null)"
xdotool key Return; sleep 0.5
xdotool key ctrl+a; sleep 0.2
xdotool type --delay 60 'Green tea'; sleep 0.3
xdotool key Return; sleep 0.5
shot dbfwin-record
click "$record" "$ok_button" || fail "no OK in the record dialog: $(dialog_tree "$record")"
gone "$record" || fail "OK does not close the record dialog"
sleep 0.5

# F7: a new record without a price is refused (the dialog stays), with a price it is stored.
xdotool key F7
await "$newrecord" >/dev/null || fail "F7 opens no new record dialog"
sleep 0.8
xdotool key Return; sleep 0.5
xdotool type --delay 60 'Sugar'; sleep 0.3
xdotool key Return; sleep 0.5
click "$newrecord" "$ok_button" || fail "no OK in the new record dialog"
sleep 1
tree | holds -F "|$newrecord|" || fail "the add handler's refusal closed the dialog"
xdotool key Return; sleep 0.5
xdotool type --delay 60 '5'; sleep 0.3
xdotool key Return; sleep 0.5
shot dbfwin-new-record
click "$newrecord" "$ok_button" || fail "no OK in the new record dialog"
gone "$newrecord" || fail "OK does not close the new record dialog once the price is there"
sleep 0.5

# Delete on Coffee (the second row) asks with the row number; Yes deletes it.
xdotool key ctrl+Home; sleep 0.3
xdotool key Down; sleep 0.3
xdotool key Delete
await 'Подтвердите' >/dev/null || fail "Delete asks nothing"
sleep 0.5
tree | holds -F 'Удалить запись номер 2 ?' || fail "the question does not name row 2"
xdotool key Return
gone 'Подтвердите' || fail "the question stays"
sleep 0.8
shot dbfwin-after-delete

click "$editor" "$ok_button" || fail "no OK in the editor: $(dialog_tree "$editor")"
gone "$editor" || fail "OK does not close the editor"
for i in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "the program does not end"
pid=""
tr -d '\r' < "$out" > "$out.txt"
grep -q -x -F 'И = Green tea*;Milk;Sugar;' "$out.txt" || fail "the file is not what was typed: $(grep '^И' "$out.txt")"
echo "PASS"
