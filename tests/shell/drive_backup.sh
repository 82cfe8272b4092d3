#!/usr/bin/env bash
# Drives the backup library and the database information window as a user,
# with real keys (xdotool), in a fresh folder:
#  - Файл → Резервное копирование → Сохранить (181) makes a copy holding the
#    journal; → Настройка (183) opens the library's settings dialog;
#  - Справка → Информация lists both workstations while another one has the
#    database open; a restore is refused then, naming it;
#  - with it gone, → Восстановить (182) lists the copies, closes the program,
#    restores the journal as copied and starts the program again;
#  - a copy that cannot be made shows the library's two texts in one box;
#  - with the settings' exit backup on, leaving the program makes a copy.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
info='Информация'

first_start
close_main
wine "$bin/opendb.exe" 'DATA\TR' --password "$password" --add-ops 3 >ops.log 2>&1 || fail "no operations: $(cat ops.log)"
data=$(dirname "$(find "$work" -iname 'HOZOP.DB' | head -1)")
[ -d "$data" ] || fail "no journal file"
ops() { sqlite3 "$1/HOZOP.DB" 'SELECT count(*) FROM data' 2>&1; }
[ "$(ops "$data")" = 3 ] || fail "the journal holds $(ops "$data")"
settings() { printf '[Backup]\r\nFolder=%s\r\nOnExit=%s\r\n' "$1" "$2" >"$data/trw8bk.ini"; }
settings "$work_w\\BK" 0
copies() { ls -d "$work"/BK/*/ 2>/dev/null | wc -l; }
log_in_warned

# Файлы (left of Окна, Справка and the system menu) → Резервное копирование
# (its tenth item) → the item given by Downs.
backup_menu() {
  to_main
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  for k in 1 2 3 4; do xdotool key Left; sleep 0.3; done
  for k in $(seq 1 9); do xdotool key Down; sleep 0.15; done
  xdotool key Right; sleep 0.4
  for k in $(seq 1 "$1"); do xdotool key Down; sleep 0.15; done
  shot "backup-menu-$1"
  xdotool key Return
}

# 1. 181: a copy holding the journal.
backup_menu 0
w=$(await 'Резервное копирование') || fail "181 shows no end: $(tree)"
sleep 0.5; shot backup-done
dialog_tree 'Резервное копирование' | holds -F 'сохранена' || fail "181's box: $(dialog_tree 'Резервное копирование')"
xdotool key Return
gone 'Резервное копирование' || fail "the box stays"
[ "$(copies)" = 1 ] || fail "181 made $(copies) copies"
copy=$(ls -d "$work"/BK/*/ | head -1)
[ "$(ops "$copy")" = 3 ] || fail "the copy's journal holds $(ops "$copy"): $(ls -la "$copy" "$data"; sqlite3 "$copy/HOZOP.DB" .tables)"
[ -f "$copy/BACKUP.INF" ] || fail "the copy has no note"

# 2. 183: the library's settings dialog, showing the folder of copies.
backup_menu 2
await 'Настройка резервного копирования' >/dev/null || fail "183 opens no dialog: $(tree)"
sleep 0.5; shot backup-settings
dialog_tree 'Настройка резервного копирования' | holds -F "$work_w\\BK" || fail "183 does not show the folder"
xdotool key Escape
gone 'Настройка резервного копирования' || fail "the settings dialog stays"

# 3. Another workstation: Справка → Информация lists both; a restore is refused naming it.
wine "$bin/opendb.exe" 'DATA\TR' --password "$password" --add-ops 2 --hold >hold.log 2>&1 &
other=$!
for i in $(seq 1 150); do [ -f "$data/ready_opendb" ] && break; sleep 0.2; done
[ -f "$data/ready_opendb" ] || fail "the other workstation did not open: $(cat hold.log)"
to_main
menu_pick Справка Информация || fail "no Справка → Информация: $(menus | grep -A20 'Справка' | head -30)"
await "$info" >/dev/null || fail "Справка → Информация opens no window: $(tree)"
sleep 1; shot info-two-users
box=$(dialog_tree "$info")
echo "$box" | holds -F '|Да|' || fail "the shared database is not told: $box"
[ "$(echo "$box" | grep -c -E '^ +Item\|N[0-9]+ ')" = 2 ] || fail "the users are not both listed: $box"
echo "$box" | holds -F '|Хозяйственных операций|' || fail "no count of operations: $box"
echo "$box" | holds -F '|5|' || fail "the count of operations is not 5: $box"
xdotool key Return
gone "$info" || fail "OK does not close the information window"
backup_menu 1
await 'Восстановление из резервной копии' >/dev/null || fail "182 lists no copies: $(tree)"
sleep 0.5; shot restore-list
xdotool key Return
await_tree 'Программа будет закрыта' || fail "no question before the restore: $(tree)"
xdotool key Return
await_tree 'других рабочих местах' || fail "a restore under another workstation is not refused: $(tree)"
sleep 0.5; shot restore-refused
tree | holds -E 'N[0-9]+ ' || fail "the refusal does not name the workstation: $(tree)"
xdotool key Return; sleep 0.5
kill -9 "$other" 2>/dev/null; wait "$other" 2>/dev/null
rm -f "$data/ready_opendb"
[ "$(ops "$data")" = 5 ] || fail "the refused restore changed the journal: $(ops "$data")"

# 4. 182 alone: the program closes, the copy comes back, the program starts again.
backup_menu 1
await 'Восстановление из резервной копии' >/dev/null || fail "182 lists no copies: $(tree)"
xdotool key Return
await_tree 'Программа будет закрыта' || fail "no question before the restore: $(tree)"
xdotool key Return
for i in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "182 did not close the program"
wait "$pid"; [ "$?" = 0 ] || fail "the program ended badly at the restore"
pid=""
for i in $(seq 1 300); do windows | holds -F -- "$login" && break; sleep 0.5; done
windows | holds -F -- "$login" || fail "the program was not started again"
shot restarted
[ "$(ops "$data")" = 3 ] || fail "the restored journal holds $(ops "$data")"
ls -d "$data"/~TRWRST "$data"/~TRWOLD 2>/dev/null && fail "the restore left its folders"
# The started copy is logged in as a user does.
pid=$(pgrep -f -n 'TRWN8A.exe' || true)
sleep 1
xdotool type --delay 50 "$password"; xdotool key Return
for i in $(seq 1 60); do
  if windows | holds -F 'Внимание'; then xdotool key Return; sleep 0.5;
  elif [ "$(windows | grep -v -F -- "$title" | wc -l)" = 0 ] && windows | holds -F -- "$title"; then break; fi
  sleep 0.5
done
main_alone || fail "the started program does not open"

# 5. A copy that cannot be made: the library's two texts in one box.
echo x >"$work/blocker"
settings "$work_w\\blocker" 1
backup_menu 0
await_tree 'Не удалось создать папку копии' || fail "a failed copy shows nothing: $(tree)"
sleep 0.5; shot backup-failed
# Both texts in the one box, two line breaks apart (shown as two blanks).
tree | holds -E 'Не удалось создать папку копии [^|]*blocker[^|]*  [^| ][^|]*\|' || fail "not both texts: $(tree | grep -F 'Не удалось')"
xdotool key Return
sleep 1
tree | holds -F 'Не удалось создать папку копии' && fail "the error box stays"

# 6. The exit backup.
settings "$work_w\\BK" 1
before=$(copies)
w=$(await "$title") && xdotool windowfocus "$w"; sleep 0.3
xdotool key alt+F4
for i in $(seq 1 300); do windows | holds -F -- "$title" || break; sleep 0.2; done
sleep 2
[ "$(copies)" = $((before + 1)) ] || fail "leaving made no copy: $(copies) after $before"
echo "backup drive passed"
