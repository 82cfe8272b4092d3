#!/usr/bin/env bash
# The language's texts in the program, driven by real keys: a library chosen
# in "Установки → Библиотеки функций" opens coloured in the library editor
# (without the editor control); its "#RUN:" line runs the program it names; a
# source program reached from the error window is opened at the error; an
# error typed into it and compiled with F9 lands in the error window, whose
# Enter puts the caret on it; the logs open at their end; the news read only.
# With TRW_SHOT_DIR set, screenshots are left there (ide-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)

fixtures() {
  rm -rf A one
  mkdir -p A/TR one/SOURCE one/PROJECT one/TRX
  wine "$bin/opendb.exe" 'A\TR' --put-rekv ORG Romashka >a.log 2>&1 || fail "database A: $(cat a.log)"
  dos_text '// Проверка: #run: "hello"' '/* блок' '   комментария */' 'ФУНКЦИЯ ТИП_ЧИСЛО: Удв(ТИП_ЧИСЛО: X)' \
    '  Удв = X * 2 + 1.5e3 // удвоение' '  Т = "строка 12"' 'КОНЕЦ_ФУНКЦИИ' >one/PROJECT/FIN.TRL
  dos_text 'СООБЩЕНИЕ("Привет из HELLO")' >one/SOURCE/HELLO.SRC
  dos_text 'A = 1' 'B = A + 1' 'C = (B' 'D = 4' >one/SOURCE/BAD.SRC
  dos_text '// #RUN: BAD' >one/PROJECT/BADRUN.TRL
  dos_text '// Оглавление' 'ФУНКЦИЯ ТИП_ЧИСЛО: Один(ТИП_ЧИСЛО: X)' '  Один = X' 'КОНЕЦ_ФУНКЦИИ' \
    'ФУНКЦИЯ ТИП_ЧИСЛО: Два(ТИП_ЧИСЛО: X)' '  Два = X * 2' 'КОНЕЦ_ФУНКЦИИ' \
    'ФУНКЦИЯ ТИП_ЧИСЛО: Три(ТИП_ЧИСЛО: X)' '  Три = X * 3' 'КОНЕЦ_ФУНКЦИИ' >one/PROJECT/TOC.TRL
  dos_text 'line one' 'line two' 'the last line' >one/compile.log
  # The news beside the database's description (the menu looks in the start folder).
  printf 'News of the update\r\nsecond line\r\n' | tee one/news.txt >A/TR/news.txt
}
editor_window() { windows | grep -F -- "$1" | head -1 | cut -d' ' -f1; }

# One pass over the program in $bin; view: the window class the library shows in.
ide_pass() {
  view=$1
  fixtures
  start_on one 'A\TR'
  main=$(await "$title") || fail "no main window"

  # The library from the menu.
  choose_library FIN.TRL
  shot ide-$view-library
  tree | grep -q -E "^ +[*]?$view\\|" || fail "the library is not in $view: $(tree)"

  # Its "#RUN:" line: F9 (the main menu's "Пересчитать") runs the program it names.
  xdotool key F9
  await_tree 'Привет из HELLO' || fail "the #RUN: program did not run: $(tree)"
  shot ide-$view-run
  xdotool key Return; sleep 1

  # The table of contents: Ctrl+I in the second function opens the function
  # browser on it; the next one chosen puts the caret on its first line.
  choose_library TOC.TRL
  for k in Down Down Down Down Down Home; do xdotool key $k; sleep 0.15; done
  xdotool key ctrl+i
  await 'Выбор функции из библиотеки' >/dev/null || fail "Ctrl+I opens no function browser: $(tree)"
  sleep 1
  shot ide-$view-contents
  xdotool key Down; sleep 0.3; xdotool key Return
  gone 'Выбор функции из библиотеки' || fail "the function browser stays: $(tree)"
  sleep 0.5
  xdotool type --delay 60 '%'; sleep 0.3
  shot ide-$view-contents-chosen
  files_save
  toc=$(iconv -f cp866 -t utf-8 one/PROJECT/TOC.TRL | tr -d '\r')
  [ "$(echo "$toc" | sed -n 8p)" = '%ФУНКЦИЯ ТИП_ЧИСЛО: Три(ТИП_ЧИСЛО: X)' ] ||
    fail "the function chosen in the contents did not take the caret to its line: $toc"

  # A library whose program has an error: the error window lists it.
  choose_library BADRUN.TRL
  xdotool key F9
  await_tree 'Ошибки' || fail "no error window after the failed program: $(tree)"
  sleep 1
  shot ide-$view-errors
  # Enter on the message opens the program in the library editor at the error.
  xdotool key Return
  await_tree 'Компилятор - BAD.SRC' || fail "Enter in the error window opens no editor: $(tree)"
  sleep 1
  xdotool type --delay 60 '@'; sleep 0.3
  shot ide-$view-at-error
  # An error typed on the first line, not saved: F9 compiles what the window shows.
  for k in Up Up Up Home; do xdotool key $k; sleep 0.15; done
  xdotool type --delay 60 'Q = = '; sleep 0.3
  xdotool key F9
  await_tree 'Ошибки - ' || fail "no error window after F9: $(tree)"
  sleep 1
  shot ide-$view-errors-typed
  xdotool key Return; sleep 1.5
  xdotool type --delay 60 '#'; sleep 0.3
  shot ide-$view-at-typed-error
  files_save
  saved=$(iconv -f cp866 -t utf-8 one/SOURCE/BAD.SRC | tr -d '\r')
  echo "$saved" | sed -n 1p | grep -q '^Q = #= A = 1' || fail "the caret was not put on the typed error: $saved"
  echo "$saved" | sed -n 4p | grep -q '^@D = 4' || fail "the error window did not open the program at its error: $saved"
  [ -f one/SOURCE/BAD.BAK ] || fail "no BAD.BAK kept: $(ls one/SOURCE)"
  if [ "$view" = AdvEditFrame ]; then
    # Another program writes the file: the unchanged window takes it from the
    # disk, keeping what it showed as BAD.BAK (file times count in 2 s steps).
    sleep 2.5
    dos_text 'X = 5' >one/SOURCE/BAD.SRC
    sleep 3
    [ "$(iconv -f cp866 -t utf-8 one/SOURCE/BAD.BAK | tr -d '\r')" = "$saved" ] ||
      fail "the text shown before the outside change is not in BAD.BAK: $(od -c one/SOURCE/BAD.BAK | head)"
    shot ide-$view-reloaded
  fi

  # Установки → Компилятор → the compile log (the third from its end): at its end.
  setup_menu Down Down Down Down Down Right Up Up Up Return
  await_tree 'compile.log' || fail "the compile log opens no window: $(tree)"
  sleep 1
  xdotool type --delay 60 'Z'; sleep 0.3
  shot ide-$view-log
  # Closed: the question about the change is answered Yes (the log's own
  # window has no save command of its own in the advanced editor).
  xdotool key ctrl+F4
  await_tree 'Сохранить изменения' || fail "closing the changed log asks nothing: $(tree)"
  xdotool key Return; sleep 1
  # The text ends with a line break: its last line is the empty one after it.
  [ "$(tr -d '\r' <one/compile.log | tail -2 | paste -sd'|')" = 'the last line|Z' ] ||
    fail "the log did not open at its end: $(cat one/compile.log)"
  # A log over 32 MiB is handed to the log viewer beside the program.
  yes 'a line of a long compile log' | head -c 34000000 >one/compile.log
  setup_menu Down Down Down Down Down Right Up Up Up Return
  viewer=$(await 'Просмотр журнала') || fail "the large log opens no log viewer: $(windows)"
  sleep 1
  shot ide-$view-large-log
  windows | grep -F 'compile.log' | grep -v -q -F 'Просмотр журнала' && fail "the large log was also opened in the program: $(windows)"
  to_front "$viewer"
  xdotool key alt+F4
  gone 'Просмотр журнала' || fail "the log viewer does not close: $(windows)"
  # Without a window manager the focus does not go back by itself.
  xdotool windowfocus "$main" 2>/dev/null; sleep 0.5

  # Справка → Что нового в обновлении: read only.
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.4
  for k in Left Left Left; do xdotool key $k; sleep 0.3; done
  for k in Up Up; do xdotool key $k; sleep 0.25; done
  xdotool key Return
  await_tree 'Что нового в обновлении' || fail "the news open no window: $(tree)"
  sleep 1
  xdotool type --delay 60 'X'; sleep 0.3
  shot ide-$view-news
  files_save
  grep -q X A/TR/news.txt && fail "the news were changed: $(cat A/TR/news.txt)"
  close_main
}

# Without the editor control (the program's folder without tredit3.dll): the
# program's own editors.
real_bin=$bin
bin="$work/bin-own"
mkdir -p "$bin"
for f in "$real_bin"/*; do [ "$(basename "$f")" = tredit3.dll ] || ln -s "$f" "$bin/"; done
ide_pass LibEditorView
bin=$real_bin
if [ -f "$bin/tredit3.dll" ]; then
  # With it: the advanced editor.
  ide_pass AdvEditFrame
fi
echo "PASS"
