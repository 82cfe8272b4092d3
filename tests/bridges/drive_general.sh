#!/usr/bin/env bash
# A program run by the language runner (trwlang --windows), driven with real
# keys: its ВЫБОР has an edit handler that asks the window for the next row
# ("next") and an insert handler that asks for another insert ("repeat",
# twice); then a Yes/No/Cancel box is answered with Tab and Enter, and a
# second one with Escape. In both engines. With TRW_SHOT_DIR set,
# screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../shell/drive_lib.sh"
drive_begin "$1"
window='Обход строк'
out="$work/out.txt"

fail() { fail_closing "$@"; }
front() { xdotool windowraise "$1" 2>/dev/null; sleep 0.2; xdotool windowfocus "$1" 2>/dev/null; sleep 0.5; }

iconv -f UTF-8 -t CP866 > ЛИБ.TRL <<'LIB'
ФУНКЦИЯ ТИП_ЛОГИКА: Правка(ПЕРЕМ ТИП_СТРОКА: S)
  S = S + " *"
  УСТ_АТРИБУТ("custom_dlg_action", "next")
  Правка = ДА
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ ТИП_ЛОГИКА: Вставка(ПЕРЕМ ТИП_СТРОКА: S)
  УСТ_АТРИБУТ("&вставки", АТРИБУТ("&вставки") + "x")
  К = ДЛИНА(АТРИБУТ("&вставки"))
  S = "новая " + СТР(К, 1)
  ЕСЛИ К < 3 ТО
    УСТ_АТРИБУТ("custom_dlg_action", "repeat")
  КОНЕЦ_ЕСЛИ
  Вставка = ДА
КОНЕЦ_ФУНКЦИИ
LIB
iconv -f UTF-8 -t CP1251 > prog.trl <<'PROG'
СОЗДАТЬ(Л, ТИП_СПИСОК)
Л.ДОБАВИТЬ("50 Касса")
Л.ДОБАВИТЬ("51 Расчетный счет")
Л.ДОБАВИТЬ("60 Поставщики")
Н = ВЫБОР(Л, "Обход строк", "Счет", 40, 1, ДА, ДА, НЕТ, НЕТ, [А: (ЛИБ, Вставка), М: (ЛИБ, Правка)])
В = Л.ВСЕГО
С1 = Л.СТРОКА(1)
С3 = Л.СТРОКА(3)
С4 = Л.СТРОКА(4)
С6 = Л.СТРОКА(6)
Р = ОКНО_СООБ("Сохранить изменения?", "Вопрос", "YES,NO,CANCEL", "QUESTION")
Р2 = ОКНО_СООБ("Закрыть без сохранения?", "Вопрос", "yes, no, cancel", "WARNING")
PROG

for engine in "" --interpret; do
  wine "$bin/trwlang.exe" --windows $engine prog.trl > "$out" 2>&1 &
  pid=$!
  w=$(await "$window") || fail "the program opens no list choice window ($engine)"
  front "$w"
  sleep 1
  # F4: the edit handler marks the row and asks for the next, to the last row.
  xdotool key F4; sleep 2
  shot "general-walked$engine"
  # F7: the insert handler adds a row and asks for another, three in all.
  xdotool key F7; sleep 2
  shot "general-added$engine"
  front "$w"
  xdotool key Return
  b=$(await 'Вопрос') || fail "no question box ($engine)"
  front "$b"
  shot "general-question$engine"
  xdotool key Tab; sleep 0.3; xdotool key Return
  sleep 1
  b=$(await 'Вопрос') || fail "no second question box ($engine)"
  front "$b"
  xdotool key Escape
  for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$pid" 2>/dev/null && fail "the program does not end ($engine)"
  pid=""
  tr -d '\r' < "$out" > "$out.txt"
  for want in 'В = 6' 'С1 = 50 Касса *' 'С3 = 60 Поставщики *' 'С4 = новая 1' 'С6 = новая 3' 'Р = NO' 'Р2 = CANCEL'; do
    grep -q -x -F "$want" "$out.txt" || { cat "$out.txt"; fail "not printed: $want ($engine)"; }
  done
done
echo "PASS"
