# Shared by the drive scripts: finding the program's windows on the X display
# (xdotool), starting it and closing it as a user does. A script sources this,
# then calls drive_begin with its first argument; it may define its own fail
# and change the names afterwards.

# The opening of every script: $bin the program's folder, $work a fresh folder
# (the current one, removed at the end), the program's window names and the
# Administrator's password the scripts set at the first start.
drive_begin() {
  bin="$1"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work" || exit 1
  password='Pw7kQ2'
  pid=""
  title='Тарвель Сетевой'
  login='Подключение к базе данных'
}
fail() { echo "FAIL: $*"; shot failure; tree | sed 's/^/  /'; [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; exit 1; }
# The failure of a script driving the language runner's windows: they are
# closed with Escape, so that the program ends and says what it met ($out).
fail_closing() {
  echo "FAIL: $*"; shot failure; tree | sed 's/^/  /'
  local i
  for i in 1 2 3 4 5; do [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && { xdotool key Escape; sleep 1; }; done
  echo "program said:"; cat "$out" 2>/dev/null
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  exit 1
}
shot() { [ -n "${TRW_SHOT_DIR:-}" ] && command -v import >/dev/null && import -window root "$TRW_SHOT_DIR/$1.png"; true; }
# "grep -q" for the end of a pipe: the rest of the pipe is read too, since a
# writer cut off by an early match fails the whole pipeline under pipefail.
holds() { local rc; grep -q "$@"; rc=$?; cat >/dev/null; return $rc; }
# The visible windows of the display, "id name" a line.
windows() {
  local w
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    echo "$w $(xdotool getwindowname "$w" 2>/dev/null)"
  done
}
# Waits for a visible window whose name holds the text; prints its id.
await() {
  local i w
  for i in $(seq 1 200); do
    w=$(windows | grep -F -- "$1" | head -1 | cut -d' ' -f1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
start() {
  start_args=("$@")
  wine "$bin/TRWN8A.exe" "$@" &
  pid=$!
}
# Waits for the login dialog of the program just started, or fails naming the
# start. A loaded machine may take long to show it: the wait is generous
# (TRW_LOGIN_WAIT seconds, 180 unless set). A start that ends before its login window
# (Wine's loader on a loaded machine, now and then) is made again, twice at most
# (TRW_START_RETRIES times when set: 0 where the start itself is on trial).
await_login() {
  local i tries=0 code
  for i in $(seq 1 "${TRW_LOGIN_WAIT:-180}"); do
    windows | holds -F -- "$login" && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"; code=$?
      [ "$tries" -lt "${TRW_START_RETRIES:-2}" ] || break
      tries=$((tries + 1))
      echo "the program ended before its login window (exit code $code): started again" >&2
      sleep 2
      start "${start_args[@]}"
    fi
    sleep 1
  done
  fail "no login dialog${1:+ $1}"
}
# The program started from the run folder on the database A\TR with a blank
# opened for filling ("/BLW:OPEN="), its start-up boxes closed with Return,
# until the view of the blank shows under its caption. Sets pid and main and
# leaves the current folder $work. $1 the blank's Windows path, $2 its caption.
open_blank_view() {
  start_with run "$(winepath -w "$work" 2>/dev/null)\\A\\TR" "/BLW:OPEN=$1"
  await_text "TRTVIEWFRAMEEX|$2|" || fail "/BLW:OPEN opened no blank view"
  sleep 1
}
# The main window alone: no dialog of the start-up is left.
main_alone() {
  local i
  for i in $(seq 1 100); do
    if [ "$(windows | grep -v -F -- "$title" | wc -l)" = 0 ] && windows | holds -F -- "$title"; then return 0; fi
    sleep 0.2
  done
  windows
  return 1
}
close_main() {
  local i w
  # Without a window manager the main window does not always get the focus back.
  w=$(await "$title") && xdotool windowfocus "$w" 2>/dev/null
  sleep 0.2
  xdotool key alt+F4
  for i in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$pid" 2>/dev/null && fail "Alt+F4 did not close the program"
  wait "$pid"
  local code=$?
  pid=""
  [ "$code" = 0 ] || fail "exit code $code"
}

# Starts the program in the folder $work/<folder> on the database <base> (a
# folder under $work, whose Windows name is $work_w), as a further copy when
# one runs; logs in the Administrator without a password and closes the
# start's warnings. Sets pid and main (its main window). Needs login.
start_on() {
  local before
  before=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | sort)
  mkdir -p "$work/$1" && cd "$work/$1" || fail "no folder $1"
  wine "$bin/TRWN8A.exe" /NOSPLASH /NODUPCHECK "/DB:$work_w\\$2" &
  pid=$!
  cd "$work"
  await_login "on $2"
  sleep 1
  xdotool key Return
  # The warnings of the files a new folder lacks are closed.
  local i others
  for i in $(seq 1 30); do
    [ -n "$(windows | grep -v -F -- "$title")" ] && break
    sleep 0.3
  done
  # Quiet means no other window for about 2 s: one warning may follow another.
  local quiet=0
  for i in $(seq 1 150); do
    others=$(windows | grep -v -F -- "$title")
    if [ -z "$others" ]; then
      quiet=$((quiet + 1))
      [ "$quiet" -ge 7 ] && break
      sleep 0.3
      continue
    fi
    quiet=0
    # A further warning is closed as the first; so is the login, when a loaded
    # machine lost its Return.
    echo "$others" | holds -F -e 'Внимание' -e "$login" && { xdotool windowfocus "$(echo "$others" | head -1 | cut -d' ' -f1)"; xdotool key Return; }
    sleep 0.3
  done
  [ -z "$others" ] || fail "a window is left after the start on $2: $others"
  # This copy's main window: the one that was not there before.
  main=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name "$title" 2>/dev/null | sort) | head -1)
  [ -n "$main" ] || fail "no main window on $2"
  to_front "$main"
}
# Without a window manager: raised, focused and clicked in its empty document area.
to_front() {
  xdotool windowraise "$1" 2>/dev/null; sleep 0.2
  xdotool windowfocus "$1" 2>/dev/null; sleep 0.2
  xdotool mousemove --window "$1" 40 200 click 1; sleep 0.5
}
# Alt+F4 on the copy of that process id and main window; it must end with 0.
close_program() {
  to_front "$2"
  xdotool key alt+F4
  local i
  for i in $(seq 1 300); do kill -0 "$1" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$1" 2>/dev/null && fail "Alt+F4 did not close the program"
  wait "$1"
  [ "$?" = 0 ] || fail "exit code not 0"
}

# Every visible window with its children, "class|text|x y" a line (MDI windows
# and controls are no X windows: xdotool does not see them).
tree() { wine "$bin/wintree.exe" 2>/dev/null | tr -d '\r'; }
# A one-shot program of ours (wine and its arguments): a loaded machine now and
# then fails to start it, so a run that fails is tried twice more.
wine_once() {
  local i
  for i in 1 2 3; do
    "$@" && return 0
    sleep 1
  done
  return 1
}
# Waits until no visible top-level window's name holds the text.
gone() {
  local i
  for i in $(seq 1 100); do
    windows | holds -F -- "$1" || return 0
    sleep 0.2
  done
  return 1
}
# The hand-checked journal of the reports' tests, stored with the program
# closed: 60 passive, 62 active-passive, 10 a collapsed active-passive group of
# 10/1 and 10/2; March 2026 as the reporting period with the report flags given.
hand_journal() {
  wine "$bin/opendb.exe" 'DATA\TR' --password "$password" \
    --add-scet 10 --add-scet 10/1 --add-scet 10/2 --add-scet 50 --add-scet 51 --add-scet 60 --add-scet 62 \
    --scet-flags 60 2 --scet-flags 62 3 --scet-flags 10 35 --scet-flags 10/2 2 \
    --add-op '20.02.2026 10/1 60 100000' --add-op '05.03.2026 50 62 30000' \
    --add-op '10.03.2026 62 10/1 15000;51 10/2 20000' --add-op '15.03.2026 60 51 40000' \
    --add-op '05.04.2026 50 60 99900' >opendb.log 2>&1 || fail "the journal was not stored: $(cat opendb.log)"
  wine "$bin/setcfg.exe" --report-period 01.03.2026 01.04.2026 --report-flags "$1" >setcfg.log 2>&1 ||
    fail "settings not written: $(cat setcfg.log)"
}
# Waits for a line of the window tree matching the extended pattern.
await_tree() {
  local i
  for i in $(seq 1 50); do
    tree | holds -E -- "$1" && return 0
    sleep 0.3
  done
  return 1
}
# The tree of the top-level window whose text is the given one.
dialog_tree() { tree | awk -v t="$1" '/^[^ ]/ { on = index($0, "|" t "|") > 0 } on'; }
# Clicks the centre of the first line of a window's tree matching the pattern.
click() {
  local at
  at=$(dialog_tree "$1" | grep -E -m1 -- "$2" | awk -F'|' '{ print $NF }')
  [ -n "$at" ] || return 1
  xdotool mousemove $at click 1
}
# A later start: the password typed at the login (the script sets password and login).
log_in() {
  start
  await_login
  sleep 1
  xdotool type --delay 50 "$password"; xdotool key Return
  main_alone || fail "the login did not open the program"
  sleep 1
}
# Настройка (the fifth menu) → its item n from the keyboard: 1 the chart of
# accounts, 2 the initial balances.
menu_setup() {
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  for k in Right Right Right Right; do xdotool key $k; sleep 0.2; done
  for ((k = 1; k < $1; k++)); do xdotool key Down; sleep 0.2; done
  sleep 0.3; xdotool key Return; sleep 1
}
# The calculator's expression (the edit inside its combo box), and a wait
# until it reads the text given.
expression() { dialog_tree 'Калькулятор' | grep -E -m1 '^ +Edit\|' | cut -d'|' -f2; }
await_expression() {
  local i
  for i in $(seq 1 20); do
    [ "$(expression)" = "$1" ] && return 0
    sleep 0.3
  done
  return 1
}
# Types a text into the focused single-line field until a check (a command
# given the text) finds it whole. Cyrillic goes through a remapped key each
# character, and xdotool can drop one on a loaded display when the next
# character remaps the same key before the program has read the first: such
# characters go one at a time with a pause that grows with each new attempt.
type_checked() {
  local LC_ALL=C.UTF-8 check="$1" text="$2" attempt pause i ch run=""
  for attempt in 1 2 3 4 5; do
    xdotool key End shift+Home BackSpace; sleep 0.2
    pause=$(awk "BEGIN { print 0.05 * $attempt * $attempt }")  # a loaded machine gets ever longer
    run=""
    for ((i = 0; i < ${#text}; i++)); do
      ch="${text:i:1}"
      if [[ "$ch" == [[:ascii:]] ]]; then
        run+="$ch"
        continue
      fi
      [ -n "$run" ] && { xdotool type --delay 60 "$run"; run=""; }
      xdotool type --delay 90 "$ch"; sleep "$pause"
    done
    [ -n "$run" ] && xdotool type --delay 60 "$run"
    sleep 0.3
    "$check" "$text" && return 0
  done
  return 1
}
# Types an expression into the calculator and checks it arrived whole.
type_expression() { type_checked await_expression "$1"; }
# A chart or table cell is open for typing.
cell_open() { tree | holds -F 'PeiteIkkuna|'; }
# Insert in the chart opens a new row at its code: the code (after the level's
# prefix) and the name are typed; Enter goes on to the side and past it stores
# the row. Fails when no row opens; the caller checks what was stored.
type_scet_row() {
  local i
  xdotool key Insert
  for i in $(seq 1 20); do cell_open && break; sleep 0.3; done
  cell_open || return 1
  sleep 0.5
  xdotool type --delay 40 "$1"; xdotool key Tab; sleep 0.3
  xdotool type --delay 40 "$2"; sleep 0.3
  shot "scet-row-$1"
  xdotool key Return; sleep 0.5
  xdotool key Return; sleep 0.5
}
# A typed row is stored when its cell editor closes.
row_closed() {
  local i
  for i in $(seq 1 20); do cell_open || return 0; sleep 0.3; done
  return 1
}
# Операции → Журнал from the keyboard: the first item of the first menu.
menu_journal() { xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5; xdotool key Return; sleep 1; }
# The first start in a fresh folder makes the default database; its
# Administrator sets the password $password; the main window stands alone.
first_start() {
  start
  await_login "at the first start"
  sleep 1
  xdotool key Return
  await 'Пароль' >/dev/null || fail "the Administrator is not asked for a password"
  sleep 0.5
  # He has no old password: the new one is asked first.
  xdotool type --delay 50 "$password"; xdotool key Return; sleep 0.3
  xdotool type --delay 50 "$password"; sleep 0.5
  xdotool key Return
  await 'Внимание' >/dev/null || fail "no warning of the missing configuration"
  sleep 0.5
  xdotool key Return
  main_alone || fail "the main window does not stand alone after the first start"
}

# The text of a PDF that came into $TRW_PDF_DIR after the listing given (ls
# sorted) and holds the text: other tests may print onto the same queue at
# the same time. Waits up to 30 s; prints nothing when none came.
new_pdf_text() {
  local before="$1" want="$2" i f text
  for i in $(seq 1 100); do
    for f in $(comm -13 <(echo "$before") <(ls "$TRW_PDF_DIR" 2>/dev/null | sort) | grep '\.pdf$'); do
      grep -q '%%EOF' "$TRW_PDF_DIR/$f" 2>/dev/null || continue
      text=$(pdftotext -layout "$TRW_PDF_DIR/$f" - 2>/dev/null)
      echo "$text" | holds -F -- "$want" && { echo "$text"; return 0; }
    done
    sleep 0.3
  done
  return 1
}

cp1251() { iconv -f UTF-8 -t CP1251; }
cp866() { iconv -f UTF-8 -t CP866; }
# A box saying the text appears (what it was for in the failure), is closed with Enter.
box() {
  # A box's text ends in a little room for the ink.
  await_tree "^ +Static\\|$1.{0,2}\\|" || fail "$2: $(tree)"
  shot "$3"
  local w
  w=$(windows | grep -v -F -- "$title" | head -1 | cut -d' ' -f1)
  [ -n "$w" ] && xdotool windowfocus "$w" 2>/dev/null
  xdotool key Return
  main_alone || fail "the box of $3 stays"
  to_front "$main"
}

# The language's texts (drive_ide.sh, drive_find.sh); $work_w is the work folder's Windows name.
# 866 texts from UTF-8 lines.
dos_text() { printf '%s\r\n' "$@" | iconv -f utf-8 -t cp866; }
# Установки (the fifth menu) from the keyboard, then the keys given.
setup_menu() {
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5
  for k in Right Right Right Right; do xdotool key $k; sleep 0.2; done
  for k in "$@"; do xdotool key "$k"; sleep 0.25; done
  sleep 0.5
}
# A library of one/PROJECT opened from "Установки → Библиотеки функций".
choose_library() {
  setup_menu Down Down Down Down Return
  await 'Выбор библиотеки функций' >/dev/null || fail "Библиотеки функций shows no dialog: $(tree)"
  sleep 1
  xdotool type --delay 30 "$work_w\\one\\PROJECT\\$1"; sleep 0.3
  xdotool key Return
  await_tree "Редактор библиотек - $1" || fail "$1 opens no editor: $(tree)"
  sleep 1
}
# Файлы (the sixth menu) from the keyboard, then the keys given.
files_keys() {
  xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.4
  for k in Right Right Right Right Right; do xdotool key $k; sleep 0.15; done
  for k in "$@"; do xdotool key "$k"; sleep 0.2; done
  sleep 1
}
files_save() { files_keys Down Down Down Return; }
# A later start whose warnings ("Внимание") are closed, as the user does.
log_in_warned() {
  start
  await_login
  sleep 1
  xdotool type --delay 50 "$password"; xdotool key Return
  local i
  for i in $(seq 1 60); do
    if windows | holds -F 'Внимание'; then
      xdotool windowfocus "$(await 'Внимание')" 2>/dev/null; sleep 0.3; xdotool key Return; sleep 0.5
    elif [ "$(windows | grep -v -F -- "$title" | wc -l)" = 0 ] && windows | holds -F -- "$title"; then
      break
    fi
    sleep 0.5
  done
  main_alone || fail "the login did not open the program"
  sleep 1
}
# The main window raised and focused.
to_main() { local w; w=$(await "$title") && xdotool windowfocus "$w" 2>/dev/null; sleep 0.3; }

# The menus of the program's windows (wintree --menus): "MenuBar|<window>|"
# and, indented by level, "Menu|<text>|x y" (the text without its & marks and
# shortcut; x y "-" while the menu is not shown; "!" before a grey item).
menus() { wine "$bin/wintree.exe" --menus 2>/dev/null | tr -d '\r'; }
# Where the item at the path of texts given stands ("x y", "-" while not
# shown, "!x y" when grey); nothing when there is none.
menu_at() {
  menus | awk -v path="$(IFS='|'; echo "$*")" '
    BEGIN { n = split(path, want, "|") }
    /^MenuBar\|/ { next }
    {
      match($0, /^ */); depth = RLENGTH / 2; line = substr($0, RLENGTH + 1)
      grey = sub(/^!/, "", line); split(line, f, "|"); item[depth] = f[2]
      if (depth != n) next
      for (i = 1; i <= n && item[i] == want[i]; i++) {}
      if (i > n) { print (grey ? "!" : "") f[3]; exit }
    }'
}
# Chooses a menu item as a user does by the mouse: the texts of its path from
# the menu bar, each clicked once it is shown (menu_pick Правка Пересчитать).
# Fails (1) when an item is not there, not shown or grey.
menu_pick() {
  local k i at
  for ((k = 1; k <= $#; k++)); do
    at=""
    for i in $(seq 1 25); do
      at=$(menu_at "${@:1:k}")
      [ -n "$at" ] && [ "$at" != "-" ] && break
      sleep 0.2
    done
    case "$at" in "" | "-" | "!"*) echo "menu item ${*:1:k}: ${at:-none}" >&2; return 1 ;; esac
    xdotool mousemove $at click 1; sleep 0.5
  done
}
# Waits until a window of the tree holds the text (about 15 seconds).
await_text() {
  local i
  for i in $(seq 1 50); do tree | holds -F -- "$1" && return 0; sleep 0.3; done
  return 1
}
# Starts the program on the database folder with one more command-line switch
# (a blank to open or edit), from the folder given, logs in as the start
# needs no password, answers each notice with Enter and sets $main.
start_with() {
  mkdir -p "$work/$1" && cd "$work/$1" || fail "no folder $1"
  wine "$bin/TRWN8A.exe" /NOSPLASH /NODUPCHECK "/DB:$2" "$3" &
  pid=$!
  cd "$work"
  await_login "with $3"
  sleep 1
  xdotool key Return
  local i others quiet=0
  for i in $(seq 1 200); do
    others=$(windows | grep -v -F -- "$title")
    if [ -z "$others" ]; then
      quiet=$((quiet + 1)); [ "$quiet" -ge 10 ] && break; sleep 0.3; continue
    fi
    quiet=0
    xdotool windowfocus "$(echo "$others" | head -1 | cut -d' ' -f1)"; xdotool key Return; sleep 0.5
  done
  main=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1)
  [ -n "$main" ] || fail "no main window with $3"
}

# forms.chm in the folder given: compiled HTML help titled "Forms of the site"
# with the pages page.htm and second.htm ("The blank's page", "Second topic").
compiled_help() {
  command -v chmcmd >/dev/null || fail "no chmcmd to build the compiled help"
  local chm
  chm=$(mktemp -d)
  cat >"$chm/forms.hhp" <<'EOF'
[OPTIONS]
Compiled file=forms.chm
Contents file=forms.hhc
Default topic=page.htm
Title=Forms of the site

[FILES]
page.htm
second.htm
EOF
  cat >"$chm/forms.hhc" <<'EOF'
<html><body><ul>
<li><object type="text/sitemap"><param name="Name" value="The blank's page"><param name="Local" value="page.htm"></object>
<li><object type="text/sitemap"><param name="Name" value="Second topic"><param name="Local" value="second.htm"></object>
</ul></body></html>
EOF
  for p in page second; do echo "<html><body><h1>$p</h1></body></html>" >"$chm/$p.htm"; done
  (cd "$chm" && chmcmd forms.hhp >chmcmd.log 2>&1) && [ -f "$chm/forms.chm" ] ||
    fail "chmcmd made no help: $(cat "$chm/chmcmd.log")"
  cp "$chm/forms.chm" "$1/"
  rm -rf "$chm"
}

# A button of the message box on the screen (a dialog window of the tree), by
# its text as the tree shows it ("&Нет"), clicked; 1 when there is none.
box_button() {
  local at
  at=$(tree | awk '/^[^ ]/ { on = /^#32770\|/ } on' | grep -E -m1 "^ +Button\\|$1\\|" | awk -F'|' '{ print $NF }')
  [ -n "$at" ] || return 1
  xdotool mousemove $at click 1; sleep 1
}
# Closes the active blank view whose typed input is offered to its archive:
# the question comes, and No closes the view without keeping it ($1 names the blank for a failure).
drop_typed_blank() {
  xdotool key ctrl+F4; sleep 1.5
  await_text 'Сохранить внесённые изменения в архив' || fail "closing the typed $1 asked nothing"
  box_button '&Нет' || fail "the close question of $1 has no No"
}
