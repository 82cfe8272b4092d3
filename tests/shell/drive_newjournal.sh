#!/usr/bin/env bash
# Операции → Новый журнал driven as a user, with real keys on the X display.
# The first start makes the default database and its Administrator sets a
# password; a small journal is stored with the program closed (opendb), and a
# lock date set inside the period the new journal takes over. The dialog takes
# the date typed, the folder chooser a new folder, the name dialog its
# default; the program switches to the new database, whose login takes the
# Administrator's password, and one box says the journal is made. With the
# program closed the new database is read back: the balances of 1 March, the
# operations from that date, and no login without the password.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
dialog='Сформировать новый журнал'
create='Создание новой базы данных'
made='Сформирован новый журнал хозяйственных операций'
ok_button='^ +Button\|(OK|ОК|OК)\|'
stored() { wine "$bin/opendb.exe" "$@" 2>/dev/null | tr -d '\r'; }
# The texts of the visible windows other than the main one: boxes and dialogs.
others() { windows | grep -v -F -- "$title" | cut -d' ' -f2-; }

# 1. The first start; the journal stored with the program closed: February
# makes the balances of 1 March, March is carried over.
first_start
close_main
wine "$bin/opendb.exe" 'DATA\TR' --password "$password" --add-scet 50 --add-scet 51 --add-scet 60 \
  --add-op '20.02.2026 50 60 100000' --add-op '25.02.2026 51 50 20000' \
  --add-op '01.03.2026 51 50 30000' --add-op '10.03.2026 60 51 5000' >opendb.log 2>&1 ||
  fail "the journal was not stored: $(cat opendb.log)"
# Operations before 5 March are closed to changes: a copy changes none.
wine "$bin/setcfg.exe" --lock 05.03.2026 >setcfg.log 2>&1 || fail "settings not written: $(cat setcfg.log)"

# 2. Операции (the first menu) → its last item, Новый журнал.
log_in
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
xdotool key Up; sleep 0.3
xdotool key Return
await "$dialog" >/dev/null || fail "Операции → Новый журнал opens no dialog: $(tree)"
sleep 0.8
xdotool key End shift+Home BackSpace; sleep 0.2
xdotool type --delay 60 '01.03.2026'; sleep 0.3
shot newjournal-dialog
dialog_tree "$dialog" | holds -F '01.03.2026' || fail "the date is not typed: $(dialog_tree "$dialog")"
click "$dialog" "$ok_button" || fail "no OK in the dialog: $(dialog_tree "$dialog")"

# 3. The folder chooser makes the new folder; the name dialog keeps its name.
# Both have the same title: the chooser is the one with "Обзор...".
chooser_open() { dialog_tree "$create" | holds -F 'Обзор'; }
for i in $(seq 1 50); do chooser_open && break; sleep 0.3; done
chooser_open || fail "no folder chooser: $(tree)"
sleep 0.8
xdotool key End shift+Home BackSpace; sleep 0.2
xdotool type --delay 30 "$work_w\\NEW"; sleep 0.3
shot newjournal-folder
xdotool key Return
for i in $(seq 1 50); do ! chooser_open && dialog_tree "$create" | holds . && break; sleep 0.3; done
chooser_open && fail "the chooser stays: $(dialog_tree "$create")"
dialog_tree "$create" | holds . || fail "no name dialog for the new database: $(tree)"
sleep 0.8
shot newjournal-name
xdotool key Return

# 4. The login of the new database takes the Administrator's password. The
# box says the journal is made; it bears the program's title, so the boxes
# are counted as the dialogs (#32770) at the top of the window tree.
await_login "of the new database"
sleep 1
xdotool type --delay 50 "$password"; xdotool key Return
await_tree "\|$made" || fail "no box says the journal is made: $(tree)"
sleep 1
shot newjournal-done
boxes() { tree | grep -c '^#32770|'; }
[ "$(boxes)" = 1 ] || fail "more than the one box: $(tree)"
xdotool key Return
for i in $(seq 1 30); do [ "$(boxes)" = 0 ] && break; sleep 0.3; done
# Nothing more comes: no box about a table made.
sleep 2
[ "$(boxes)" = 0 ] && [ -z "$(others)" ] || fail "a further window came: $(tree)"
close_main

# 5. The new database read back with the program closed.
[ -f "$work/NEW/EVENTNET.DB" ] || fail "the new database has no change journal: $(ls "$work/NEW")"
stored 'NEW' --list-ops | holds '^OPENED' && fail "the new database opens without the password"
out=$(stored 'NEW' --password "$password" --list-scets --list-ops)
echo "$out"
echo "$out" | holds '^OPENED' || fail "the new database does not open with the Administrator's password: $out"
echo "$out" | holds -x 'OST 50 80000' || fail "50 does not start at 800.00: $out"
echo "$out" | holds -x 'OST 51 20000' || fail "51 does not start at 200.00: $out"
echo "$out" | holds -x 'OST 60 -100000' || fail "60 does not start at -1000.00: $out"
[ "$(echo "$out" | grep -c '^OP ')" = 2 ] || fail "not the two operations of March: $out"
echo "$out" | holds '^OP 1 01.03.2026' || fail "the operation of 1 March is not carried over: $out"
echo "$out" | holds '^OP 2 10.03.2026' || fail "the operation of 10 March is not carried over: $out"
echo "PASS"
