#!/usr/bin/env bash
# The plain text editor of "Файлы → Редактор" and the table file of "Файлы →
# Открыть таблицу", driven by real keys. With no last text the editor asks for
# a file at once (Cancel closes it); a DOS text chosen with the DOS filter is
# shown, typed into and saved in code page 866 (bytes checked) with its .BAK;
# a read-only file opens with its notice; the next "Редактор" reopens the last
# text in the DOS code page, also after a restart; a .DBF opens in the table
# viewer. With TRW_SHOT_DIR set, screenshots are left there (editor-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
opendlg='Открыть файл'

# Файлы (the sixth menu) opened from the keyboard; then the keys given.
files_menu() {
  # Raised and focused without a click: a click in the editor's empty part
  # would move its caret there.
  xdotool windowraise "$main" 2>/dev/null; xdotool windowfocus "$main" 2>/dev/null; sleep 0.3
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.4
  for k in Right Right Right Right Right; do xdotool key $k; sleep 0.15; done
  sleep 0.3
  for k in "$@"; do xdotool key "$k"; sleep 0.2; done
  sleep 0.5
}
editor_menu() { files_menu Up Up Return; }           # Редактор: the entry before Выход
save_menu() { files_menu Down Down Down Return; }     # Сохранить: Журнал ▶, Открыть, Открыть таблицу, Сохранить
open_menu() { files_menu Down Return; }
# Types a Windows path into the open dialog; with dos the second filter is chosen first.
choose_file() {
  await "$opendlg" >/dev/null || fail "no open dialog"
  sleep 1
  if [ "${2:-}" = dos ]; then
    xdotool key Tab; sleep 0.3; xdotool key Down; sleep 0.3; xdotool key shift+Tab; sleep 0.3
  fi
  xdotool type --delay 30 "$1"; sleep 0.3
  shot "editor-dialog-${3:-open}"
  xdotool key Return
  gone "$opendlg" || fail "the open dialog stays"
  sleep 1
}
editor_open() { tree | holds -E '^ +AntiWord\|'; }
await_editor() {
  local i
  for i in $(seq 1 40); do editor_open && return 0; sleep 0.3; done
  return 1
}

# "Редактор" again: the DOS text reopens; a character typed at the end of its
# first line is saved in 866 with the rest as it was, and the window closed.
line1='\x8F\xE0\xA8\xA2\xA5\xE2'
reopen_and_append() {
  editor_menu
  await_editor || fail "$3 opens no editor"
  sleep 0.8
  xdotool key End; sleep 0.2
  xdotool type --delay 60 "$1"; sleep 0.3
  shot "editor-$2"
  save_menu
  sleep 1
  line1="$line1$1"
  local expected
  expected=$(printf "$line1"'\r\nline two and more\r\ntyped\r\n' | od -An -tx1)
  [ "$(od -An -tx1 DOS.TXT)" = "$expected" ] || fail "$3 did not open the text in 866: $(od -c DOS.TXT)"
  xdotool key ctrl+F4; sleep 1
}

# "Привет" in 866, a DOS text; a read-only Windows text; a table of two records.
printf '\x8F\xE0\xA8\xA2\xA5\xE2\r\nline two\r\n' > DOS.TXT
printf 'read only\r\n' > RO.TXT
chmod a-w RO.TXT
{
  printf '\x03\x7A\x01\x01\x02\x00\x00\x00\x41\x00\x0B\x00'; printf '\x00%.0s' $(seq 1 20)
  printf 'NAME\x00\x00\x00\x00\x00\x00\x00C\x00\x00\x00\x00\x0A\x00'; printf '\x00%.0s' $(seq 1 14)
  printf '\x0D Tea        Coffee    \x1A'
} > TABLE.DBF

first_start
main=$(await "$title") || fail "no main window"
to_front "$main"

# No last text yet: the dialog comes at once, and Cancel closes the new window.
editor_menu
await "$opendlg" >/dev/null || fail "Редактор without a last text asks for no file"
sleep 0.8
shot editor-no-last-text
xdotool key Escape
gone "$opendlg" || fail "Escape does not close the open dialog"
sleep 1
editor_open && fail "the editor stays after the dialog was cancelled"

# A DOS text chosen with the DOS filter, typed into and saved.
editor_menu
choose_file "$work_w\\DOS.TXT" dos dos
await_editor || fail "the chosen file opens no editor"
sleep 0.5
shot editor-dos-opened
xdotool key Down; sleep 0.2; xdotool key End; sleep 0.2
xdotool type --delay 60 ' and more'; sleep 0.3
xdotool key Return; sleep 0.2
xdotool type --delay 60 'typed'; sleep 0.5
shot editor-typed
save_menu
sleep 1
expected=$(printf '\x8F\xE0\xA8\xA2\xA5\xE2\r\nline two and more\r\ntyped\r\n' | od -An -tx1)
[ "$(od -An -tx1 DOS.TXT)" = "$expected" ] || fail "DOS.TXT is not the typed text in 866: $(od -c DOS.TXT)"
[ "$(od -An -tx1 DOS.BAK)" = "$(printf '\x8F\xE0\xA8\xA2\xA5\xE2\r\nline two\r\n' | od -An -tx1)" ] ||
  fail "DOS.BAK does not hold the old text: $(od -c DOS.BAK 2>&1)"
shot editor-saved

# Another file through the editor's open command: the read-only one gives its notice.
open_menu
choose_file "$work_w\\RO.TXT" win readonly
await_tree '^ +Static\|.*только для чтения' || fail "the read-only file gives no notice: $(tree)"
shot editor-readonly-notice
w=$(windows | grep -v -F -- "$title" | head -1 | cut -d' ' -f1)
[ -n "$w" ] && xdotool windowfocus "$w" 2>/dev/null
xdotool key Return; sleep 1
shot editor-readonly

# Back to the DOS text, then closed: the next Редактор opens it in the DOS code page.
open_menu
choose_file "$work_w\\DOS.TXT" dos dos-again
xdotool key ctrl+F4; sleep 1
editor_open && fail "Ctrl+F4 leaves the editor open"
reopen_and_append '!' reopened "the next Редактор"

# After a restart the last text and its code page are still known.
close_main
log_in
main=$(await "$title") || fail "no main window after the restart"
reopen_and_append '?' after-restart "Редактор after a restart"

# Открыть таблицу: the table file in the table viewer.
files_menu Down Down Return
await 'Выберите файл таблицы' >/dev/null || fail "Открыть таблицу shows no dialog"
sleep 1
xdotool type --delay 30 "$work_w\\TABLE.DBF"; sleep 0.3
xdotool key Return
viewer=$(await 'TABLE.DBF') || fail "the table opens no viewer: $(tree)"
sleep 1
shot editor-table
click 'TABLE.DBF' '^ +Button\|ОК\|' || fail "no OK in the table viewer: $(dialog_tree 'TABLE.DBF')"
gone 'TABLE.DBF' || fail "OK does not close the table viewer"

close_main
echo "PASS"
