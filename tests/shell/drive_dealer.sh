#!/usr/bin/env bash
# Drives what the program shows of its dealer and its tips, and the pending
# database move, as a user with real keys (xdotool), in a fresh folder. The
# program runs from a folder of its own (links to the built one) that takes
# the dealer's files and the tips: Справка → Ваш дилер shows dealer.jpg at
# its own size and, with dealer.htd in its place, the page as text in the
# browser dialog; a tip of the day opens over the main window at the start,
# and no second one the same day; START.INF moves the program to another
# database before it opens and is gone afterwards, while a line of it in
# lower case is ignored. With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
data=$(cd "$(dirname "${BASH_SOURCE[0]}")/data" && pwd)
drive_begin "$1"
own="$work/bin"
mkdir -p "$own"
for f in "$bin"/*; do ln -s "$f" "$own/"; done
bin="$own"
work_w=$(winepath -w "$work" 2>/dev/null)
dealer='Ваш дилер'
tip='Совет дня'
# Справка, the last menu of the bar: "Ваш дилер" stands just above "О программе",
# its last item.
menu_dealer() {
  local w
  w=$(await "$title") && xdotool windowfocus "$w" 2>/dev/null
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  # Left of the first menu stands the window's system menu, left of that the last menu.
  xdotool key Left; sleep 0.3; xdotool key Left; sleep 0.5
  xdotool key Up; sleep 0.2; xdotool key Up; sleep 0.3
  shot "menu-$1"
  xdotool key Return; sleep 1
}
# The size of the X window whose name is exactly the text.
size_of() { xdotool search --onlyvisible --name "^$1\$" getwindowgeometry 2>/dev/null | sed -n 's/.*Geometry: //p' | head -1; }

# 1. The first start: no dealer's file, no tips.
first_start
close_main

# 2. dealer.jpg: the picture in a dialog of no title, its client area the
# picture's 160x100; Escape closes it.
cp "$data/dealer.jpg" "$own/"
log_in
before=$(tree | grep -c -E '^#32770\|')
menu_dealer jpg
await_tree '^#32770\|\|' || fail "Ваш дилер shows no picture: $(tree)"
sleep 0.5; shot dealer-jpg
picture=$(xdotool search --onlyvisible --name '^$' 2>/dev/null | while read -r w; do
  xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: //p'; done | sort -u | tr '\n' ' ')
echo "$picture" | holds -E '(^| )16[0-9]x1[0-2][0-9]( |$)' || fail "no window of the picture's size: $picture"
xdotool key Escape; sleep 0.5
[ "$(tree | grep -c -E '^#32770\|')" = "$before" ] || fail "Escape did not close the picture: $(tree)"
close_main

# 3. dealer.htd (the picture taken away: it would come first): the page as
# formatted text in the browser dialog; Enter closes it.
rm "$own/dealer.jpg"
cp "$data/dealer.htd" "$data/contacts.htm" "$own/"
log_in
menu_dealer htd
await "$dealer" >/dev/null || fail "Ваш дилер opens no browser dialog: $(tree)"
sleep 1; shot dealer-htd
page=$(dialog_tree "$dealer" | grep -E '^ +RichEdit20W\|')
# The tree shows each paragraph's end as blanks.
echo "$page" | holds -E 'ООО «Региональный поставщик» +Продажа, установка и сопровождение программы\.' ||
  fail "the page is not shown as text: $(dialog_tree "$dealer")"
echo "$page" | holds -E '• Телефон: \(495\) 123-45-67 +• Адрес' || fail "the list is not shown: $page"
echo "$page" | holds -F 'Все контакты · Сайт' || fail "the links are not shown: $page"
echo "$page" | holds -F '<' && fail "tags are shown: $page"
xdotool key Return
gone "$dealer" || fail "Enter did not close the browser dialog"
close_main

# 4. A tip of the day over the main window at the start; "Закрыть" closes it.
# The next start the same day shows none.
mkdir "$own/TIPS"
printf '<h3>Совет</h3><p>Клавиша <b>F1</b> открывает справку.</p>' | iconv -f UTF-8 -t CP1251 >"$own/TIPS/f1.htm"
printf '<p>Второй совет.</p>' | iconv -f UTF-8 -t CP1251 >"$own/TIPS/second.htm"
start
await "$tip" >/dev/null || fail "no tip of the day at the start: $(tree)"
await_login "with a tip"
sleep 1; shot tip
dialog_tree "$tip" | holds -E 'Совет +Клавиша F1 открывает справку\.' || fail "the first tip is not shown: $(dialog_tree "$tip")"
xdotool type --delay 50 "$password"; xdotool key Return
sleep 2
# Without a window manager the main window, made active by the login, stands
# over the tip it owns: the tip is raised first.
xdotool windowraise "$(await "$tip")" 2>/dev/null; sleep 0.5
shot tip-raised
click "$tip" '^ +Button\|Закрыть\|' || fail "the tip has no close button: $(dialog_tree "$tip")"
# Seen in the program's own windows: the display may keep the closed window's
# name a while.
for i in $(seq 1 30); do tree | holds -F -- "|$tip|" || break; sleep 0.3; done
tree | holds -F -- "|$tip|" && fail "Закрыть did not close the tip"
shot tip-closed
close_main
log_in
tree | holds -F -- "|$tip|" && fail "a second tip the same day"
close_main

# 5. START.INF beside the start folder moves the program to another database
# before it opens (its Administrator logs in without a password), and goes.
mkdir -p OTHER/TR
wine "$bin/opendb.exe" 'OTHER\TR' --add-scet 51 >other.log 2>&1 || fail "no other database: $(cat other.log)"
printf '[Base]\r\nName=Other\r\n' >OTHER/TR/TRW.DCF
printf '  NewBasePath =  %s\\OTHER\\TR  \r\n' "$work_w" >START.INF
start
await_login "on the database of START.INF"
sleep 1; shot start-inf-login
dialog_tree "$login" | holds -F 'OTHER\TR|' && dialog_tree "$login" | holds -F '|Other|' || fail "the login is not to the database of START.INF: $(dialog_tree "$login")"
[ -e START.INF ] && fail "START.INF is still there after the start"
xdotool key Return
main_alone || fail "the Administrator of the other database was not let in without a password"
close_main
grep -a -q -F 'OTHER' TRWN8.CFG || fail "the configuration does not keep the other database"
# A line in lower case moves nothing; the file goes all the same.
printf 'newbasepath = %s\\DATA\\TR\r\n' "$work_w" >START.INF
start
await_login "after a lower-case START.INF"
sleep 1
xdotool key Return
main_alone || fail "the lower-case line moved the program off the other database"
[ -e START.INF ] && fail "START.INF is still there"
close_main
echo "OK"
