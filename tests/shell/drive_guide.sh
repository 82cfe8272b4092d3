#!/usr/bin/env bash
# Drives the guide as a user, with real keys and clicks (xdotool): Alt+F1
# opens it on its first page, titled after the page; Окна → Новое окно opens
# a second guide window on the same page; a click on a "tr:" link of a page
# opens the journal; another program's link (WM_COPYDATA) opens the chart of
# accounts, while a link that would run code is refused; "TR:" on the command
# line runs its link at the start. With TRW_SHOT_DIR
# set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
built="$bin"
own="$work/bin"
mkdir -p "$own"
for f in "$built"/*; do [ "$(basename "$f")" = docs ] || ln -s "$f" "$own/"; done
cp -rL "$built/docs" "$own/docs"
bin="$own"
guide='Путеводитель'
journal='Хозяйственные Операции'
chart='План Счетов'
# The text of the guide window's page whose title is given.
page_of() {
  tree | awk -v t="|$guide - $1|" 'index($0, t) { on = 1; next } on && /RichEdit20W\|/ { print; exit }'
}
await_page() {
  local i
  for i in $(seq 1 40); do [ -n "$(page_of "$1")" ] && return 0; sleep 0.3; done
  return 1
}

# 1. Alt+F1: the guide on its first page, titled after it.
first_start
to_main
xdotool key alt+F1
await_page 'С чего начать' || fail "Alt+F1 opens no guide on its first page"
page_of 'С чего начать' | holds -F 'Записать хозяйственную операцию' || fail "the first page is not shown: $(page_of 'С чего начать')"
sleep 0.5; shot guide-index

# 2. A page made of one link; a second window reads it anew.
link='Открыть журнал хозяйственных операций'
{
  printf '<html><head><meta charset="utf-8"><title>Ссылки</title></head><body><p><a href="tr:menu(Операции:Журнал)">'
  for i in $(seq 1 60); do printf '%s ' "$link"; done
  printf '</a></p></body></html>\n'
} > "$own/docs/guide/tr8/index.html"
menu_pick 'Окна' 'Новое окно' || fail "Окна → Новое окно is not offered in the guide"
await_page 'Ссылки' || fail "no second guide window: $(tree | grep -F "$guide")"
[ "$(tree | grep -c -F "|$guide - ")" = 2 ] || fail "not two guide windows: $(tree | grep -F "$guide")"
sleep 0.5; shot guide-second

# 3. A click on the page's link runs it: the journal opens.
at=$(page_of 'Ссылки' | awk -F'|' '{ print $NF }')
xdotool mousemove $at click 1
await_tree "\|$journal\|" || fail "the page's link opens no journal"
sleep 0.5; shot guide-link-journal

# 4. Another program's links: a window opens; code is refused.
answer=$(wine "$bin/sendlink.exe" 'Тарвель' "account($chart, 50)" 2>/dev/null | tr -d '\r')
[ "$answer" = 1 ] || fail "the chart link was answered '$answer'"
await_tree "\|$chart\|" || fail "the sent link opens no chart"
answer=$(wine "$bin/sendlink.exe" 'Тарвель' 'function(util, Run, x)' 2>/dev/null | tr -d '\r')
[ "$answer" = 0 ] || fail "another program's code link was answered '$answer'"
sleep 0.5; shot guide-sent-link
close_main

# 5. "TR:" on the command line: the link runs once the program is up.
start '/TR:menu(Операции:Журнал)'
await_login
sleep 1
xdotool type --delay 50 "$password"; xdotool key Return
main_alone || fail "the login did not open the program"
await_tree "\|$journal\|" || fail "TR: on the command line opens no journal"
close_main
echo "guide drive passed"
