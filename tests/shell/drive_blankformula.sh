#!/usr/bin/env bash
# The blank editor's formula section and test run driven by real keys, once
# with the outside editor control and once without it (the program's folder
# without tredit3.dll): F5 opens the formula section in the control's frame or
# in the program's own window, a typed line stays out of the file until F9
# test-runs the blank, which stores it (the old file kept as ".BAK"), opens
# the filled view and leaves the editor changed; Правка → Публикация of the
# editor and of the formula window ask for the folder; closing the program
# asks whether to save the blank, and No puts the file back as it was before
# the test run, its copy removed. With TRW_SHOT_DIR set, screenshots are left
# there (blankformula-*.png). First, with the control: Правка → Разметка
# страницы sets the blank's top margin, which Файлы → Сохранить stores (and
# the print preview opens from the toolbar where a printer is set up).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
real_bin=$bin
work_w=$(winepath -w "$work" 2>/dev/null)
blank_title='Act of reconciliation'
caption="Редактор бланков - $blank_title"
formula_caption="Формульный раздел - $blank_title"
typed='// typed in the formula window'

mkdir -p A/TR
wine "$bin/opendb.exe" 'A\TR' >db.log 2>&1 || fail "database: $(cat db.log)"
wine "$bin/make_blank.exe" "$work_w\\FIRST.BLW" "$blank_title" 0 compiled 2>/dev/null || fail "no test blank"
formula_of() { wine "$real_bin/make_blank.exe" --formula "$work_w\\$1" 2>/dev/null | tr -d '\r' | iconv -f cp1251 -t utf-8; }
page_of() { wine "$real_bin/make_blank.exe" --page "$work_w\\$1" 2>/dev/null | tr -d '\r'; }
# The copies of the blank as it was before the test run (ORIG.BLW) in the temporary folders.
temp_copies() { find "${WINEPREFIX:-$HOME/.wine}/drive_c" -name 'TRT*.tmp' -exec cmp -s {} ORIG.BLW \; -print 2>/dev/null; }

# Правка → the item given (its path below Правка), chosen by the mouse; the
# folder dialog of publishing comes and is cancelled.
publish_from() {
  menu_pick Правка "$@" || fail "no Правка → $* in $2: $(menus | head -80)"
  await_tree 'Выбор папки публикации' || fail "Публикация asks for no folder: $(tree)"
  shot "blankformula-$pass-publish-$(echo "$*" | tr ' ' '-')"
  xdotool key Escape; sleep 1
  tree | holds -F 'Выбор папки публикации' && fail "the folder dialog stays"
  true
}

# The toolbar's preview button shows the active window's page; Escape closes it.
preview() {
  local at
  at=$(tree | grep -E -m1 '^ +TBButton\|65312\|' | awk -F'|' '{ print $NF }')
  [ -n "$at" ] || fail "no preview button: $(tree)"
  xdotool mousemove $at click 1
  await_text '|Просмотр' || fail "$1: no print preview: $(tree)"
  sleep 1
  shot "$1"
  xdotool key Escape; sleep 1
}

run_pass() {
  pass=$1 frame_class=$2
  cp FIRST.BLW ACT.BLW && rm -f ACT.BAK
  mkdir -p "$work/$pass/TRX"  # the compiled blank's code goes there
  local orig; orig=$(md5sum < ACT.BLW)
  start_with "$pass" "$work_w\\A\\TR" "/BLW:EDIT=$work_w\\ACT.BLW"
  await_text "TRTBLANKEDITOREX|$caption|" || fail "$pass: /BLW:EDIT opened no blank editor: $(tree)"
  sleep 1
  shot "blankformula-$pass-editor"

  # The compiled blank's editor offers publishing; no code file is there yet.
  menu_pick Правка Публикация || fail "$pass: no Правка → Публикация in the editor"
  await_text 'Не найден файл' || fail "$pass: publishing without a code file says nothing: $(tree)"
  shot "blankformula-$pass-publish-nocode"
  xdotool key Return; sleep 1

  if [ "$pass" = control ]; then
    menu_pick Правка 'Разметка страницы' || fail "no Правка → Разметка страницы"
    await_text 'Установка печати' || fail "Разметка страницы opens no print setup: $(tree)"
    sleep 0.5
    # The top margin, the dialog's first field.
    xdotool key End shift+Home BackSpace; xdotool type --delay 60 '37'; sleep 0.3
    shot blankformula-page-setup
    xdotool key Return; sleep 1
    tree | holds -F 'Установка печати' && fail "the print setup stays: $(tree)"
    shot blankformula-page-set
    files_save
    [ "$(page_of ACT.BLW | cut -d' ' -f1)" = 37 ] || fail "the top margin is not stored: $(page_of ACT.BLW)"
    orig=$(md5sum < ACT.BLW)
    if lpstat -d 2>/dev/null | holds -F ':'; then
      preview blankformula-preview
    fi
  fi

  cp ACT.BLW ORIG.BLW
  # Правка → События бланка: the blank's events window, closed unchanged.
  menu_pick Правка 'События бланка' || fail "$pass: no Правка → События бланка"
  await_text '|События бланка|' || fail "$pass: События бланка opens no window: $(tree)"
  sleep 0.5
  shot "blankformula-$pass-events"
  xdotool key Escape; sleep 1
  tree | holds -F '|События бланка|' && fail "$pass: the events window stays: $(tree)"

  # F5: the formula section in its window, the blank's line in it.
  xdotool key F5
  await_text "$frame_class|$formula_caption|" || fail "$pass: F5 opened no $frame_class: $(tree)"
  sleep 1
  xdotool key ctrl+End; sleep 0.2; xdotool key End Return; sleep 0.2
  xdotool type --delay 60 "$typed"; sleep 0.8
  shot "blankformula-$pass-typed"
  [ "$(md5sum < ACT.BLW)" = "$orig" ] || fail "$pass: typing in the formula window wrote the blank"

  # F9 in the formula window: the blank is stored with the line and test-run.
  xdotool key F9
  await_text 'TRTVIEWFRAMEEX|' || fail "$pass: F9 opened no filled view: $(tree)"
  sleep 1.5
  shot "blankformula-$pass-testrun"
  [ "$(md5sum < ACT.BLW)" != "$orig" ] || fail "$pass: the test run did not store the blank"
  [ "$(md5sum < ACT.BAK)" = "$orig" ] || fail "$pass: no .BAK of the blank before the test run"
  formula_of ACT.BLW | holds -F -- "$typed" || fail "$pass: the stored blank lacks the typed line: $(formula_of ACT.BLW)"
  formula_of ACT.BLW | holds -F 'СУММА = 100;' || fail "$pass: the stored blank lost its line: $(formula_of ACT.BLW)"
  [ -n "$(temp_copies)" ] || fail "$pass: no copy of the blank kept to return to"
  # The filled view's preview has the blank's page setup too.
  if [ "$pass" = control ] && lpstat -d 2>/dev/null | holds -F ':'; then preview blankformula-view-preview; fi
  # The view closed; the code file the test run compiled is published from the formula window.
  xdotool key ctrl+F4; sleep 1.5
  tree | holds -F 'TRTVIEWFRAMEEX|' && fail "$pass: the view stays"
  publish_from Инструменты Публикация

  # Closing the program: the changed blank asks; No returns to the first file.
  to_main
  xdotool key alt+F4
  await_text 'Сохранить изменения, внесённые в бланк' || fail "$pass: closing asks nothing: $(tree)"
  shot "blankformula-$pass-ask"
  at=$(tree | grep -E -m1 '^ +Button\|&?Нет\|' | awk -F'|' '{ print $NF }')
  [ -n "$at" ] || fail "$pass: no Нет in the question: $(tree)"
  xdotool mousemove $at click 1
  local i
  for i in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$pid" 2>/dev/null && fail "$pass: the program stays after No: $(tree)"
  wait "$pid"; pid=""
  [ "$(md5sum < ACT.BLW)" = "$orig" ] || fail "$pass: No did not put the blank back: $(formula_of ACT.BLW)"
  [ -z "$(temp_copies)" ] || fail "$pass: the copy of the blank is left: $(temp_copies)"
}

run_pass control AdvEditFrame
# Without the editor control: the program's own formula window.
bin="$work/nocontrol"
mkdir -p "$bin"
for f in "$real_bin"/*; do [ "$(basename "$f")" = tredit3.dll ] || ln -s "$f" "$bin/"; done
run_pass own BlankFormulaeFrame
echo "PASS"
