#!/usr/bin/env bash
# Find in files driven by real keys: Ctrl+Shift+F on a word of a library fills
# the results pane, a picked result opens its library at its line, a word is
# found inside a blank (its text, a field, its formula section) and picks open
# the blank there, the pane's place survives a restart, a search over a large
# folder is stopped midway while the program goes on answering; without the
# pane library the find commands do nothing and the panes are absent. With
# TRW_SHOT_DIR set, screenshots are left there (find-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)

dos_text() { printf '%s\r\n' "$@" | iconv -f utf-8 -t cp866; }
fixtures() {
  rm -rf A one
  mkdir -p A/TR one/SOURCE one/PROJECT one/TRX one/BLANKS
  wine "$bin/opendb.exe" 'A\TR' --put-rekv ORG Romashka >a.log 2>&1 || fail "database A: $(cat a.log)"
  dos_text '// Расчёты' 'ФУНКЦИЯ ТИП_ЧИСЛО: Удв(ТИП_ЧИСЛО: X)' '  Удв = X * 2' 'КОНЕЦ_ФУНКЦИИ' >one/PROJECT/FIN.TRL
  dos_text '// Вызовы' '' 'Y = УДВ(3)' 'Z = Удвоить(4)' >one/PROJECT/USE.TRL
  dos_text 'Сумма = 1' >one/PROJECT/SUM.TRL
  # "Сумма" in the page's text, a field and the formula section of a blank.
  wine "$bin/make_blank.exe" --view "$work_w\\one\\BLANKS\\PAY.BLW" 'Payment order' 2>/dev/null || fail "no test blank"
}
# About 50 MB of texts under the start folder, the word in every file.
big_folder() {
  python3 - "$1" <<'EOF'
import os, sys
root = sys.argv[1]
line = ('Y = Удв(%d) + прочее ' + 'x' * 60 + '\r\n')
for d in range(20):
    os.makedirs(os.path.join(root, 'D%02d' % d), exist_ok=True)
    for f in range(1000):
        body = ''.join(line % i for i in range(30)).encode('cp1251')
        open(os.path.join(root, 'D%02d' % d, 'T%04d.TXT' % f), 'wb').write(body)
EOF
}

# Установки (the fifth menu) → Библиотеки функций → the library typed.
choose_library() {
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  for k in Right Right Right Right; do xdotool key $k; sleep 0.2; done
  for k in Down Down Down Down Return; do xdotool key "$k"; sleep 0.25; done
  await 'Выбор библиотеки функций' >/dev/null || fail "Библиотеки функций shows no dialog: $(tree)"
  sleep 1
  xdotool type --delay 30 "$work_w\\one\\PROJECT\\$1"; sleep 0.3
  xdotool key Return
  await_tree "Редактор библиотек - $1" || fail "$1 opens no editor: $(tree)"
  sleep 1
}
# The caret on "Удв" of the third line of FIN.TRL.
caret_on_word() {
  for k in ctrl+Home Down Down Home Right Right Right; do xdotool key $k; sleep 0.15; done
}
# Правка (the second menu) opened for a look, then closed.
edit_menu_shot() {
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.4; xdotool key Right; sleep 0.6
  shot "$1"
  xdotool key Escape; sleep 0.2; xdotool key Escape; sleep 0.3
}
# Файлы (the sixth menu) → Сохранить.
files_save() {
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.4
  for k in Right Right Right Right Right; do xdotool key $k; sleep 0.15; done
  for k in Down Down Down Return; do xdotool key $k; sleep 0.2; done
  sleep 1
}
pane_window() { windows | grep -F 'Результаты поиска' | head -1 | cut -d' ' -f1; }
# A click into the pane's list: the keys go to it then.
pane_focus() { click 'Результаты поиска' '^ +SysListView32\|' || fail "no list in the results pane: $(tree)"; sleep 0.3; }
# The results pane's status line holds the text (the pane's static control).
await_status() { await_tree "^ +Static\\|.*$1"; }

#--- Without the pane library: no dialog, no pane.
real_bin=$bin
bin="$work/bin-nopane"
mkdir -p "$bin"
for f in "$real_bin"/*; do
  case "$(basename "$f")" in trpane3.dll|tredit3.dll) ;; *) ln -s "$f" "$bin/" ;; esac
done
fixtures
start_on one 'A\TR'
choose_library FIN.TRL
caret_on_word
xdotool key ctrl+shift+f; sleep 2
windows | holds -F 'Поиск в файлах' && fail "find in files ran without the pane library"
edit_menu_shot find-nopane-menu
xdotool key shift+alt+f; sleep 1.5
windows | holds -F 'Результаты поиска' && fail "a results pane without the pane library"
close_main

#--- With it (still the program's own editors).
bin="$work/bin-own"
mkdir -p "$bin"
for f in "$real_bin"/*; do [ "$(basename "$f")" = tredit3.dll ] || ln -s "$f" "$bin/"; done
fixtures
start_on one 'A\TR'
choose_library FIN.TRL
edit_menu_shot find-menu
caret_on_word
xdotool key ctrl+shift+f
await 'Поиск в файлах' >/dev/null || fail "Ctrl+Shift+F shows no find dialog: $(tree)"
sleep 0.5
dialog_tree 'Поиск в файлах' | holds -E '^ +Edit\|Удв\|' || fail "the word at the caret is not offered: $(dialog_tree 'Поиск в файлах')"
# Где искать: Библиотеки (the third group).
for k in Tab Home Down Down; do xdotool key $k; sleep 0.2; done
shot find-dialog
xdotool key Return
gone 'Поиск в файлах' || fail "the find dialog stays: $(tree)"
await_status 'найдено 4 в файлах: 2' || fail "the results pane does not list the four lines: $(tree)"
pane=$(pane_window)
[ -n "$pane" ] || fail "no results pane on the screen: $(windows)"
sleep 0.5
shot find-results
# The last result (USE.TRL, line 4) picked with Enter opens it at that line.
pane_focus
xdotool key End; sleep 0.3; xdotool key Return
await_tree 'Редактор библиотек - USE.TRL' || fail "the picked result opens no editor: $(tree)"
sleep 1
xdotool windowfocus "$main"; sleep 0.5
xdotool type --delay 60 '#'; sleep 0.3
shot find-picked
files_save
used=$(iconv -f cp866 -t utf-8 one/PROJECT/USE.TRL | tr -d '\r')
[ "$(echo "$used" | sed -n 4p)" = '#Z = Удвоить(4)' ] || fail "the picked result did not put the caret on its line: $used"
# Inside blanks (Где искать: Бланки, the first group): "Сумма", the word at the
# caret in SUM.TRL, stands in the blank's text, a field and two
# lines of its formula section; each pick opens the blank there.
choose_library SUM.TRL
for k in ctrl+Home Right Right; do xdotool key $k; sleep 0.15; done
xdotool key ctrl+shift+f
await 'Поиск в файлах' >/dev/null || fail "no find dialog for the blanks: $(tree)"
sleep 0.5
for k in Tab Home; do xdotool key $k; sleep 0.2; done
dialog_tree 'Поиск в файлах' | holds -E '^ +ComboBox\|Бланки\|' || fail "the blanks are not the first group: $(dialog_tree 'Поиск в файлах')"
xdotool key Return
await_status 'найдено 5 в файлах: 1' || fail "the search inside the blank does not find its five places: $(tree)"
sleep 0.5
shot find-blank-results
pick_row() {
  xdotool key shift+alt+f; sleep 0.5
  pane_focus
  xdotool key Home; for ((i = 1; i < $1; i++)); do xdotool key Down; sleep 0.1; done
  xdotool key Return
}
pick_row 1
await_text '*TRTBLANKEDITOREX|Редактор бланков - Payment order|' || fail "the text's place opens no blank editor: $(tree)"
sleep 1; shot find-blank-text
pick_row 3
await_tree '\*[A-Za-z]+\|Формульный раздел - Payment order\|' || fail "the formula's place opens no formula section: $(tree)"
sleep 1; shot find-blank-formula
# The pane dragged by its caption keeps its place across a restart. Without a
# window manager the main window, once active, stands over its floating panes:
# "Окна → Показать → Результаты поиска" (Shift+Alt+F) brings the pane forward.
xdotool key shift+alt+f; sleep 0.8
read -r px py < <(xdotool getwindowgeometry "$pane" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
xdotool mousemove $((px + 150)) $((py + 8)) mousedown 1; sleep 0.3
for i in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove $((px + 150 + (40 - px) * i / 10)) $((py + 8 + (430 - py) * i / 10)); sleep 0.05; done
xdotool mouseup 1; sleep 0.5
shot find-moved
to_front "$main"
close_main
grep -a -q '^Coords=40,430,' one/TRW.INI || fail "the pane's place was not written: $(grep -a Coords one/TRW.INI)"
[ -s one/trpane.cfg ] || fail "no trpane.cfg written: $(ls one)"

big_folder one/BIG
start_on one 'A\TR'
xdotool key shift+alt+f
await 'Результаты поиска' >/dev/null || fail "Shift+Alt+F shows no results pane: $(windows)"
pane=$(pane_window)
geometry=$(xdotool getwindowgeometry "$pane" | grep Position)
echo "$geometry" | holds -E 'Position: 4[0-9],43[0-9]' || fail "the pane is not where it was left: $geometry"
shot find-restarted
to_front "$main"
# A search over every text of the start folder (the last group), stopped by Esc in the pane.
choose_library FIN.TRL
caret_on_word
xdotool key ctrl+shift+f
await 'Поиск в файлах' >/dev/null || fail "no find dialog after the restart: $(tree)"
sleep 0.5
for k in Tab End; do xdotool key $k; sleep 0.2; done
xdotool key Return
await_status 'Поиск .Удв.' || fail "no search runs: $(tree)"
# While it runs the program answers (the editor keeps the keys), and find in
# files is not offered twice.
xdotool key ctrl+shift+f; sleep 0.8
windows | holds -F 'Поиск в файлах' && fail "a second search was offered while one runs"
shot find-running
xdotool key shift+alt+f; sleep 0.3
pane_focus
xdotool key Escape
await_status 'Поиск остановлен' || fail "Esc did not stop the search: $(tree)"
status=$(tree | grep -E '^ +Static\|.*остановлен' | head -1)
read_files=$(echo "$status" | sed -E 's/.*просмотрено файлов ([0-9]+).*/\1/')
[ -n "$read_files" ] && [ "$read_files" -lt 20000 ] || fail "the search was not stopped midway: $status"
sleep 0.5
shot find-stopped
# The list of thousands of rows scrolls at once.
xdotool key ctrl+End; sleep 0.5; xdotool key ctrl+Home; sleep 0.3
# Find in files is offered again.
to_front "$main"
xdotool key ctrl+shift+f
await 'Поиск в файлах' >/dev/null || fail "find in files is not offered after the stop: $(tree)"
xdotool key Escape; sleep 0.5
to_front "$main"
close_main
echo "PASS"
