#!/usr/bin/env bash
# The chart of a filled blank: a blank whose program fills a bar chart of four
# items opens with "/BLW:OPEN=", runs its program at once, and the chart
# library draws the bars in the chart's cells; a recalculation draws them
# again. With TRW_SHOT_DIR set, screenshots are left there (blankchart-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
caption='Chart test'

mkdir -p A/TR
wine "$bin/opendb.exe" 'A\TR' >db.log 2>&1 || fail "database: $(cat db.log)"
wine "$bin/make_chart_blank.exe" "$work_w\\SALES.BLW" "$caption" 2>/dev/null || fail "no test blank"

# The share of strongly coloured pixels (bars; text, frames and the window's
# greys are not) in the view's client area, in per cent.
coloured() {
  local at x y
  at=$(tree | grep -F "TRTVIEWINGMACHINE|" | head -1 | awk -F'|' '{ print $NF }')  # its centre
  x=$((${at% *} - 340)); y=$((${at#* } - 190))
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] || return 1
  import -window root "$work/view.png" 2>/dev/null || return 1
  convert "$work/view.png" -crop 680x380+$x+$y +repage -colorspace HSL -channel G -separate \
    -threshold 25% -format '%[fx:int(mean*1000)/10]' info: 2>/dev/null
}

start_with run "$work_w\\A\\TR" "/BLW:OPEN=$work_w\\SALES.BLW"
await_text "TRTVIEWFRAMEEX|$caption|" || fail "/BLW:OPEN opened no blank view"
sleep 2
shot blankchart-opened
tree | grep -F "TRTVIEW" | head -5

# 1. The program ran at once and the chart shows its bars.
share=$(coloured) || fail "no screenshot"
echo "coloured: $share%"
awk -v s="$share" 'BEGIN { exit !(s >= 1) }' || fail "the chart shows no bars ($share% coloured)"

# 2. A recalculation fills the chart again: the same bars, not doubled or gone.
xdotool key ctrl+Return; sleep 2
shot blankchart-recalculated
again=$(coloured) || fail "no screenshot"
echo "coloured after recalculation: $again%"
awk -v a="$share" -v b="$again" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d < 1) }' ||
  fail "the recalculation changed the chart ($share% then $again% coloured)"
close_program "$pid" "$main"

# 3. In the blank editor the chart is a framed placeholder; Enter on it opens its properties.
start_with edit "$work_w\\A\\TR" "/BLW:EDIT=$work_w\\SALES.BLW"
await_text "TRTBLANKEDITOREX|Редактор бланков - $caption|" || fail "/BLW:EDIT opened no blank editor"
sleep 1
shot blankchart-editor
at=$(tree | grep -F "TRTBLANKEDITOR|" | head -1 | awk -F'|' '{ print $NF }')
xdotool mousemove $((${at% *} - 140)) $((${at#* } - 40)) click 1; sleep 0.5
xdotool key Return; sleep 1
await_text 'Параметры графика' || fail "Enter on the chart opened no properties dialog"
tree | grep -F 'Edit|ПРОДАЖИ|' >/dev/null || fail "the dialog does not show the chart's variable: $(dialog_tree 'Параметры графика')"
shot blankchart-properties
xdotool key Escape; sleep 0.8
close_program "$pid" "$main"
echo "PASS"
