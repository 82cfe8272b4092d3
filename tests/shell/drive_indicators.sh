#!/usr/bin/env bash
# Drives indicators as a user meets them: items of the user menu run library
# functions that make a toolbar indicator (with its own font, colour and
# centred text, and one without a font in the status line's), two status
# panes ("ABC" of width 0 and a wider one), change only a colour, give a text
# too long for its window, start the refresh by the Indicator hook, refuse a
# parameter the kind does not take, and remove them all. A failing Indicator
# handler is reported once and its refresh stops. With TRW_SHOT_DIR set,
# screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
cp866() { iconv -f UTF-8 -t CP866; }
cp1251() { iconv -f UTF-8 -t CP1251; }
indicator_texts() { tree | grep -E '^ +trToolBarIndicator\|' | cut -d'|' -f2; }
# Операции (the first menu) → the first of the six user items, its last ones.
user_item_first() {
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  xdotool key End; sleep 0.3
  for k in Up Up Up Up Up; do xdotool key $k; sleep 0.2; done
  sleep 0.3; shot indicators-menu
  xdotool key Return
}

first_start
close_main

mkdir -p PROJECT
cp866 >PROJECT/IND.TRL <<'EOF'
ФУНКЦИЯ Показать(ТИП_СТРОКА: К, Имя, П1, П2, П3)
  СОЗДАТЬ(Л, ТИП_СПИСОК)
  ЕСЛИ П1 <> "" ТО
    Л.ДОБАВИТЬ(П1)
  КОНЕЦ_ЕСЛИ
  ЕСЛИ П2 <> "" ТО
    Л.ДОБАВИТЬ(П2)
  КОНЕЦ_ЕСЛИ
  ЕСЛИ П3 <> "" ТО
    Л.ДОБАВИТЬ(П3)
  КОНЕЦ_ЕСЛИ
  КОМАНДА_ИНДИКАТОРА(К, Имя, Л)
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ Создать(ТИП_ЧИСЛО: N)
  СОЗДАТЬ(Л, ТИП_СПИСОК)
  Л.ДОБАВИТЬ("kind=TOOLBAR")
  Л.ДОБАВИТЬ("text=Склад: 0")
  Л.ДОБАВИТЬ("color=0,0,255")
  Л.ДОБАВИТЬ("alignment=CENTER")
  Л.ДОБАВИТЬ("font=Times New Roman,12,BI")
  КОМАНДА_ИНДИКАТОРА("CREATE", "Т", Л)
  Показать("CREATE", "Б", "kind=TOOLBAR", "text=Без шрифта", "")
  Показать("CREATE", "С", "kind=STATUSBAR1", "width=0", "text=ABC")
  Показать("CREATE", "Д", "kind=statusbar2", "width=16", "text=Второй")
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ Цвет(ТИП_ЧИСЛО: N)
  Показать("UPDATE", "Т", "color=200,0,0", "", "")
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ Длинный(ТИП_ЧИСЛО: N)
  Показать("update", "Б", "text=Очень длинный текст индикатора, который не помещается в своем окне на панели", "", "")
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ Обновлять(ТИП_ЧИСЛО: N)
  Показать("UPDATE", "Т", "period=100", "", "")
  Показать("UPDATE", "С", "period=300", "", "")
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ Лишний(ТИП_ЧИСЛО: N)
  Показать("CREATE", "Х", "kind=TOOLBAR", "width=5", "")
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ Убрать(ТИП_ЧИСЛО: N)
  Показать("DESTROY", "Т", "", "", "")
  Показать("DESTROY", "Б", "", "", "")
  Показать("DESTROY", "С", "", "", "")
  Показать("DESTROY", "Д", "", "", "")
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ Обновить(ТИП_СТРОКА: Имя)
  Показать("UPDATE", Имя, "text=Обновлено " + Имя, "", "")
КОНЕЦ_ФУНКЦИИ
ФУНКЦИЯ Сломан(ТИП_СТРОКА: Имя)
  СОЗДАТЬ(Ф, ТИП_ФАЙЛ)
  Ф.ДОБАВИТЬ("RUNS_FILE", "WIN")
  Ф.ЗАПИСАТЬ(Имя)
  Ф.ЗАКРЫТЬ
  X = 1 / (ДЛИНА(Имя) - ДЛИНА(Имя))
КОНЕЦ_ФУНКЦИИ
EOF
cp866 >TRUSRMNU.INI <<'EOF'
["Индикаторы",Ф,"[""IND""].Создать(1)"]
["Цвет|Ctrl+F5",Ф,"[""IND""].Цвет(1)"]
["Длинный|Ctrl+F6",Ф,"[""IND""].Длинный(1)"]
["Обновлять|Ctrl+F7",Ф,"[""IND""].Обновлять(1)"]
["Лишний|Ctrl+F8",Ф,"[""IND""].Лишний(1)"]
["Убрать|Ctrl+F9",Ф,"[""IND""].Убрать(1)"]
EOF
runs=$(winepath -w "$work/RUNS.TXT" 2>/dev/null)
sed -i "s|RUNS_FILE|$(echo "$runs" | sed 's/\\/\\\\/g')|" PROJECT/IND.TRL
: >RUNS.TXT
ini=$(ls | grep -i '^tr\.ini$' | head -1); ini=${ini:-TR.INI}
printf '\r\n[AppFunctions]\r\nIndicator=["IND"].%s\r\n' "$(echo -n 'Обновить' | cp1251)" >>"$ini"

log_in
main=$(await "$title")
user_item_first
await_tree '^ +trToolBarIndicator\|Склад: 0\|' || fail "the user item made no toolbar indicator: $(tree)"
sleep 1; shot indicators-made
[ "$(indicator_texts | wc -l)" = 2 ] || fail "not two toolbar indicators: $(indicator_texts)"
indicator_texts | holds -x 'Без шрифта' || fail "no indicator without a font: $(indicator_texts)"

xdotool key ctrl+F5
sleep 1; shot indicators-colour
indicator_texts | holds -x 'Склад: 0' || fail "a colour change lost the text: $(indicator_texts)"

xdotool key ctrl+F6
sleep 1; shot indicators-long
indicator_texts | holds '^Очень длинный' || fail "the long text did not come: $(indicator_texts)"

# A parameter outside the kind's mask is refused (the language's error list
# says which); nothing is made and nothing changes.
xdotool key ctrl+F8
await_tree 'Ошибки - \["IND"\]\.Лишний' || fail "width on a toolbar indicator was not refused: $(tree)"
sleep 1; shot indicators-refused
main_alone || fail "the refusal left a box: $(windows)"
indicator_texts | holds -x 'Х' && fail "the refused indicator was made"
[ "$(indicator_texts | wc -l)" = 2 ] || fail "the refusal changed the indicators: $(indicator_texts)"

# The refresh: the Indicator hook runs with the name of the first toolbar indicator.
to_front "$main"
xdotool key ctrl+F7
for i in $(seq 1 30); do indicator_texts | holds -x 'Обновлено Т' && break; sleep 0.3; done
shot indicators-refreshed
indicator_texts | holds -x 'Обновлено Т' || fail "the Indicator hook did not refresh the indicator: $(indicator_texts)"
main_alone || fail "the refresh left a window: $(windows)"

xdotool key ctrl+F9
for i in $(seq 1 20); do [ -z "$(indicator_texts)" ] && break; sleep 0.3; done
[ -z "$(indicator_texts)" ] || fail "the indicators stay after their removal: $(indicator_texts)"
sleep 1; shot indicators-removed
close_main

# A failing handler is reported once and its indicator's refresh stops.
sed -i 's/^Indicator=.*/Indicator=["IND"].'"$(echo -n 'Сломан' | cp1251)"'\r/' "$ini"
log_in
main=$(await "$title")
user_item_first
await_tree '^ +trToolBarIndicator\|Склад: 0\|' || fail "no toolbar indicator for the failing handler: $(tree)"
to_front "$main"
xdotool key ctrl+F7
await_tree 'Ошибки - \["IND"\]\.Сломан' || fail "the failing handler is not reported: $(tree)"
sleep 1; shot indicators-handler-failed
# Periods of 100 and 300 ms for 5 s more: each indicator's handler ran once.
sleep 5
echo "the failing handler ran for: $(tr -d '\r' <RUNS.TXT | tr '\n' ' ')"
[ "$(grep -c . RUNS.TXT)" -ge 1 ] && [ "$(grep -c . RUNS.TXT)" -le 2 ] || fail "the failing handler ran $(grep -c . RUNS.TXT) times"
[ "$(sort RUNS.TXT | uniq -d | wc -l)" = 0 ] || fail "an indicator's failing handler ran twice"
main_alone || fail "the failing handler left a box: $(windows)"
shot indicators-after-failure
close_main
echo "PASS"
