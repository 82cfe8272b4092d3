#!/usr/bin/env bash
# Drives the site's own menus and toolbar as a user, with real keys on the X
# display (xdotool), in a fresh folder. TRMENU.INI renames "Правка" (it cannot
# be hidden), hides "Отчеты" with its hotkeys and toolbar buttons, puts two
# custom menus first (the later one leftmost) and one after "Analys" (last).
# Custom items run lines of the blank language (their message shows), a
# submenu's item too; the favourite blank and the user item run from the
# menus, the user item also by its hotkey; the recent typical operations and
# blanks come from the settings file and run from the menu; TRTBAR.INI's
# buttons take 39951 and 39952 (a separator, a skipped type, the default
# picture) and run their line; the chart's user action sits in a submenu of
# its Edit menu and of its context menu, and runs by its hotkey, as the
# journal's does (an Alt hotkey too); in the journal КОМАНДА_БЛАНКА is false
# and "_DBCHECK_" opens the check; ОБНОВИТЬ_МЕНЮ reads the files again; an
# action's "_CLOSE_" ends the program once the action returns. With TRW_SHOT_DIR
# set, screenshots are left there (toolbar.png: the main window's toolbar).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
# The menu bar from the keyboard: F10, n menus to the right along the bar
# (negative: to the left), that menu opened, then the keys given.
bar() {
  local n=$1 k i
  shift
  xdotool key F10; sleep 0.3
  if [ "$n" -ge 0 ]; then k=Right; else k=Left; n=$((-n)); fi
  for ((i = 0; i < n; i++)); do xdotool key $k; sleep 0.2; done
  xdotool key Down; sleep 0.5
  for k in "$@"; do xdotool key "$k"; sleep 0.3; done
}

first_start
close_main
wine "$bin/opendb.exe" 'DATA\TR' --password "$password" --add-scet 50 --add-scet 60 \
  --add-op '10.05.2026 50 60 10000' >opendb.log 2>&1 || fail "the journal was not stored: $(cat opendb.log)"

cp1251 >TRMENU.INI <<'EOF'
[Edit]
Visible=OFF
Text=Правка2
[Reports]
Visible=OFF
Text=Отчеты2
[Custom0]
Text=Свое
File=C0.MNU
Pos=Begin
[Custom1]
Text=Мое
File=C1.MNU
Pos=begin
[Custom2]
Text=Поз
File=C2.MNU
Pos=Analys
[Custom3]
Text=
File=C0.MNU
EOF
cp866 >C0.MNU <<'EOF'
["Сообщить",Ф,"СООБЩЕНИЕ(""Свое меню"")"]
["Обновить",Ф,"ОБНОВИТЬ_МЕНЮ"]
EOF
cp866 >C1.MNU <<'EOF'
["Подменю",М,
 ["Пункт",Ф,"СООБЩЕНИЕ(""Из подменю"")"]]
EOF
cp866 >C2.MNU <<'EOF'
// the last menu
["Последний",Ф,"СООБЩЕНИЕ(""Последнее"")"]
EOF
cp866 >TRUSRMNU.INI <<'EOF'
["Отчет дня|Ctrl+F9",Ф,"СООБЩЕНИЕ(""Пользователь"")"]
EOF
cp866 >TRFAVOR.INI <<'EOF'
["Счет-фактура","schet"]
EOF
cp1251 >TRTBAR.INI <<'EOF'
[Button0]
Type=Ф
Command=СООБЩЕНИЕ("Кнопка")
ShortText=Кноп
Tooltip=Моя кнопка
BmpFile=missing.bmp
[Button1]
Type=Р
[Button2]
Type=X
Command=nothing
[Button3]
Type=ф
Command=СООБЩЕНИЕ("Вторая")
[Button4]
Type=М
EOF
cp1251 >>TR.INI <<'EOF'
[LastTipOpers]
TipOp0=Приход
TipOp1=Расход
[LastBlanks]
Blank0=Накладная
BlankPath0=NAKL.BLW
[HozOpExtActions]
MenuText1=Показать
Command1=СООБЩЕНИЕ("Операция журнала"); Номер =
Accel1=Ctrl+F11
MenuText2=Бланк
Command2=ЕСЛИ КОМАНДА_БЛАНКА("RECALC") ТО СООБЩЕНИЕ("Бланк") ИНАЧЕ СООБЩЕНИЕ("Не бланк") КОНЕЦ_ЕСЛИ; Номер =
Accel2=Shift+F12
MenuText3=Проверка
Command3=КОМАНДА_ГЛАВНОМУ_ОКНУ("_DBCHECK_"); Номер =
Accel3=Shift+F11
MenuText4=Выход
Command4=КОМАНДА_ГЛАВНОМУ_ОКНУ("_CLOSE_"); СООБЩЕНИЕ("Выход"); Номер =
Accel4=Alt+F12
[PlanScExtActions]
MenuText1=Код
SubMenu1=Мои
Command1=СООБЩЕНИЕ
Accel1=Ctrl+F12
EOF

log_in
main=$(await "$title")
to_front "$main"
sleep 1; shot menus-start

# The toolbar: the file's buttons 39951 and 39952 after the built-in ones;
# the hidden reports menu took its period button away.
buttons=$(tree | grep -E '^ +!?TBButton\|' | cut -d'|' -f2 | tr '\n' ' ')
echo "$buttons" | holds -E '(^| )39951 39952 $' || fail "the toolbar file's buttons are not 39951 and 39952 last: $buttons"
echo "$buttons" | holds -E '(^| )12101 ' || fail "the journal has no button: $buttons"
echo "$buttons" | holds -E '(^| )12490 ' && fail "the hidden reports menu left its period button: $buttons"
if [ -n "${TRW_SHOT_DIR:-}" ] && command -v import >/dev/null; then
  geometry=$(xdotool getwindowgeometry "$main" | awk '/Position/ { split($2, p, ","); x = p[1]; y = p[2] } /Geometry/ { split($2, s, "x"); w = s[1] } END { print w "x70+" x "+" y }')
  import -window root -crop "$geometry" "$TRW_SHOT_DIR/toolbar.png"
fi
at=$(tree | grep -E -m1 '^ +TBButton\|39951\|' | awk -F'|' '{ print $NF }')
xdotool mousemove $at click 1
box 'Кнопка' "the toolbar file's button ran nothing" button

# The custom menus: Мое first (its submenu), Свое second, Поз last.
bar 0 Right Return
box 'Из подменю' "Мое → Подменю → Пункт ran nothing" custom-submenu
bar 1 Return
box 'Свое меню' "Свое → Сообщить ran nothing" custom-item
bar 9 Return
box 'Последнее' "the last menu is not Поз" custom-last

# Hidden "Отчеты": its hotkey Ctrl+Д (L) opens no reporting period.
xdotool key ctrl+l; sleep 2
windows | holds -F 'Отчетный период' && fail "the hidden reports menu's hotkey still works"

# The user item by its hotkey and from the operations menu (the third menu),
# above the two recent typical operations read from the settings file.
xdotool key ctrl+F9
box 'Пользователь' "Ctrl+F9 ran no user item" user-hotkey
bar 2 End Up Up Return
box 'Пользователь' "Операции → Отчет дня ran nothing" user-menu
bar 2 End
sleep 0.5; shot operations-menu
xdotool key Return
box 'Невозможно выполнить типовую операцию "Расход"' "the recent typical operation is not offered" recent-tipop

# The favourite by its number in the documents menu (the fifth); the recent blank last.
bar 4 1
box 'Не найден бланк "SCHET.BLW"' "the favourite blank was not asked for" favourite
bar 4 End Return
box 'Не найден бланк "NAKL.BLW"' "the recent blank is not offered" recent-blank

# The chart of accounts (Установка, the sixth menu, its first item): its user
# action in a submenu at the end of Правка2 (the fourth menu), in its context
# menu, and by its hotkey; each shows the current account's code.
bar 5 Return
await_tree '\|План Счетов\|' || fail "Установка → План счетов opens no chart: $(tree)"
sleep 1
bar 3 End Right
sleep 0.5; shot chart-edit-menu
xdotool key Return
box '50' "the chart's user action is not in a submenu of Правка2" chart-edit
at=$(tree | grep -E -m1 '\|План Счетов\|' | awk -F'|' '{ print $NF }')
# The chart clicked first: the box took the focus away from it.
xdotool mousemove $at click 1; sleep 0.5; xdotool click 3; sleep 0.8
xdotool key End Right; sleep 0.5; shot chart-context-menu
xdotool key Return
box '50' "the chart's user action is not in its context menu" chart-context
xdotool key ctrl+F12
box '50' "Ctrl+F12 ran no user action in the chart" chart-hotkey
xdotool key Escape; sleep 1

# The journal (Операции's first item): Ctrl+F11 runs its action, the
# operation's number appended to its command ("Номер = (1)").
bar 2 Home Return
await_tree '\|Хозяйственные Операции\|' || fail "Операции → Журнал opens no journal: $(tree)"
sleep 1
xdotool key ctrl+F11
box 'Операция журнала' "Ctrl+F11 ran no user action in the journal" journal-hotkey
# КОМАНДА_БЛАНКА finds no blank view in the journal; "_DBCHECK_" opens the check.
xdotool key shift+F12
box 'Не бланк' "КОМАНДА_БЛАНКА was not false in the journal" journal-blank-command
xdotool key shift+F11
w=$(await 'Проверка сетевой базы') || fail "_DBCHECK_ opened no check: $(tree)"
sleep 0.5; shot dbcheck
xdotool windowfocus "$w"; xdotool key Escape
main_alone || fail "the check stays after Escape"
to_front "$main"

# ОБНОВИТЬ_МЕНЮ from Свое reads the changed user menu file: Ctrl+F9 runs the new item.
cp866 >TRUSRMNU.INI <<'EOF'
["Новый пункт|Ctrl+F9",Ф,"СООБЩЕНИЕ(""Новый пункт"")"]
EOF
bar 1 Down Return
sleep 2
xdotool key ctrl+F9
box 'Новый пункт' "ОБНОВИТЬ_МЕНЮ did not read the user menu again" rebuilt
bar 2 End Up Up Return
box 'Новый пункт' "the rebuilt operations menu lacks the new item" rebuilt-menu
# "_CLOSE_" is asked for by the action; the program ends after it returns.
bar 2 Home Return
await_tree '\|Хозяйственные Операции\|' || fail "the journal did not open again: $(tree)"
sleep 1
xdotool key alt+F12
# The program is still there while the action runs.
await_tree '^ +Static\|Выход.{0,2}\|' || fail "Alt+F12 ran no action: $(tree)"
xdotool windowfocus "$(windows | grep -v -F -- "$title" | head -1 | cut -d' ' -f1)"; xdotool key Return
for i in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "_CLOSE_ did not close the program"
wait "$pid"; code=$?; pid=""
[ "$code" = 0 ] || fail "exit code $code after _CLOSE_"
echo "OK"
