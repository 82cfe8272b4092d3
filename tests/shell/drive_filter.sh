#!/usr/bin/env bash
# Drives the journal's operations filter with real keys and the mouse on the X
# display (xdotool): in the journal Ctrl+A opens "Фильтр хозяйственных
# операций"; switched on with a content pattern, OK leaves only the matching
# operations in the journal (printed onto the PDF queue to see them);
# "Сохранить" writes the filter into a file of the filters folder, whose name
# the dialog then shows; "Сброс" followed by "Отмена" leaves the filter as it
# was; at exit the filter is kept in its file, and the next start filters the
# journal the same way.
# With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
journal='Хозяйственные Операции'
dialog='Фильтр хозяйственных операций'
save_title='Запись фильтра на диск'
# The centre of the field a label stands before (labels come just before their fields).
field_after() { dialog_tree "$dialog" | grep -F -A1 -- "|$1|" | tail -1 | awk -F'|' '{ print $NF }'; }
type_into() {
  local at
  at=$(field_after "$1")
  [ -n "$at" ] || fail "no field after $1: $(dialog_tree "$dialog")"
  xdotool mousemove $at click 1; sleep 0.3
  xdotool key End shift+Home; sleep 0.2
  xdotool type --delay 50 "$2"; sleep 0.3
}
open_filter() {
  xdotool key ctrl+a
  await "$dialog" >/dev/null || fail "Ctrl+A opens no filter dialog: $(tree)"
  sleep 1
}
press() { click "$dialog" "^ +Button\|$1\|" || fail "no button $1: $(dialog_tree "$dialog")"; }
# F3 and Enter: the operations of the printed journal, one content a line.
printed_contents() {
  local before text
  before=$(ls "$TRW_PDF_DIR" 2>/dev/null | sort)
  xdotool key F3; sleep 2
  xdotool key Return
  text=$(new_pdf_text "$before" "$journal") || fail "F3 and Enter printed no journal: $(tree)"
  echo "$text" | grep -o -E '(cash|bank) (in|out)'
}
# Starts the program on database A and opens its journal.
start_journal() {
  start_on one 'A\TR'
  menu_journal
  await_tree "\|$journal\|" || fail "no journal $1"
  sleep 1
}
# The printed journal shows these contents, comma-separated.
journal_shows() {
  local shown
  shown=$(printed_contents | tr '\n' ',')
  [ "$shown" = "$1" ] || fail "$2 the journal shows: $shown"
}

work_w=$(winepath -w "$work" 2>/dev/null)
mkdir -p A/TR one
wine "$bin/opendb.exe" 'A\TR' --add-scet 50 --add-scet 51 --add-scet 60 \
  --add-named-op 05.03.2026 'cash in' 50 60 10000 --add-named-op 06.03.2026 'bank in' 51 60 20000 \
  --add-named-op 07.03.2026 'cash out' 60 50 3000 >a.log 2>&1 || fail "database A: $(cat a.log)"

# 1. The journal, then its filter: switched on, with the content "cash*".
start_journal "at the start"
journal_shows "cash in,bank in,cash out," "before the filter"
open_filter
shot filter-dialog
for part in 'Шаблоны' 'Диапазоны' 'Параметры' 'Пр&изнак выключения' 'С&брос' '&Открыть' '&Сохранить'; do
  dialog_tree "$dialog" | holds -F -- "|$part|" || fail "the dialog lacks $part: $(dialog_tree "$dialog")"
done
click "$dialog" '^ +Button\|&Фильтр включен\|' || fail "no switch in the dialog"
sleep 0.3
type_into 'С&одержания' 'cash*'
shot filter-typed
press '(OK|ОК)'
gone "$dialog" || fail "OK did not close the dialog"
sleep 2; shot journal-filtered
journal_shows "cash in,cash out," "filtered,"

# 2. Saved into KASSA.FLT of the filters folder; the dialog shows the name.
open_filter
dialog_tree "$dialog" | holds -F '|cash*|' || fail "the dialog does not show the pattern again"
press '&Сохранить'
await "$save_title" >/dev/null || fail "Сохранить shows no file dialog"
sleep 1
xdotool type --delay 50 KASSA; sleep 0.3
xdotool key Return
gone "$save_title" || fail "the file dialog stays"
sleep 1
flt=$(find "$work/one" -iname 'KASSA.FLT' | head -1)
[ -n "$flt" ] || fail "no KASSA.FLT: $(find "$work/one")"
grep -a -q 'cash\*' "$flt" || fail "the file lacks the pattern: $(cat "$flt")"
dialog_tree "$dialog" | holds -F '|KASSA.FLT|' || fail "the dialog does not show the file name: $(dialog_tree "$dialog")"
shot filter-saved
press '(OK|ОК)'
gone "$dialog" || fail "OK did not close the dialog"
sleep 1

# 3. Reset, then Cancel: nothing changed.
open_filter
press 'С&брос'
sleep 1
dialog_tree "$dialog" | holds -F '|cash*|' && fail "Сброс left the pattern"
shot filter-reset
press 'Отмена'
gone "$dialog" || fail "Отмена did not close the dialog"
sleep 1
journal_shows "cash in,cash out," "after Сброс and Отмена"
# The exit writes the filter into its file again.
rm -f "$flt"
close_program "$pid" "$main"
pid=""
flt=$(find "$work/one" -iname 'KASSA.FLT' | head -1)
[ -n "$flt" ] || fail "the exit did not keep the filter in KASSA.FLT: $(find "$work/one")"
grep -a -q 'cash\*' "$flt" || fail "the kept file lacks the pattern: $(cat "$flt")"

# 4. The next start reads the filter from its file: the journal is filtered again.
start_journal "at the second start"
journal_shows "cash in,cash out," "at the second start"
close_program "$pid" "$main"
pid=""
echo "journal filter: switched on with a pattern, saved to its file, reset and cancelled, kept over a restart"
