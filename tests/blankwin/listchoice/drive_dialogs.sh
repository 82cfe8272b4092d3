#!/usr/bin/env bash
# The text editor of ВВОД_ТЕКСТА and the list choice window of ВЫБОР driven
# with real keys: Enter in the text makes a new line and the typed line comes
# back after a click on OK; Down then Enter chooses the second string. With TRW_SHOT_DIR set,
# screenshots are left there.
set -uo pipefail
bin="$1"
source "$(dirname "${BASH_SOURCE[0]}")/../../shell/drive_lib.sh"
drive_begin "$bin"
out="$work/out.txt"
wine "$bin/showdialogs.exe" >"$out" 2>/dev/null &
pid=$!
front() { xdotool windowraise "$1" 2>/dev/null; sleep 0.2; xdotool windowfocus "$1" 2>/dev/null; sleep 0.5; }
w=$(await 'Правка заметок') || fail "no text editor"
front "$w"
sleep 0.8
xdotool key End Return; sleep 0.3
xdotool type --delay 60 'second'; sleep 0.3
shot inputtext-driven
click 'Правка заметок' '^ +Button\|(OK|ОК)\|' || fail "no OK button: $(tree)"
w=$(await 'Выбор счета') || fail "no list choice window: $(cat "$out")"
front "$w"
sleep 0.8
xdotool key Down; sleep 0.3
shot listchoice-driven
xdotool key Return
for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
result=$(tr -d '\r' <"$out")
echo "$result"
echo "$result" | grep -qx 'text ok first/second' || fail "the text is not taken: $result"
echo "$result" | grep -qx 'choice made 1' || fail "the second string is not chosen: $result"
echo "dialogs: a line typed after Enter came back, Down and Enter chose the second string"
