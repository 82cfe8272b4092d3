#!/usr/bin/env bash
# Find and replace in the library editor, the jump to a definition with
# Ctrl+D with its warnings, and the recent places that lead back, driven by
# real keys in the program's own editors (the program's folder without the
# editor control). With TRW_SHOT_DIR set, screenshots are left there (find-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)

lib_text() { iconv -f cp866 -t utf-8 "one/PROJECT/$1" | tr -d '\r'; }
fixtures() {
  rm -rf A one
  mkdir -p A/TR one/SOURCE one/PROJECT one/TRX
  wine "$bin/opendb.exe" 'A\TR' --put-rekv ORG Romashka >a.log 2>&1 || fail "database A: $(cat a.log)"
  dos_text '// Библиотека' 'ФУНКЦИЯ ТИП_ЧИСЛО: Удв(ТИП_ЧИСЛО: X)' '  Удв = X * 2' 'КОНЕЦ_ФУНКЦИИ' >one/PROJECT/FIN.TRL
  dos_text '// Вызовы' 'A = ["FIN.TRL"].Удв(2)' 'B = Нет(1)' 'C = ["NONE.TRL"].Удв(1)' 'abc ABC abc' \
    'Привет ПРИВЕТ привет' 'x$abc abc_ abc' >one/PROJECT/USE.TRL
}
# The caret to the line (1-based), column 1.
to_line() {
  # A key without Shift first leaves a selected match.
  xdotool key Home; sleep 0.2
  local i
  for i in $(seq 1 10); do xdotool key Up; sleep 0.05; done
  for i in $(seq 2 "$1"); do xdotool key Down; sleep 0.1; done
  xdotool key Home; sleep 0.2
}

# A box with the text (a regular expression) is there; it is shot and its OK clicked.
box_says() {
  await_tree "^ +Static\\|$1.{0,2}\\|" || fail "$2: $(tree)"
  sleep 0.3
  shot "$3"
  # Its OK clicked: a key would go to whichever window X gives the focus.
  local caption
  caption=$(tree | awk -v re="^ +Static\\|$1" '/^[^ ]/ { top = $0 } $0 ~ re { print top; exit }' | cut -d'|' -f2)
  click "$caption" '^ +Button\|(ОК|OK)\|' || fail "no OK in the box of $3: $(tree)"
  local i
  for i in $(seq 1 30); do tree | holds -E "^ +Static\\|$1" || return 0; sleep 0.2; done
  fail "the box of $3 stays"
}
dialogs() { tree | grep -c -E '^#32770\|(Поиск|Замена)\|'; }
active_editor() { tree | grep -E '^ +[*]LibEditor\|' | cut -d'|' -f2; }
# Правка (the second menu) opened, then the keys given.
edit_menu() {
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.4; xdotool key Right; sleep 0.4
  for k in "$@"; do xdotool key "$k"; sleep 0.25; done
  sleep 0.4
}

# Without the editor control and the output panes (the program's folder
# without tredit3.dll and trpane3.dll): the program's own library editor, and
# a definition found nowhere warns, since no search of the libraries can start
# (that search has its own drive).
real_bin=$bin
bin="$work/bin-own"
mkdir -p "$bin"
for f in "$real_bin"/*; do case "$(basename "$f")" in tredit3.dll | trpane3.dll) ;; *) ln -s "$f" "$bin/" ;; esac; done
fixtures
start_on one 'A\TR'
main=$(await "$title") || fail "no main window"
choose_library USE.TRL

# Find: the word at the caret fills the dialog; down, match after match with
# the case kept, until the text is not found.
to_line 5
xdotool key ctrl+f
await_tree '^#32770\|Поиск\|' || fail "Ctrl+F opens no find dialog: $(tree)"
sleep 0.5
dialog_tree 'Поиск' | holds -E '^ +Edit\|abc\|' || fail "the word at the caret is not in the dialog: $(dialog_tree 'Поиск')"
shot find-first
for i in 1 2 3 4 5; do click 'Поиск' 'Найти далее' || fail "no Find Next"; sleep 0.5; done
shot find-last
# The end of the text: not found, reported. (Searching up is left to the
# editor's own tests: under Xvfb a click on the dialog's direction buttons
# falls on the group box that lies over them.)
click 'Поиск' 'Найти далее'
box_says 'Текст "abc" не найден\.' "the end of the text reports nothing" find-not-found
# A second request brings the open dialog forward instead of a second one.
xdotool key ctrl+h; sleep 1
[ "$(dialogs)" = 1 ] || fail "a second find dialog was opened: $(tree)"
click 'Поиск' 'Отмена'; sleep 0.5
[ "$(dialogs)" = 0 ] || fail "the find dialog stays: $(tree)"

# Replace all, case off: the Cyrillic word at the caret in any case.
to_line 6
xdotool key ctrl+h
await_tree '^#32770\|Замена\|' || fail "Ctrl+H opens no replace dialog: $(tree)"
sleep 0.5
dialog_tree 'Замена' | holds -E '^ +Edit\|Привет\|' || fail "the Cyrillic word at the caret is not in the dialog: $(dialog_tree 'Замена')"
click 'Замена' '^ +Edit\|\|' || fail "no replacement field: $(dialog_tree 'Замена')"
xdotool type --delay 60 'mir'; sleep 0.3
click 'Замена' 'учетом регистра'; sleep 0.3
click 'Замена' 'Заменить &?вс' || fail "no Replace All: $(dialog_tree 'Замена')"
box_says 'Произведено замен: 3\.' "replace all did not report three" find-replaced-three
# Whole word: "abc" joined to "$" or "_" is left alone.
click 'Замена' '^ +Edit\|Привет\|'; sleep 0.2
xdotool key End shift+Home; sleep 0.2
xdotool type --delay 60 'abc'; sleep 0.2
click 'Замена' '^ +Edit\|mir\|'; sleep 0.2
xdotool key End shift+Home; sleep 0.2
xdotool type --delay 60 'Z'; sleep 0.2
click 'Замена' 'слово целиком'; sleep 0.3
shot find-whole-word
click 'Замена' 'Заменить &?вс'
box_says 'Произведено замен: 1\.' "whole word replaced another count" find-replaced-whole
click 'Замена' 'Отмена'; sleep 0.5
files_save
use=$(lib_text USE.TRL)
[ "$(echo "$use" | sed -n 5p)" = 'abc ABC abc' ] || fail "the lines above were changed: $use"
[ "$(echo "$use" | sed -n 6p)" = 'mir mir mir' ] || fail "the Cyrillic words were not all replaced: $use"
[ "$(echo "$use" | sed -n 7p)" = 'x$abc abc_ Z' ] || fail "whole word replaced a joined word: $use"

# Ctrl+D on a call of another library opens it at the function.
to_line 2
xdotool key End Left Left Left; sleep 0.3
xdotool key ctrl+d
await_tree '^ +[*]LibEditor\|Редактор библиотек - FIN.TRL\|' || fail "Ctrl+D opens no definition: $(tree)"
sleep 1
shot find-definition
# This place remembered too; the previous one is the call.
xdotool key ctrl+shift+alt+KP_Multiply; sleep 0.5
xdotool key ctrl+shift+KP_Multiply
for i in $(seq 1 20); do [ "$(active_editor)" = 'Редактор библиотек - USE.TRL' ] && break; sleep 0.3; done
[ "$(active_editor)" = 'Редактор библиотек - USE.TRL' ] || fail "Ctrl+Shift+* did not go back to the call: $(tree)"
sleep 0.5
# Both places in the submenu, the current one checked; the other one (the
# first: the call was remembered again when it was opened) chosen.
edit_menu Up Right
shot find-places
xdotool key Return; sleep 1
for i in $(seq 1 20); do [ "$(active_editor)" = 'Редактор библиотек - FIN.TRL' ] && break; sleep 0.3; done
[ "$(active_editor)" = 'Редактор библиотек - FIN.TRL' ] || fail "the place chosen in the submenu was not opened: $(tree)"
xdotool type --delay 60 '%'; sleep 0.3
files_save
[ "$(lib_text FIN.TRL | sed -n 2p)" = '%ФУНКЦИЯ ТИП_ЧИСЛО: Удв(ТИП_ЧИСЛО: X)' ] ||
  fail "the definition was not opened at its line: $(lib_text FIN.TRL)"
# Cleared: the submenu shows only "<нет>".
edit_menu Up Right Up Return
sleep 0.5
edit_menu Up Right
shot find-places-cleared
xdotool key Escape Escape Escape; sleep 0.5

# The three warnings, in the calls' library.
xdotool key ctrl+F6; sleep 1
[ "$(active_editor)" = 'Редактор библиотек - USE.TRL' ] || xdotool key ctrl+F6
sleep 0.5
to_line 3
xdotool key End Left Left Left; sleep 0.3
xdotool key ctrl+d
box_says 'Не найдена функция: "Нет"\.' "a function found nowhere gives no warning" find-no-function
to_line 4
xdotool key End Left Left Left; sleep 0.3
xdotool key ctrl+d
box_says 'Не найден файл: ".*NONE\.TRL"\.' "a missing library gives no warning" find-no-file
to_line 3
xdotool key ctrl+shift+d
box_says 'Не найдена переменная: "B"\.' "a variable found nowhere gives no warning" find-no-variable

# The plain editor of "Файлы → Редактор" replaces the same way.
printf 'one Two\r\nONE three one\r\n' >PLAIN.TXT
files_keys Up Up Return
await 'Открыть файл' >/dev/null || fail "Редактор asks for no file: $(tree)"
sleep 1
xdotool type --delay 30 "$work_w\\PLAIN.TXT"; sleep 0.3
xdotool key Return
await_tree '^ +[*]AntiWordFrame\|' || fail "the plain editor did not open: $(tree)"
sleep 1
xdotool key ctrl+h
await_tree '^#32770\|Замена\|' || fail "Ctrl+H opens no replace dialog in the plain editor: $(tree)"
sleep 0.5
dialog_tree 'Замена' | holds -E '^ +Edit\|one\|' || fail "the word at the caret is not in the dialog: $(dialog_tree 'Замена')"
click 'Замена' '^ +Edit\|\|'
xdotool type --delay 60 'x'; sleep 0.3
click 'Замена' 'слово целиком'; sleep 0.3
click 'Замена' 'Заменить &?вс'
box_says 'Произведено замен: 2\.' "the plain editor's replace all did not report two" find-plain-replaced
click 'Замена' 'Отмена'; sleep 0.5
files_save
[ "$(tr -d '\r' <PLAIN.TXT | paste -sd'|')" = 'x Two|ONE three x' ] || fail "the plain text was not replaced: $(cat PLAIN.TXT)"
close_main
echo "PASS"
