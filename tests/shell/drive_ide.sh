#!/usr/bin/env bash
# The language's texts in the program, driven by real keys: a library chosen
# in "Установки → Библиотеки функций" opens coloured in the library editor
# (without the editor control); F9 checks it, Ctrl+Tab shows its contents and
# Правка → Пересчитать runs the program of its "#RUN:" line; a source program
# reached from the error window is opened at the error; an error typed into it
# and compiled with F9 (not run) lands in the error window, whose
# Enter puts the caret on it; the logs open at their end; the news read only.
# The user actions of the sources' and the logs' lists run by their keys and
# from Правка; a log's reference opens its program (Ctrl+O), whose Правка is a
# program's: "Публикация" fills the publication folder. A library saved as a
# closed library serves a program alone. With the editor control its settings
# dialog enlarges the font of the open editors.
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
  dos_text '// #RUN: USES' >one/PROJECT/RUNKCL.TRL
  dos_text 'ИСПОЛЬЗОВАТЬ("CLOSED")' 'ЕСЛИ Удв(2) = 1504 ТО СООБЩЕНИЕ("Закрытая библиотека работает") КОНЕЦ_ЕСЛИ' \
    >one/SOURCE/USES.SRC
  # The user actions: a program's file, line and column; a log's file, column, line and text.
  dos_text 'ФУНКЦИЯ Src(ТИП_СТРОКА: Ф; ТИП_ЧИСЛО: Л, К)' '  ЕСЛИ Л = 1 ТО СООБЩЕНИЕ("Действие над строкой 1") КОНЕЦ_ЕСЛИ' \
    '  ЕСЛИ Л = 2 ТО СООБЩЕНИЕ("Действие над строкой 2") КОНЕЦ_ЕСЛИ' 'КОНЕЦ_ФУНКЦИИ' 'ФУНКЦИЯ Log(ТИП_СТРОКА: Ф; ТИП_ЧИСЛО: К, Л; ТИП_СТРОКА: Т)' \
    '  ЕСЛИ Т = "Z" ТО СООБЩЕНИЕ("Действие журнала над Z") КОНЕЦ_ЕСЛИ' 'КОНЕЦ_ФУНКЦИИ' >one/PROJECT/ACT.TRL
  printf '%s\r\n' '[SourceTextExtActions]' 'MenuText1=Действие над текстом' 'Command1=["ACT"].Src' 'Accel1=Ctrl+F11' \
    '[LogViewExtActions]' 'MenuText1=Действие над журналом' 'Command1=["ACT"].Log' 'Accel1=Ctrl+F11' |
    iconv -f utf-8 -t cp1251 >one/TR.INI
  # The log names the program HELLO at its first line, eleventh column.
  dos_text "\"$work_w\\one\\SOURCE\\HELLO.SRC\": (1,11) note" 'line two' 'the last line' >one/compile.log
  # The news beside the database's description (the menu looks in the start folder).
  printf 'News of the update\r\nsecond line\r\n' | tee one/news.txt >A/TR/news.txt
}
editor_window() { windows | grep -F -- "$1" | head -1 | cut -d' ' -f1; }
# Правка (the second menu) open at its first entry.
edit_menu() { xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.4; xdotool key Right; sleep 0.5; }
# A box the program shows: awaited, shot, closed with Enter.
box() {
  await_tree "$1" || fail "$2: $(tree)"
  sleep 0.5
  shot "$3"
  xdotool key Return; sleep 1
}
# The pixels that differ between two screenshots.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

# One pass over the program in $bin; view: the window class the library shows in.
ide_pass() {
  view=$1
  fixtures
  start_on one 'A\TR'
  main=$(await "$title") || fail "no main window"

  # The library from the menu.
  choose_library FIN.TRL
  shot ide-$view-library
  tree | holds -E "^ +[*]?$view\\|" || fail "the library is not in $view: $(tree)"

  # F9 is the editor's: it checks the library (the main menu's "Пересчитать"
  # of the same key is not run).
  xdotool key F9
  box 'выполнена успешно' "F9 in the library does not check it" ide-$view-checked
  tree | holds -F 'Привет из HELLO' && fail "F9 in the library ran its program"
  # Its "#RUN:" line: Правка → Пересчитать runs the program it names.
  menu_pick 'Правка' 'Пересчитать' || fail "no Пересчитать for the library: $(menus)"
  await_tree 'Привет из HELLO' || fail "the #RUN: program did not run: $(tree)"
  shot ide-$view-run
  xdotool key Return; sleep 1

  # The sources' user action by its key, with the caret's line.
  xdotool key Down; sleep 0.3
  xdotool key ctrl+F11
  box 'Действие над строкой 2' "the sources' user action did not run by its key" ide-$view-action-key

  # Saved as a closed library (Файлы → Сохранить как, its third file type):
  # the window keeps its own file, and a program uses the closed library alone.
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.4
  for k in Right Right Right Right Right; do xdotool key $k; sleep 0.15; done
  for k in Down Down Down Down Return; do xdotool key $k; sleep 0.2; done
  await 'Сохранить файл' >/dev/null || fail "Сохранить как shows no dialog: $(tree)"
  sleep 1
  xdotool key End shift+Home; sleep 0.2
  xdotool type --delay 30 "$work_w\\one\\PROJECT\\CLOSED"; sleep 0.3
  xdotool key Tab; sleep 0.3; xdotool key Down Down; sleep 0.5
  shot ide-$view-save-closed
  xdotool key Return
  gone 'Сохранить файл' || fail "the save dialog stays: $(tree)"
  sleep 1
  ls one/PROJECT | holds -i '^CLOSED\.KCL$' || fail "no closed library saved: $(ls one/PROJECT)"
  tree | holds -F 'Редактор библиотек - FIN.TRL' || fail "the window left its library: $(tree)"
  choose_library RUNKCL.TRL
  menu_pick 'Правка' 'Пересчитать' || fail "no Пересчитать for RUNKCL: $(menus)"
  box 'Закрытая библиотека работает' "the program did not use the closed library: $(ls one/PROJECT)" ide-$view-closed-used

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
  # Ctrl+Tab opens it too, and the main window does not switch to another library.
  xdotool key ctrl+Tab
  await 'Выбор функции из библиотеки' >/dev/null || fail "Ctrl+Tab opens no function browser: $(tree)"
  sleep 1
  shot ide-$view-contents-ctrl-tab
  xdotool key Escape
  gone 'Выбор функции из библиотеки' || fail "Escape leaves the function browser: $(tree)"
  sleep 0.5
  tree | holds -E '^ +[*][^|]*[|]Редактор библиотек - TOC.TRL[|]' || fail "Ctrl+Tab switched the window: $(tree)"
  xdotool type --delay 60 '%'; sleep 0.3
  shot ide-$view-contents-chosen
  files_save
  toc=$(iconv -f cp866 -t utf-8 one/PROJECT/TOC.TRL | tr -d '\r')
  [ "$(echo "$toc" | sed -n 8p)" = '%ФУНКЦИЯ ТИП_ЧИСЛО: Три(ТИП_ЧИСЛО: X)' ] ||
    fail "the function chosen in the contents did not take the caret to its line: $toc"

  # A library whose program has an error: the error window lists it.
  choose_library BADRUN.TRL
  menu_pick 'Правка' 'Пересчитать' || fail "no Пересчитать for BADRUN: $(menus)"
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
  echo "$saved" | sed -n 1p | holds '^Q = #= A = 1' || fail "the caret was not put on the typed error: $saved"
  echo "$saved" | sed -n 4p | holds '^@D = 4' || fail "the error window did not open the program at its error: $saved"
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
  if [ "$view" = AdvEditFrame ]; then
    # The logs' user action by its key, with the caret's line text.
    xdotool key ctrl+F11
    box 'Действие журнала над Z' "the logs' user action did not run by its key" ide-$view-log-action
  fi
  # Ctrl+O on the log's first line opens the program it names (the editor
  # control's log at the line and column given).
  for k in Up Up Up Home Right Right; do xdotool key $k; sleep 0.15; done
  xdotool key ctrl+o
  await_tree 'Компилятор - HELLO.SRC' || fail "Ctrl+O in the log opens no program: $(tree)"
  sleep 1
  xdotool type --delay 60 ' '; sleep 0.3
  # Its Правка is a program's: its user action last, "Публикация" in
  # "Инструменты" (the third from its end).
  edit_menu
  shot ide-$view-source-menu
  xdotool key Up; sleep 0.3; xdotool key Return
  box 'Действие над строкой 1' "the sources' user action is not the last entry of Правка" ide-$view-action-menu
  files_save
  edit_menu
  for k in Up Up Up Right Up Up Up; do xdotool key $k; sleep 0.25; done
  shot ide-$view-publish-menu
  xdotool key Return
  await 'Выбор папки публикации' >/dev/null || fail "Публикация asks no folder: $(tree)"
  sleep 1
  shot ide-$view-publish-folder
  # The folder the dialog starts in: the current one (a subfolder named after the program).
  click 'Выбор папки публикации' '^ +Button\|&?Выбрать\|' || fail "no choice button: $(tree)"
  gone 'Выбор папки публикации' || fail "the folder dialog stays: $(tree)"
  sleep 1.5
  [ -f one/HELLO/list.txt ] || fail "Публикация did not fill the publication folder: $(ls -R one | head -40)"
  # The program and its code in folders named as the program's own.
  [ -n "$(find one/HELLO -ipath '*/TRX/HELLO.TRX')" ] && [ -n "$(find one/HELLO -ipath '*/SOURCE/HELLO.SRC')" ] ||
    fail "the program and its code are not published: $(find one/HELLO)"
  hello=$(iconv -f cp866 -t utf-8 one/SOURCE/HELLO.SRC | tr -d '\r' | head -1)
  if [ "$view" = AdvEditFrame ]; then
    [ "$hello" = 'СООБЩЕНИЕ( "Привет из HELLO")' ] || fail "Ctrl+O did not open the program at the log's place: $hello"
    # The control's settings dialog (Правка → Инструменты, first): a larger
    # font, which the open editors take at once.
    import -window root before.png
    edit_menu
    for k in Up Up Up Right; do xdotool key $k; sleep 0.25; done
    xdotool key Return
    await 'Параметры редактора' >/dev/null || fail "the editor settings dialog does not open: $(tree)"
    sleep 1
    xdotool key Tab; sleep 0.3; xdotool type --delay 60 '20'; sleep 0.5
    shot ide-$view-settings
    xdotool key Return
    gone 'Параметры редактора' || fail "the settings dialog stays: $(tree)"
    sleep 1.5
    import -window root after.png
    shot ide-$view-settings-applied
    [ "$(differing before.png after.png)" -gt 5000 ] || fail "the open editors kept their font"
  else
    [ "$hello" = ' СООБЩЕНИЕ("Привет из HELLO")' ] || fail "Ctrl+O did not open the program: $hello"
  fi
  xdotool key ctrl+F4; sleep 1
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
