#!/usr/bin/env bash
# Drives printing of the journal as a user, with real keys and the mouse on the
# X display (xdotool), in a fresh folder: a journal of twelve operations takes
# several pages between wide top and bottom margins, the titles on the first
# page only. Файлы →
# Предварительный просмотр opens the preview over the main window, which is
# disabled meanwhile; PageDown, End and Home turn its pages and the toolbar's
# buttons follow; the mouse on "Следующая страница" turns a page; the zoom list
# shows the page at 100 percent; "Печатать" prints every page to the PDF queue
# ($TRW_PDF_DIR), each with its page number, every operation once; Esc
# closes the preview and gives the main window back.
# With TRW_SHOT_DIR set, screenshots and a picture of a printed page are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
journal='Хозяйственные Операции'
preview='Просмотр'
# The preview's part of the window tree.
preview_tree() { dialog_tree "$preview"; }
# Whether the bar's button of the command is enabled.
button_on() { preview_tree | holds -E "^ +TBButton\|$1\|"; }
# Waits until the button of the command is enabled (on) or disabled (off).
await_button() {
  local i
  for i in $(seq 1 40); do
    if [ "$2" = on ]; then button_on "$1" && return 0; else preview_tree | holds -E "^ +!TBButton\|$1\|" && return 0; fi
    sleep 0.25
  done
  return 1
}
at_of() { preview_tree | grep -E -m1 -- "$1" | awk -F'|' '{ print $NF }'; }
# Файлы → Предварительный просмотр: the sixth menu, fourth item from its end.
menu_preview() {
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  for k in Right Right Right Right Right; do xdotool key $k; sleep 0.2; done
  for k in Up Up Up Up; do xdotool key $k; sleep 0.2; done
  shot preview-item
  xdotool key Return
}

# 1. The first start makes the default database; its Administrator sets a password.
first_start
close_main

# 2. A journal of several pages: twelve operations of today, stored with the
# program closed, and top and bottom margins of 130 millimetres in
# the print settings of the user's settings file, as the print setup keeps them.
wine "$bin/opendb.exe" 'DATA\TR' --password "$password" --add-ops 12 >opendb.log 2>&1 &&
  grep -q 'STORED 12 operations' opendb.log || fail "the operations are not stored: $(cat opendb.log)"
ini=$(find "$work" "$WINEPREFIX/drive_c/windows" -maxdepth 1 -iname 'trw.ini' 2>/dev/null | head -1)
[ -n "$ini" ] || fail "no TRW.INI after the first start"
# Sets a key of section [Printer], adding the key or the section when missing.
printer_key() {
  awk -v key="$1" -v value="$2" 'BEGIN { IGNORECASE = 1 }
    /^\[/ { if (inp && !done) { print key "=" value "\r"; done = 1 } inp = ($0 ~ /^\[Printer\]/) }
    inp && index(tolower($0), tolower(key) "=") == 1 { if (!done) print key "=" value "\r"; done = 1; next }
    { print }
    END { if (!done) { if (!inp) print "[Printer]\r"; print key "=" value "\r" } }' "$ini" >"$ini.new" && mv "$ini.new" "$ini"
}
printer_key FieldT 130
printer_key FieldB 130
# Titles on the first page only: the other pages still keep room for their number.
printer_key TitlesOnEach OFF
grep -q '^FieldT=130' "$ini" && grep -q '^FieldB=130' "$ini" || fail "the margins are not in $ini"

# 3. The journal, then its preview from the menu.
log_in
menu_journal
await_tree "\|$journal\|" || fail "Операции → Журнал opens no journal"
sleep 1
menu_preview
win=$(await "$preview") || fail "Файлы → Предварительный просмотр opens no preview: $(tree)"
await_button 3023 on || fail "the preview shows one page only: $(preview_tree)"
xdotool windowfocus "$win" 2>/dev/null
sleep 0.5; shot preview-page1
tree | holds -E "^!.*\|$title" || fail "the main window is not disabled under the preview: $(tree)"
preview_tree | holds -E '^ +!TBButton\|3021\|' || fail "Первая страница is enabled on page 1"
preview_tree | holds -E '^ +!TBButton\|3022\|' || fail "Предыдущая страница is enabled on page 1"

# 4. PageDown turns to page 2; End to the last; Home back to the first.
xdotool key Next
await_button 3021 on || fail "PageDown did not turn the page"
xdotool key End
await_button 3024 off || fail "End did not go to the last page"
preview_tree | holds -E '^ +!TBButton\|3023\|' || fail "Следующая страница is enabled on the last page"
xdotool key Home
await_button 3021 off || fail "Home did not go to the first page"
# 5. The mouse on the toolbar's "Следующая страница".
xdotool mousemove $(at_of '^ +TBButton\|3023\|') click 1
await_button 3022 on || fail "the click on Следующая страница did not turn the page"
shot preview-page2

# 6. The zoom list: 100 percent makes the page larger than the area.
page_before=$(at_of '^ +TrPreviewPage\|')
xdotool mousemove $(at_of '^ +ComboBox\|') click 1
sleep 0.7
xdotool key Down; sleep 0.2; xdotool key Return
for i in $(seq 1 20); do
  [ "$(at_of '^ +TrPreviewPage\|')" != "$page_before" ] && break
  sleep 0.25
done
[ "$(at_of '^ +TrPreviewPage\|')" != "$page_before" ] || fail "the zoom list did not change the page: $(preview_tree)"
xdotool windowfocus "$win" 2>/dev/null
sleep 0.5; shot preview-zoom100
xdotool key Down Down Down; sleep 0.5; shot preview-zoom100-scrolled

# 7. "Печатать" prints every page to the PDF queue.
pdfs_before=$(ls "$TRW_PDF_DIR" 2>/dev/null | sort)
xdotool mousemove $(at_of '^ +TBButton\|3011\|') click 1
pdf=""
for i in $(seq 1 150); do
  pdf=$(comm -13 <(echo "$pdfs_before") <(ls "$TRW_PDF_DIR" 2>/dev/null | sort) | grep '\.pdf$' | head -1)
  [ -n "$pdf" ] && grep -q '%%EOF' "$TRW_PDF_DIR/$pdf" 2>/dev/null && break
  sleep 0.2
done
[ -n "$pdf" ] && grep -q '%%EOF' "$TRW_PDF_DIR/$pdf" || fail "Печатать printed nothing: $(tree)"
printed=$(pdftotext -layout "$TRW_PDF_DIR/$pdf" - 2>/dev/null)
pages=$(pdfinfo "$TRW_PDF_DIR/$pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
echo "printed from the preview: $pages pages"
[ "${pages:-0}" -ge 3 ] || fail "the preview printed ${pages:-no} pages"
for p in $(seq 1 "$pages"); do
  echo "$printed" | holds "стр\.$p\b" || fail "printed page $p has no page number"
done
echo "$printed" | holds -F -- "$journal" || fail "the printed journal has no title"
for n in $(seq 1 12); do
  [ "$(echo "$printed" | grep -c -E "operation $n( |\$)")" = 1 ] || fail "operation $n is not printed once"
done
[ -n "${TRW_SHOT_DIR:-}" ] && pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$TRW_PDF_DIR/$pdf" "$TRW_SHOT_DIR/printed-page1"

# 8. Esc closes the preview; the main window is enabled again.
xdotool windowfocus "$win" 2>/dev/null
xdotool key Escape
gone=""
for i in $(seq 1 40); do
  windows | holds -F -- "$preview" || { gone=1; break; }
  sleep 0.25
done
[ -n "$gone" ] || fail "Esc did not close the preview"
tree | holds -E "^!.*\|$title" && fail "the main window stays disabled after the preview"
sleep 0.5; shot preview-closed
close_main
echo "print: the preview turned its $pages pages by keys and mouse, zoomed, printed them all to the PDF queue and closed with Esc"
