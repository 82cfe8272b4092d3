#!/usr/bin/env bash
# Blanks through XML by the start-up actions, the program quitting by itself
# ("/Q"): in the hidden mode (the access code of the settings given with "/A:")
# "/BLW:IMPORT" makes a blank with every kind of object and two events from
# XML and "/BLW:DUMPALL" writes it again, xmllint reading it and a second
# round giving the same document; without the mode only the header and the
# formula section travel. "DUMPTEXT" writes the formula section, "/E:BLANKS="
# the list of blanks, and a blank that does not load is written with no box
# and no window left.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
data="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/data/blankxml"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
code='Q7ZX'

mkdir -p A/TR run/BLANKS
wine_once wine "$bin/opendb.exe" 'A\TR' >db.log 2>&1 || fail "database: $(cat db.log)"
cp "$data/ALLKINDS.xml" .
printf 'not a blank at all' > run/BLANKS/BAD.BLW
printf '[Blanks]\r\nXmlAccessCode=%s\r\n' "$code" > run/TR.INI

# Starts the program in run/ with the arguments, logs in and waits until it
# has quit by itself; a box or window other than the start's warnings fails.
run_quitting() {
  cd "$work/run"
  wine "$bin/TRWN8A.exe" /NOSPLASH /NODUPCHECK "/DB:$work_w\\A\\TR" "$@" /Q &
  pid=$!
  cd "$work"
  await_login "$*"
  sleep 1
  xdotool key Return
  local i others
  for i in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    others=$(windows | grep -v -F -- "$title" | grep -v -F -- "$login" | grep -v -E '^[0-9]+ *$')
    if [ -n "$others" ]; then
      echo "$others" | holds -F 'Внимание' || fail "a window showed: $others"
      xdotool windowfocus "$(echo "$others" | head -1 | cut -d' ' -f1)"; xdotool key Return
    fi
    sleep 0.3
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not quit after its actions ($*)"
  wait "$pid" || fail "exit code not 0 ($*)"
  pid=""
}
# The XML of a file, checked by xmllint, in UTF-8.
xml_of() {
  [ -f "$1" ] || fail "no file $1"
  xmllint --noout "$1" || fail "$1 is not well-formed"
  iconv -f cp1251 -t utf-8 "$1"
}
objects_of() { xml_of "$1" | grep -o '<object type="[^"]*"' | sort | uniq | tr '\n' ' '; }

# 1. Hidden mode: XML -> blank -> XML -> blank -> XML.
b="$work_w\\run\\BLANKS"
run_quitting "/A:${code,,}" "/BLW:IMPORT=($work_w\\ALLKINDS.xml):($b\\ALL.BLW)" \
  "/BLW:DUMPALL=($b\\ALL.BLW):($work_w\\ALL2.XML)" "/BLW:IMPORT=($work_w\\ALL2.XML):($b\\ALL3.BLW)" \
  "/BLW:DUMPALL=($b\\ALL3.BLW):($work_w\\ALL3.XML)"
[ -f run/BLANKS/ALL.BLW ] || fail "IMPORT made no blank"
kinds=$(objects_of ALL2.XML)
want='<object type="button" <object type="checkbox" <object type="frame" <object type="image" <object type="input field" <object type="output field" <object type="page_break" '
[ "$kinds" = "$want" ] || fail "the written blank holds the objects: $kinds"
all2=$(xml_of ALL2.XML)
grep -q '<event name="Очистка">' <<<"$all2" || fail "the event Очистка was not written"
grep -q '<event name="Timer:1000">' <<<"$all2" || fail "the timer event was not written"
grep -q '<line>  Сумма:</line>' <<<"$all2" || fail "the page text was not written"
grep -q '<alt_title>All kinds</alt_title>' <<<"$all2" || fail "the title's second variant was not written"
cmp -s ALL2.XML ALL3.XML || { diff -u <(xml_of ALL2.XML) <(xml_of ALL3.XML) | head -20; fail "a second round changed the blank"; }
read_all=$(wine_once wine "$bin/make_blank.exe" --read "$b\\ALL3.BLW" 2>/dev/null | tr -d '\r')
grep -q '^objects: 8$' <<<"$read_all" || fail "the rebuilt blank reads: $read_all"

# 2. Without the mode (no "/A:"): the header and the formula section only; a
# blank that does not load is written quietly; the formula text; the list.
run_quitting "/BLW:DUMPALL=($b\\ALL.BLW):($work_w\\OPEN.XML)" "/BLW:IMPORT=($work_w\\OPEN.XML):($b\\OPEN.BLW)" \
  "/BLW:DUMPALL=($b\\BAD.BLW):($work_w\\BAD.XML)" "/BLW:DUMPTEXT=($b\\ALL.BLW):($work_w\\ALL.TXT)" \
  "/E:BLANKS=$work_w\\LIST"
open_xml=$(xml_of OPEN.XML)
grep -q '<title>Все виды</title>' <<<"$open_xml" || fail "the header did not travel"
grep -q '<line>ИТОГО = СУММА \* 2</line>' <<<"$open_xml" || fail "the formula section did not travel"
grep -q -E '<(text|objects|events)>' <<<"$open_xml" && fail "without the hidden mode the page travelled: $open_xml"
read_open=$(wine_once wine "$bin/make_blank.exe" --read "$b\\OPEN.BLW" 2>/dev/null | tr -d '\r')
grep -q '^objects: 0$' <<<"$read_open" || fail "without the hidden mode the import made objects: $read_open"
grep -q '<formulae' <<<"$(xml_of BAD.XML)" || fail "the blank that did not load was not written"
[ "$(tr -d '\r' < ALL.TXT | iconv -f cp1251 -t utf-8)" = "$(printf '// Итог вдвое больше суммы\nИТОГО = СУММА * 2')" ] ||
  fail "DUMPTEXT wrote: $(cat ALL.TXT)"
list=$(xml_of LIST.XML)
grep -q -E '<blank filename="[^"]*ALL3.BLW">' <<<"$list" || fail "the list of blanks lacks ALL3.BLW: $list"
grep -q '<part>Проверка</part>' <<<"$list" || fail "the list of blanks holds no headers: $list"
echo "PASS"
