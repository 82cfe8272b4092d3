#!/usr/bin/env bash
# A program run by the language runner (trwlang --windows) asks three times
# for a folder with ВЫБОР_ДИР, and the user answers in the folder chooser with
# real keys and clicks: Beta picked in the list and taken with "Выбрать"; Alpha
# opened with Enter and taken with nothing selected; Escape. The program then
# prints the three answers (relative to its folder, the one offered). With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../shell/drive_lib.sh"
drive_begin "$1"
out="$work/out.txt"
fail() { fail_closing "$@"; }

mkdir -p "$work/Alpha" "$work/Beta"
touch "$work/file.txt"
work_w=$(winepath -w "$work" 2>/dev/null)
iconv -f UTF-8 -t CP1251 > prog.trl <<PROG
П1 = ВЫБОР_ДИР("Папка один", "$work_w")
П2 = ВЫБОР_ДИР("Папка два", "$work_w")
П3 = ВЫБОР_ДИР("Папка три", "$work_w")
PROG

# The path field's text, and a wait until it ends with the text.
field() { dialog_tree "$1" | grep -E -m1 '^ +Edit\|' | cut -d'|' -f2; }
await_field() {
  local i
  for i in $(seq 1 30); do
    [[ "$(field "$1")" == *"$2" ]] && return 0
    sleep 0.3
  done
  return 1
}
# Focus in the folder list: a click on its empty middle.
into_list() { click "$1" '^ +SysListView32\|' || fail "no folder list in $1: $(dialog_tree "$1")"; sleep 0.4; }

wine "$bin/trwlang.exe" --windows prog.trl > "$out" 2>&1 &
pid=$!

# 1. Beta selected by keys in the list, taken with a click on "Выбрать".
w=$(await 'Папка один') || fail "no folder chooser"
sleep 1.5
shot folder-open
dialog_tree 'Папка один' | grep -q -F 'file.txt' && fail "a file is listed among the folders"
into_list 'Папка один'
xdotool key Home; sleep 0.3; xdotool key Down
await_field 'Папка один' '\Beta' || fail "the path field does not show Beta: $(field 'Папка один')"
shot folder-beta
click 'Папка один' '^ +Button\|Выбрать\|' || fail "no button Выбрать: $(dialog_tree 'Папка один')"
gone 'Папка один' || fail "Выбрать does not close the chooser"

# 2. Alpha opened with Enter: nothing is selected in it, the folder itself is taken.
w=$(await 'Папка два') || fail "no second folder chooser"
sleep 1.5
into_list 'Папка два'
xdotool key Home; sleep 0.3; xdotool key Return
await_field 'Папка два' '\Alpha' || fail "the path field does not show Alpha: $(field 'Папка два')"
sleep 0.5
shot folder-alpha
click 'Папка два' '^ +Button\|Выбрать\|' || fail "no button Выбрать"
gone 'Папка два' || fail "Выбрать does not close the second chooser"

# 3. Escape: no folder.
w=$(await 'Папка три') || fail "no third folder chooser"
sleep 1.5
xdotool key Escape
gone 'Папка три' || fail "Escape does not close the chooser"

for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "the program does not end"
pid=""
tr -d '\r' < "$out" > "$out.txt"
# The program runs in the offered folder: ВЫБОР_ДИР answers relative to it, in upper case.
grep -q -x -F 'П1 = BETA' "$out.txt" || fail "Beta was not the first answer: $(cat "$out.txt")"
grep -q -x -F 'П2 = ALPHA' "$out.txt" || fail "Alpha was not the second answer: $(cat "$out.txt")"
grep -q -x -E 'П3 = ?' "$out.txt" || fail "Escape gave a folder: $(cat "$out.txt")"
echo "PASS"
