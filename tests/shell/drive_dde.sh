#!/usr/bin/env bash
# Drives the program's DDE server as a user and a spreadsheet would: the
# program runs on a hand-checked journal; our own DDE client (on the DDE
# management library's client calls) asks it from another process. Covered:
# the topic list asked in lower case; a turnover sheet that is not open is
# opened by its topic's request and answers its cells; rows 2-3, columns 1-2
# as four texts with tabs and a carriage return after each row; a second
# corner above the first collapses to one cell; one corner alone answers no
# data; "[calculate(...)]" in lower case, then "S" and "R" of "CALC" (a second
# "R" no data); Ctrl+Insert copies the current row with its DDE link; a link
# advised on the sheet gets the new figures after an operation is added and
# F9 recounts the sheet. With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
turnover='Оборотная ведомость'
# Our DDE client; its answers in UTF-8.
dde() { wine "$bin/ddeclient.exe" "$@" 2>/dev/null | tr -d '\r' | iconv -f CP1251 -t UTF-8; }
# The answer of one request on a topic (the line after CONNECTED).
ask() { dde connect "$1" request "$2" | sed -n 2p; }

first_start
close_main
wine "$bin/opendb.exe" 'DATA\TR' --password "$password" \
  --add-scet 50 --add-scet 51 --add-scet 60 --add-scet 62 --scet-flags 60 2 --scet-flags 62 3 \
  --add-op '05.03.2026 50 62 30000' --add-op '15.03.2026 60 51 40000' >opendb.log 2>&1 ||
  fail "the journal was not stored: $(cat opendb.log)"
wine "$bin/setcfg.exe" --report-period 01.03.2026 01.04.2026 --report-flags 0 >setcfg.log 2>&1 ||
  fail "settings not written: $(cat setcfg.log)"
log_in
main=$(await "$title")

# 1. The topic list, asked in lower case: "SYSTEM" alone, no sheet is open.
topics=$(dde connect system request topics)
echo "$topics"
echo "$topics" | holds '^DATA SYSTEM$' || fail "the topic list: $topics"

# 2. The sheet's topic, not open: the request opens it and answers its cells.
sheet="$turnover Март 2026 г."
answer=$(dde connect "$sheet" request r1c1:r3c4)
echo "$answer"
await_tree "\|$turnover" || fail "the sheet's topic opened no sheet: $(tree)"
shot dde-opened
topics=$(dde connect SYSTEM request TOPICS)
echo "$topics"
topic=$(echo "$topics" | sed 's/^DATA //' | tr ',' '\n' | grep -F "$turnover" | head -1)
[ -n "$topic" ] || fail "the open sheet is no topic: $topics"
data=$(dde connect "$topic" request r1c1:r3c4)
echo "$data"
echo "$data" | holds '^DATA ' || fail "the sheet answers no cells: $data"

# 3. Rows 2-3, columns 1-2: four texts, each followed by a tab, CR after each row.
four=$(ask "$topic" r2c1:r3c2)
echo "$four"
echo "$four" | holds -E '^DATA [^\\]*\\t[^\\]*\\t\\r[^\\]*\\t[^\\]*\\t\\r$' || fail "rows 2-3, columns 1-2: $four"
# 4. A second corner above and left of the first: the one cell of row 2, column 1.
one=$(ask "$topic" r3c2:r2c1)
cell=$(echo "$four" | sed -E 's/^DATA ([^\\]*)\\t.*/\1/')
[ "$one" = "DATA $cell\\t\\r" ] || fail "r3c2:r2c1 is not the cell r2c1 ($cell): $one"
# 5. One corner alone: no data.
[ "$(ask "$topic" r2c1)" = NODATA ] || fail "one corner answered data"

# 6. The calculation: lower case command, status before the result, the result once.
calc=$(dde connect SYSTEM execute '[calculate(2+3*4)]' connect CALC request S request R request R)
echo "$calc"
[ "$(echo "$calc" | sed -n 2p)" = ACK ] || fail "the calculation is not acknowledged: $calc"
echo "$calc" | sed -n 4p | holds '^DATA Processed\\0$' || fail "S did not answer Processed: $calc"
echo "$calc" | sed -n 5p | holds '^DATA 14\(\.0*\)\?\\0$' || fail "R did not answer the value: $calc"
[ "$(echo "$calc" | sed -n 6p)" = NODATA ] || fail "a second R answered: $calc"
[ "$(dde connect SYSTEM execute '[OPEN("x.xls")]')" = "$(printf 'CONNECTED\nNACK')" ] || fail "another command was taken"

# 7. Ctrl+Insert on the sheet: the current row with its link "TRW", topic and
# item; the item asked over DDE gives the copied cells.
to_front "$main"
xdotool key ctrl+Insert; sleep 1
clip=$(dde clipboard)
echo "$clip"
link=$(echo "$clip" | sed -n 's/^LINK //p')
item=$(echo "$link" | grep -o -E 'r[0-9]+c1:r[0-9]+c7')
row=$(echo "$item" | sed -E 's/^r([0-9]+)c1:r\1c7$/\1/; t; d')
[ "$link" = "TRW\\0$topic\\0$item\\0\\0" ] || row=""
[ -n "$row" ] || fail "no DDE link of the current row: $clip"
copied=$(echo "$clip" | sed -n 's/^TEXT //p')
linked=$(ask "$topic" "r${row}c1:r${row}c7" | sed 's/^DATA //; s/\\t\\r$/\\r/')
[ "$copied" = "$linked\\0" ] || fail "the copy ($copied) is not the linked cells ($linked)"
shot dde-copied

# 8. A link advised on the sheet, then an operation added and F9: the new figures arrive.
# Straight to the file: a pipe would hold the lines back until the end.
wine "$bin/ddeclient.exe" connect "$topic" advise r1c1:r9c8 60 >advise.raw 2>/dev/null &
client=$!
for i in $(seq 1 50); do grep -q ADVISING advise.raw && break; sleep 0.3; done
grep -q ADVISING advise.raw || fail "the advise loop did not start: $(cat advise.raw)"
wine "$bin/opendb.exe" 'DATA\TR' --password "$password" --add-op '20.03.2026 50 51 777' >>opendb.log 2>&1 ||
  fail "the operation was not added: $(tail -3 opendb.log)"
to_front "$main"
# The program takes in the other process's operation at its next look at the
# change journal: F9 again until the sheet has it (and the link its figures).
for i in $(seq 1 15); do
  xdotool key F9; sleep 2
  grep -q '^ADVISE .*307,77' advise.raw && break
done
shot dde-advised
iconv -f CP1251 -t UTF-8 advise.raw | tr -d '\r' >advise.log
cat advise.log
grep -q '^ADVISE .*307,77' advise.log || fail "the link got no new figures"
kill "$client" 2>/dev/null
close_program "$pid" "$main"
pid=""
echo "dde: topics, a sheet opened by its topic, ranges, one corner refused, the calculation, the linked copy, an advised link"
