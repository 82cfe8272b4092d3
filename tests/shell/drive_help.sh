#!/usr/bin/env bash
# Drives help as a user, with real keys (xdotool), in a fresh folder. The
# program runs from a folder of its own (links to the built one) whose "docs"
# is the help made from the user guide: F1 without a document window opens
# the contents, F1 in the journal its page; a keyword typed beside Указатель
# finds its page, Назад goes back; Справка → Содержание shows the contents.
# A file named docs beside the program is passed over for the current
# folder's docs; with no docs at all F1 shows nothing and the help commands
# are greyed. A list whose help names a page of compiled HTML help opens
# the system's help window on F1. With TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
own="$work/bin"
mkdir -p "$own"
for f in "$bin"/*; do ln -s "$f" "$own/"; done
bin="$own"
help='Справка'
journal='Хозяйственные Операции'
# The page the help window shows: its first paragraph is the page's heading.
heading() { dialog_tree "$1" | grep -E -m1 '^ +RichEdit20W\|' | cut -d'|' -f2 | sed 's/  .*//'; }
await_heading() {
  local i
  for i in $(seq 1 30); do
    [ "$(heading "${2:-$help}")" = "$1" ] && return 0
    sleep 0.3
  done
  return 1
}
close_help() {
  local w
  w=$(await "$help") || return 0
  xdotool windowfocus "$w" 2>/dev/null; sleep 0.3; xdotool key alt+F4
  gone "$help" || fail "the help window does not close"
}

# 1. The first start, then F1 with no document window: the contents.
first_start
to_main
xdotool key F1
await "$help" >/dev/null || fail "F1 opens no help: $(tree)"
await_heading 'Содержание' || fail "F1 does not show the contents: $(dialog_tree "$help")"
sleep 0.5; shot help-contents
dialog_tree "$help" | holds -F 'The journal of operations' || fail "the contents lack the journal's section"

# 2. A keyword typed beside Указатель finds its page; Назад goes back.
click "$help" '^ +Edit\|' || fail "no keyword field: $(dialog_tree "$help")"
xdotool type --delay 40 'journal filter'; sleep 0.3
xdotool key Return
await_heading 'The journal of operations' || fail "Указатель does not find the keyword: $(dialog_tree "$help")"
sleep 0.5; shot help-keyword
click "$help" '^ +Button\|Назад\|'
await_heading 'Содержание' || fail "Назад does not go back: $(heading "$help")"
# Указатель with an empty field: the whole index.
click "$help" '^ +Edit\|'; xdotool key End; for i in $(seq 1 20); do xdotool key BackSpace; done
click "$help" '^ +Button\|Указатель\|'
await_heading 'Указатель' || fail "Указатель shows no index: $(heading "$help")"
sleep 0.5; shot help-index
close_help

# 3. Справка → Содержание.
to_main
menu_pick Справка Содержание || fail "no Справка → Содержание: $(menus | grep -A20 'Справка' | head -30)"
await "$help" >/dev/null || fail "Справка → Содержание opens no help"
await_heading 'Содержание' || fail "Справка → Содержание shows $(heading "$help")"
close_help
# 4. F1 in the journal: the journal's page.
to_main
menu_journal
await_tree "\|$journal\|" || fail "no journal"
sleep 1
xdotool key F1
await "$help" >/dev/null || fail "F1 in the journal opens no help"
await_heading 'The journal of operations' || fail "F1 in the journal shows $(heading "$help")"
sleep 0.5; shot help-journal
close_help

close_main

# 5. A file named docs beside the program: the current folder's docs serve.
rm "$own/docs"
touch "$own/docs"
cp -r "$1/docs" "$work/docs"
sed -i 's|<h1>Содержание</h1>|<h1>Содержание рабочей папки</h1>|' "$work/docs/index.htm"
log_in_warned
to_main
xdotool key F1
await "$help" >/dev/null || fail "no help from the current folder's docs"
await_heading 'Содержание рабочей папки' || fail "not the current folder's docs: $(heading "$help")"
sleep 0.5; shot help-current-folder
close_help
close_main

# 6. A list's help naming a page of compiled HTML help beside the program:
# F1 in the list opens the system's help window with the file's title and
# contents (its page pane stays empty here: Wine runs without a browser).
mkdir -p SOURCE TRX
compiled_help "$own"
iconv -f UTF-8 -t CP866 >SOURCE/FORMS.SRC <<'PROG'
СОЗДАТЬ(Л, ТИП_СПИСОК)
Л.ДОБАВИТЬ("Счет-фактура")
Н = ВЫБОР(Л, "Формы"; справка = "forms.chm::/page.htm")
PROG
# The journal's own action (the last entry of its context menu) runs it on
# an operation.
wine "$bin/opendb.exe" 'DATA\TR' --password "$password" --add-scet 50 --add-scet 60 \
  --add-op '10.05.2026 50 60 10000' >opendb.log 2>&1 || fail "the journal was not stored: $(cat opendb.log)"
cp1251 >>TR.INI <<'EOF'
[HozOpExtActions]
MenuText1=Формы
Command1=СТАРТ_ПРОГ("FORMS"); Номер =
EOF
log_in_warned
to_main
menu_journal
await_tree "\|$journal\|" || fail "no journal"
sleep 1
at=$(tree | grep -E -m1 '^ +\*?TrTabl01\|' | awk -F'|' '{ print $NF }')
[ -n "$at" ] || fail "no journal grid: $(tree)"
xdotool mousemove $at click 1; sleep 0.5; xdotool click 3
await_tree '^#32768\|' || fail "a right click on the journal opens no menu"
sleep 0.6
xdotool key Up Return
w=$(await 'Формы') || fail "the program opens no list: $(tree)"
to_front "$w"; sleep 1
xdotool key F1
await 'Forms of the site' >/dev/null || fail "F1 in the list opens no compiled help: $(tree)"
sleep 2; shot help-chm
nodes=$(dialog_tree 'Forms of the site' | grep -E '^ +Node\|' | cut -d'|' -f2 | paste -sd';')
[ "$nodes" = "The blank's page;Second topic" ] || fail "the compiled help's contents: $nodes: $(dialog_tree 'Forms of the site')"
xdotool windowfocus "$(await 'Forms of the site')"; sleep 0.3; xdotool key alt+F4
gone 'Forms of the site' || fail "the compiled help does not close"
w=$(await 'Формы') && { to_front "$w"; xdotool key Escape; sleep 1; }
close_main

# 7. No docs anywhere: F1 shows nothing, and the help items are greyed.
rm -rf "$work/docs"
log_in_warned
to_main
xdotool key F1; sleep 2
tree | holds -F -- "|$help|" && fail "help without docs"
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
xdotool key Left; sleep 0.3; xdotool key Left; sleep 0.8
shot help-menu-greyed
xdotool key Escape; sleep 0.3; xdotool key Escape; sleep 0.3
close_main
echo "help drive passed"
