#!/usr/bin/env bash
# A DOS text blank brought into the blank editor by real keys: "/BLW:EDIT="
# opens a test blank, Файлы → Открыть asks for a blank file, the DOS blank
# (code page 866, a single and a double box with a field in each and a formula
# section) is chosen, and the editor shows it converted: stored beside it as
# ".BLW" with its two frames and two fields, its text without the box
# characters and its formula section. With TRW_SHOT_DIR set, screenshots are
# left there (dosimport-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
opendlg='Открыть файл бланка'

mkdir -p A/TR
wine "$bin/opendb.exe" 'A\TR' >db.log 2>&1 || fail "database: $(cat db.log)"
wine "$bin/make_blank.exe" "$work_w\\ACT.BLW" 'Import target' 0 2>/dev/null || fail "no test blank"
dos_text 'Акт сверки' \
  '┌────────────┐  ╔══════╗' \
  '│Сум &А&&&&  │  ║#Б### ║' \
  '└────────────┘  ╚══════╝' \
  'Итог' 'ВЫЧИСЛИТЬ' 'Б = А * 2' 'КОНЕЦ' >SVERKA.BLN
read_blank() { wine "$bin/make_blank.exe" --read "$work_w\\$1" 2>/dev/null | tr -d '\r' | iconv -f cp1251 -t utf-8; }

mkdir -p one && cd one || fail "no folder"
wine "$bin/TRWN8A.exe" /NOSPLASH /NODUPCHECK "/DB:$work_w\\A\\TR" "/BLW:EDIT=$work_w\\ACT.BLW" &
pid=$!
cd "$work"
await_login "on A"
sleep 1
xdotool key Return
# The start's warnings are closed until only the program's windows are left.
quiet=0
for i in $(seq 1 200); do
  others=$(windows | grep -v -F -- "$title" | grep -v -F -- 'Редактор бланков')
  if [ -z "$others" ]; then
    quiet=$((quiet + 1)); [ "$quiet" -ge 10 ] && break; sleep 0.3; continue
  fi
  quiet=0
  xdotool windowfocus "$(echo "$others" | head -1 | cut -d' ' -f1)"; xdotool key Return; sleep 0.5
done
main=$(await "$title") || fail "no main window"
await_tree 'TRTBLANKEDITOREX|Редактор бланков - Import target|' || fail "/BLW:EDIT opened no blank editor: $(tree)"
sleep 1
xdotool windowraise "$main" 2>/dev/null; xdotool windowfocus "$main" 2>/dev/null; sleep 0.5
shot dosimport-before

# Файлы → Открыть: the blank file dialog; the DOS blank typed by its full name.
files_keys Down Return
await "$opendlg" >/dev/null || fail "Открыть shows no blank file dialog: $(tree)"
sleep 1
shot dosimport-dialog
xdotool type --delay 30 "$work_w\\SVERKA.BLN"; sleep 0.3
xdotool key Return
gone "$opendlg" || fail "the open dialog stays"
for i in $(seq 1 50); do [ -f SVERKA.BLW ] && break; sleep 0.3; done
[ -f SVERKA.BLW ] || fail "the DOS blank was not stored as SVERKA.BLW: $(ls)"
sleep 1.5
shot dosimport-converted

lines=$(read_blank SVERKA.BLW) || fail "the converted blank does not read back"
echo "$lines" | holds -x 'Акт сверки' || fail "the page text is not converted from 866: $lines"
echo "$lines" | holds -x 'Сум' || fail "the box's side or the field's place stayed in the text: $lines"
echo "$lines" | holds -F '│' && fail "box characters stayed in the text: $lines"
echo "$lines" | holds -F 'ВЫЧИСЛИТЬ' && fail "the formula section stayed on the page: $lines"
echo "$lines" | holds -x 'objects: 4' || fail "not two frames and two fields: $lines"
echo "$lines" | holds -x 'version: 149' || fail "not a blank of this program: $lines"
# The editor now shows the converted blank.
tree | holds -F 'Редактор бланков - ' || fail "no blank editor after the import: $(tree)"
close_program "$pid" "$main"
echo "PASS"
