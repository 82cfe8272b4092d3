#!/usr/bin/env bash
# The blank editor driven by real keys: "/BLW:EDIT=" opens a test blank in its
# editor window with its page and objects; text typed on the page is stored by
# Файлы → Сохранить and read back whole, with the old file kept as ".BAK"; the
# same blank opened by a second copy of the program opens read-only with the
# notice and the first copy can still store it; a middle-button drag down the
# page pans it far below its first screen. With TRW_SHOT_DIR set,
# screenshots are left there (blankedit-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
caption='Редактор бланков - Act of reconciliation'
readonly_text='можно открыть в режиме: только для чтения'

mkdir -p A/TR B/TR
for db in 'A\TR' 'B\TR'; do wine "$bin/opendb.exe" "$db" >db.log 2>&1 || fail "database $db: $(cat db.log)"; done
# The page runs on for 300 lines below its objects: more than a screen to pan.
wine "$bin/make_blank.exe" "$work_w\\ACT.BLW" 'Act of reconciliation' 300 2>/dev/null || fail "no test blank"
read_blank() { wine "$bin/make_blank.exe" --read "$work_w\\$1" 2>/dev/null | tr -d '\r' | iconv -f cp1251 -t utf-8; }

# A copy of the program on its own database folder with the blank in its
# editor; the start's warnings are closed, the read-only notice (when one
# comes) is closed and remembered in $notice. Sets pid and main.
start_editing() {
  local before i others quiet=0
  notice=""
  before=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | sort)
  mkdir -p "$work/$1" && cd "$work/$1" || fail "no folder $1"
  wine "$bin/TRWN8A.exe" /NOSPLASH /NODUPCHECK "/DB:$work_w\\$2" "/BLW:EDIT=$work_w\\ACT.BLW" &
  pid=$!
  cd "$work"
  await_login "on $2"
  sleep 1
  xdotool key Return
  for i in $(seq 1 200); do
    others=$(windows | grep -v -F -- "$title" | grep -v -F -- "$caption")
    if [ -z "$others" ]; then
      quiet=$((quiet + 1))
      [ "$quiet" -ge 10 ] && break
      sleep 0.3
      continue
    fi
    quiet=0
    if tree | holds -F -- "$readonly_text"; then notice=1; shot blankedit-readonly-notice; fi
    xdotool windowfocus "$(echo "$others" | head -1 | cut -d' ' -f1)"; xdotool key Return
    sleep 0.5
  done
  main=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name "$title" 2>/dev/null | sort) | head -1)
  [ -n "$main" ] || fail "no main window on $2"
}
editor_shown() { tree | holds -F -- "TRTBLANKEDITOREX|$caption|"; }
await_editor() {
  local i
  for i in $(seq 1 50); do editor_shown && return 0; sleep 0.3; done
  return 1
}
# Файлы (the sixth menu) → Сохранить, from the keyboard.
save_menu() {
  xdotool windowraise "$main" 2>/dev/null; xdotool windowfocus "$main" 2>/dev/null; sleep 0.3
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.4
  for k in Right Right Right Right Right; do xdotool key $k; sleep 0.15; done
  sleep 0.3
  for k in Down Down Down Return; do xdotool key $k; sleep 0.2; done
  sleep 1.5
}

# 1. The blank in its editor, its page and objects shown.
start_editing one 'A\TR'
pid1=$pid main1=$main
await_editor || fail "/BLW:EDIT opened no blank editor: $(tree)"
[ -z "$notice" ] || fail "the first copy opened the blank read-only"
sleep 1
shot blankedit-opened
before=$(md5sum < ACT.BLW)

# 2. Typed on the page (the caret starts on the first line) and stored.
xdotool key Down Down Down Down Down; sleep 0.3
xdotool key End; sleep 0.2
xdotool type --delay 60 ' signed'; sleep 0.5
shot blankedit-typed
save_menu
[ "$(md5sum < ACT.BLW)" != "$before" ] || fail "Сохранить did not store the blank"
[ "$(md5sum < ACT.BAK)" = "$before" ] || fail "no .BAK of the old blank"
lines=$(read_blank ACT.BLW) || fail "the stored blank does not read back"
echo "$lines" | holds -F 'Подпись signed' || fail "the typed text is not in the stored blank: $lines"
echo "$lines" | holds -F 'Сумма по акту:' || fail "the stored blank lost its text: $lines"
echo "$lines" | holds -x 'objects: 4' || fail "the stored blank lost objects: $lines"
echo "$lines" | holds -x 'version: 149' || fail "the stored blank is not of format version 149: $lines"
shot blankedit-saved

# 3. A second copy opens the same blank read-only with the notice.
start_editing two 'B\TR'
pid2=$pid main2=$main
[ -n "$notice" ] || fail "the second copy gave no read-only notice"
await_editor || fail "the second copy shows no blank editor"
sleep 1
shot blankedit-second-copy
stored=$(md5sum < ACT.BLW)
close_program "$pid2" "$main2"

# 4. The first copy still writes its blank.
pid=$pid1 main=$main1
# Raised and focused without a click: a click would land on the blank's frame.
xdotool windowraise "$main1" 2>/dev/null; xdotool windowfocus "$main1" 2>/dev/null; sleep 0.5
xdotool key Home; sleep 0.2
xdotool type --delay 60 'X'; sleep 0.3
save_menu
[ "$(md5sum < ACT.BLW)" != "$stored" ] || fail "the first copy could not store after the second one read"
read_blank ACT.BLW | holds -F 'Подпись signed' || fail "the second store lost the first: $(read_blank ACT.BLW)"

# 5. Panned with the middle button held and dragged down the page: the pan
# mark shows while the button is held and goes when it is let go; a click in
# the middle of the page then puts the caret on a line far below the first
# screen, where a typed letter is stored.
at=$(tree | grep -E -m1 '^ *\*?TRTBLANKEDITOR\|' | awk -F'|' '{ print $NF }')
[ -n "$at" ] || fail "no blank editor in the window tree"
read -r ex ey <<<"$at"
xdotool mousemove "$ex" "$((ey - 80))"; sleep 0.3
shot blankedit-before-pan
xdotool mousedown 2; sleep 0.4
for dy in -60 -20 20 60 80; do xdotool mousemove "$ex" "$((ey + dy))"; sleep 0.1; done
sleep 1.5
tree | holds -E '^ *TRW8EVP_PANSCROLL\|' || fail "no pan window while the middle button is held: $(tree)"
shot blankedit-panning
xdotool mouseup 2; sleep 0.5
tree | holds -E '^ *TRW8EVP_PANSCROLL\|' && fail "the pan window stays after the drag"
shot blankedit-panned
xdotool mousemove "$ex" "$ey" click 1; sleep 0.3
xdotool type --delay 60 'Q'; sleep 0.3
save_menu
line=$(read_blank ACT.BLW | grep -n -F 'Q' | grep -v -F 'Подпись' | head -1 | cut -d: -f1)
[ -n "$line" ] || fail "the letter typed after the pan is not stored: $(read_blank ACT.BLW | head -20)"
[ "$line" -gt 60 ] || fail "the drag did not pan the page: the letter landed on line $line"
close_program "$pid1" "$main1"
echo "PASS"
