#!/usr/bin/env bash
# Drives the computer window and the resource monitor as a user, with real
# keys (xdotool), in a fresh folder: Справка → Компьютер lists the system and
# the folders, its Ресурсы button shows the resource snapshot; with
# [SysResMonitoring] switched on in TR.INI,
# sysres.log gets a line a second. (Ctrl with the keypad 5 sent by xdotool
# does not reach the program's keyboard hook under Wine: not driven here.)
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
computer='Компьютер'
resources='Системные ресурсы'

first_start
close_main
printf '[SysResMonitoring]\r\nEnable=1\r\nPeriod=1\r\nGDIStat=1\r\nKBHook=1\r\n' >>TR.INI
log_in_warned

# 1. Справка → Компьютер.
to_main
menu_pick Справка Компьютер || fail "no Справка → Компьютер: $(menus | grep -A20 'Справка' | head -30)"
await "$computer" >/dev/null || fail "Справка → Компьютер opens no window: $(tree)"
sleep 1; shot computer
box=$(dialog_tree "$computer")
for label in 'Процессор' 'Количество ядер' 'Оперативная память' 'Текущая' 'Временная' 'Свободно' 'Ресурсы' 'BDE'; do
  echo "$box" | holds -F "|$label|" || fail "the computer window lacks $label: $box"
done
echo "$box" | holds -F '|не используется|' || fail "no common folder is not told: $box"
echo "$box" | holds -E '\|[0-9]+ МБ\|' || fail "no free space or memory: $box"

# 2. Ресурсы: the snapshot over the window.
click "$computer" '^ +Button\|Ресурсы\|' || fail "no Ресурсы button"
await "$resources" >/dev/null || fail "Ресурсы shows nothing: $(tree)"
sleep 0.5; shot resources
dialog_tree "$resources" | holds -F 'KERNEL' || fail "the snapshot lacks the objects: $(dialog_tree "$resources")"
xdotool key Return
gone "$resources" || fail "the snapshot stays"
click "$computer" '^ +Button\|ОК\|' || xdotool key Return
gone "$computer" || fail "OK does not close the computer window"

# 3. The monitor keeps logging while the program runs.
sleep 3
close_main

# 4. The log: a line a second while the program ran.
[ -s sysres.log ] || fail "no sysres.log"
lines=$(wc -l <sysres.log)
[ "$lines" -ge 3 ] || fail "sysres.log has $lines lines: $(cat sysres.log)"
grep -q -E '^[0-9]{2}\.[0-9]{2}\.[0-9]{4} [0-9:]{8} memory=[0-9]+ kernel=[0-9]+ gdi=[0-9]+ user=[0-9]+ gdi_other=[0-9]+' sysres.log ||
  fail "sysres.log lines: $(head -2 sysres.log)"
secs() { awk '{ split($2, t, ":"); print t[1] * 3600 + t[2] * 60 + t[3] }' sysres.log; }
steps=$(secs | awk 'NR > 1 { print $1 - last } { last = $1 }' | sort -u | tr '\n' ' ')
echo "$steps" | holds -E '^(1 |0 1 |1 2 |0 1 2 )$' || fail "the lines are not a second apart: $steps"
echo "info drive passed"
