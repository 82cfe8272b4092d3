#!/usr/bin/env bash
# Programs steer the windows, driven by real keys and clicks: a blank's click
# handler sends "RECALC" to the active blank view with КОМАНДА_БЛАНКА, which
# runs the blank's program (its caption then says the total is right), and
# shows the two lines of its status window with ОКНО_СТАТУСА while it runs,
# then maximises the blank window with КОМАНДА_ГЛАВНОМУ_ОКНУ. With
# TRW_SHOT_DIR set, screenshots are left there (wincommands-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
caption='Payment order'

mkdir -p A/TR
wine "$bin/opendb.exe" 'A\TR' >db.log 2>&1 || fail "database: $(cat db.log)"
wine "$bin/make_blank.exe" --view "$work_w\\PAY.BLW" "$caption" 2>/dev/null || fail "no test blank"

view_line() { tree | grep -F 'TRTVIEWFRAMEEX|' | head -1; }

mkdir -p run/PROJECT && cd run
printf '%s\r\n' \
  'ФУНКЦИЯ Щелчок(ТИП_СТРОКА: И, А, Б)' \
  '  ЕСЛИ НЕ КОМАНДА_БЛАНКА("RECALC") ТО' \
  '    УСТ_АТРИБУТ("название", "RECALC отказан")' \
  '  КОНЕЦ_ЕСЛИ' \
  '  ОКНО_СТАТУСА("Строка один", "Строка два")' \
  '  СООБЩЕНИЕ("Окно статуса открыто")' \
  '  КОМАНДА_ГЛАВНОМУ_ОКНУ("_MDI_MAXIMIZE_")' \
  'КОНЕЦ_ФУНКЦИИ' \
  'ФУНКЦИЯ Таймер(ТИП_СТРОКА: И, А, Б)' \
  'КОНЕЦ_ФУНКЦИИ' | iconv -f utf-8 -t cp866 >PROJECT/EV.TRL
cd "$work"
open_blank_view "$work_w\\PAY.BLW" "$caption"

# The sum typed, nothing recalculated yet: the caption is the blank's own.
xdotool type --delay 80 '1234,5'; sleep 0.3
xdotool key Tab; sleep 0.5
# (asked again while a loaded machine leaves the window list empty for a moment)
await_text "TRTVIEWFRAMEEX|$caption|" || fail "the blank ran before any recalculation: $(view_line)"

# Ctrl+Shift+click on the total (line 6, three lines under the sum) runs the handler.
e1=$(tree | grep -E '^ +Edit\|' | sed -n 1p | awk -F'|' '{ print $NF }')
e2=$(tree | grep -E '^ +Edit\|' | sed -n 2p | awk -F'|' '{ print $NF }')
x=${e1% *}; y1=${e1#* }; y2=${e2#* }
xdotool mousemove "$x" $((y1 + 3 * (y2 - y1))); sleep 0.3
xdotool keydown ctrl shift; xdotool click 1; xdotool keyup ctrl shift; sleep 1.5
await_text 'TRTVIEWFRAMEEX|Итого верно|' || fail "КОМАНДА_БЛАНКА(\"RECALC\") did not recalculate the blank: $(view_line)"
# The status window lives with the handler's run: the message box holds it open.
await_text 'Окно статуса открыто' || fail "the handler did not reach its message"
await_text 'Строка один' || fail "ОКНО_СТАТУСА showed no first line: $(tree | head -40)"
await_text 'Строка два' || fail "ОКНО_СТАТУСА showed no second line"
shot wincommands-recalc-status
xdotool key Return; sleep 1
tree | holds -F 'Строка один' && fail "the status window outlived the handler's run"

# "_MDI_MAXIMIZE_" to the main window maximises the active blank window: it
# covers the client area (its centre on the client's; its frame and caption lie
# outside the client, so its centre is up to a caption's height higher).
client=$(tree | grep -E '^ +MDIClient\|' | awk -F'|' '{ print $NF }')
maximised() {
  local at; at=$(view_line | awk -F'|' '{ print $NF }')
  [ "${at% *}" = "${client% *}" ] && [ $(( ${client#* } - ${at#* } )) -ge 0 ] && [ $(( ${client#* } - ${at#* } )) -le 30 ]
}
for i in $(seq 1 20); do maximised && break; sleep 0.3; done
maximised || fail "_MDI_MAXIMIZE_ left the blank window as it was: $(view_line), client $client"
shot wincommands-maximized
# The typed input is offered to the blank's archive on closing: not kept.
drop_typed_blank "blank"
close_program "$pid" "$main"
echo "PASS"
