#!/usr/bin/env bash
# A blank whose program builds its page: a test invoice copies its row once per
# item (КОПИРОВАТЬ_БЛАНК), fills the rows by identifier (ЗАП_ГРАФУ) and reads
# them back (СЧИТАТЬ_ГРАФУ) for the total, which takes the discount typed in.
# The program names in the caption the rows it found, the rows an earlier run
# left on the page (none: a recalculation reads the page from the file again)
# and whether the total is right. With TRW_SHOT_DIR set, screenshots are left
# there (blankpage-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
caption='Invoice'

mkdir -p A/TR
wine "$bin/opendb.exe" 'A\TR' >db.log 2>&1 || fail "database: $(cat db.log)"
wine "$bin/make_blank.exe" --invoice "$work_w\\INVOICE.BLW" "$caption" 2>/dev/null || fail "no test blank"

edit_text() { tree | grep -E '^ +Edit\|' | sed -n "$1p" | cut -d'|' -f2; }
view_line() { tree | grep -F 'TRTVIEWFRAMEEX|' | head -1; }
await_text() {
  local i
  for i in $(seq 1 50); do tree | holds -F -- "$1" && return 0; sleep 0.3; done
  return 1
}

mkdir -p run
open_blank_view "$work_w\\INVOICE.BLW" "$caption"
shot blankpage-opened

# 1. The discount typed; Ctrl+Enter runs the program: three rows, none left over, the total right.
xdotool type --delay 80 '10'; sleep 0.3
xdotool key ctrl+Return; sleep 2
await_text 'TRTVIEWFRAMEEX|Строк 3, прежних 0, итого верно|' || fail "the first run: $(view_line)"
shot blankpage-recalculated

# 2. A second recalculation starts from the page of the file: the rows are not doubled, the discount stays.
xdotool key ctrl+Return; sleep 2
await_text 'TRTVIEWFRAMEEX|Строк 3, прежних 0, итого верно|' || fail "the second run: $(view_line)"
[ "$(edit_text 1)" = "10" ] || fail "the second recalculation lost the discount: '$(edit_text 1)'"
tree | holds -F 'повторяющийся идентификатор' && fail "the copies were reported as duplicates"
shot blankpage-second-recalc
# The typed input is offered to the blank's archive on closing: not kept.
drop_typed_blank "test blank"
close_program "$pid" "$main"
echo "PASS"
