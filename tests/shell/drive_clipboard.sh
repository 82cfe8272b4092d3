#!/usr/bin/env bash
# Drives the journal's commands on operations with real keys on the X display
# (xdotool), with two copies of the program on two databases at once: in the
# first, Space marks an operation and the entries of another are cut and
# pasted back in another order; two operations are copied (Ctrl+Insert); the
# second copy, on another database, pastes them (Shift+Insert) through the
# clipboard across processes; the two pasted ones are deleted after the
# question with their count. The stored data is read with opendb.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
fail() {
  echo "FAIL: $*"; shot failure; tree | sed 's/^/  /'
  for p in $pid $pid1; do kill -9 "$p" 2>/dev/null; done
  exit 1
}
pid1=""
journal='Хозяйственные Операции'
confirm='Подтвердите'
ops() { wine "$bin/opendb.exe" "$1" --list-ops 2>/dev/null | tr -d '\r' | grep -E '^(OP |  )'; }
open_journal() {
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5; xdotool key Return; sleep 1
  await_tree "\|$journal\|" || fail "Операции → Журнал opens no journal"
  sleep 1
}

work_w=$(winepath -w "$work" 2>/dev/null)
mkdir -p A/TR B/TR
# Database A: three operations, the last with two entries; database B: one operation.
wine "$bin/opendb.exe" 'A\TR' --add-scet 60 --add-scet 51 --add-scet 62 --add-scet 50 \
  --add-named-op 02.03.2026 first 60 51 1000 --add-named-op 03.03.2026 second 62 50 2000 \
  --add-named-op 04.03.2026 third 60,62 51,50 300,400 >a.log 2>&1 || fail "database A: $(cat a.log)"
wine "$bin/opendb.exe" 'B\TR' --add-scet 60 --add-scet 51 --add-scet 62 --add-scet 50 \
  --add-named-op 20.03.2026 own 60 51 5000 >b.log 2>&1 || fail "database B: $(cat b.log)"

# 1. The first copy on A: Space marks the first operation.
start_on one 'A\TR'
pid1=$pid
main1=$main
open_journal
xdotool key ctrl+Home; sleep 0.5
xdotool key space; sleep 1
shot marked
# 2. The entries of the third operation: Shift+Delete cuts the first entry
# without a question, Shift+Insert on the empty row after the last pastes it there.
xdotool key ctrl+End; sleep 0.5
xdotool key Tab; sleep 0.5
xdotool key ctrl+Home; sleep 0.3
xdotool key shift+Delete; sleep 1
windows | holds -F -- "$confirm" && fail "cutting an entry asks"
xdotool key ctrl+End; sleep 0.3; xdotool key Down; sleep 0.3
xdotool key shift+Insert; sleep 1
shot entries-pasted
xdotool key Tab; sleep 0.5
# 3. The first two operations copied.
xdotool key ctrl+Home; sleep 0.3
xdotool key shift+Down; sleep 0.3
xdotool key ctrl+Insert; sleep 1
shot copied
stored=$(ops 'A\TR')
echo "$stored"
echo "$stored" | holds '^OP 1 02.03.2026 first \*$' || fail "Space did not mark the first operation: $stored"
echo "$stored" | grep -A2 '^OP 3 ' | tr '\n' '/' | holds '^OP 3 04.03.2026 third/  62 50 400/  60 51 300/' ||
  fail "the cut entry is not pasted after the other: $stored"

# 4. The second copy on B pastes them on its first row: dated before its own
# operation and with no row above, they keep their dates (and the mark).
start_on two 'B\TR'
pid2=$pid
main2=$main
open_journal
xdotool key ctrl+Home; sleep 0.3
xdotool key shift+Insert; sleep 2
shot pasted
stored=$(ops 'B\TR')
echo "$stored"
[ "$(echo "$stored" | grep -c '^OP ')" = 3 ] || fail "not two operations pasted: $stored"
echo "$stored" | holds '^OP 1 02.03.2026 first \*$' || fail "the first pasted operation: $stored"
echo "$stored" | holds '^OP 2 03.03.2026 second$' || fail "the second pasted operation: $stored"
echo "$stored" | holds '^OP 3 20.03.2026 own$' || fail "B's own operation moved: $stored"

# 5. The two pasted ones deleted: the question with their count, then Yes.
xdotool key ctrl+Home; sleep 0.3
xdotool key shift+Down; sleep 0.3
xdotool key Delete
await_tree "Удалить 2 хоз.операций" || fail "no question with the count"
shot delete-question
click "$confirm" '^ +Button\|&?Да\|' || fail "no Да in the question"
sleep 2
stored=$(ops 'B\TR')
echo "$stored"
[ "$(echo "$stored" | grep -c '^OP ')" = 1 ] || fail "the two are not deleted: $stored"
close_program "$pid2" "$main2"
pid=$pid1
close_program "$pid1" "$main1"
pid=""; pid1=""
echo "clipboard: marked with Space, entries cut and pasted, two operations copied in one copy and pasted in another on another database, deleted after the question"
