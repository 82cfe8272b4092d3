#!/usr/bin/env bash
# The sample blanks the program ships (section "Образцы" of the default blank
# folder beside the program), each opened for filling in the real program by
# "/BLW:OPEN=", its inputs typed with Tab between them and its program run by
# Ctrl+Enter twice: no error window or box comes up and the view stays. With
# TRW_SHOT_DIR set, screenshots are left there (samples-*.png).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/drive_lib.sh"
drive_begin "$1"
work_w=$(winepath -w "$work" 2>/dev/null)
bin_w=$(winepath -w "$bin" 2>/dev/null)

mkdir -p A/TR run
wine_once wine "$bin/opendb.exe" 'A\TR' >db.log 2>&1 || fail "database: $(cat db.log)"

# No window but the main one and its login; the language's error window is an MDI child.
check_quiet() {
  local others
  others=$(windows | grep -v -F -- "$title" | grep -v -E '^[0-9]+ *$')
  [ -z "$others" ] || fail "$1: a window showed: $others"
  tree | holds -E '\|(Ошибки|Ошибка)' && fail "$1: the blank's program reported errors"
  true
}

# sample file, its caption, the values typed into its inputs in order ("" skips one).
fill_sample() {
  local file="$1" caption="$2"
  shift 2
  cd "$work/run"
  wine "$bin/TRWN8A.exe" /NOSPLASH /NODUPCHECK "/DB:$work_w\\A\\TR" "/BLW:OPEN=$bin_w\\BLANKS\\$file" &
  pid=$!
  cd "$work"
  await_login "with $file"
  sleep 1
  xdotool key Return
  local i quiet=0 others
  for i in $(seq 1 200); do
    others=$(windows | grep -v -F -- "$title" | grep -v -E '^[0-9]+ *$')
    if [ -z "$others" ]; then
      quiet=$((quiet + 1)); [ "$quiet" -ge 10 ] && break; sleep 0.3; continue
    fi
    quiet=0
    # A loaded machine may lose the Return given to the login: it is given again.
    echo "$others" | holds -F -e 'Внимание' -e "$login" || fail "$file: a window showed at the start: $others"
    xdotool windowfocus "$(echo "$others" | head -1 | cut -d' ' -f1)"; xdotool key Return; sleep 0.5
  done
  main=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1)
  [ -n "$main" ] || fail "no main window"
  await_tree "TRTVIEWFRAMEEX\\|$caption\\|" || fail "/BLW:OPEN opened no view of $file"
  sleep 1
  shot "samples-${file%.BLW}-opened"
  check_quiet "$file opened"
  local value
  for value in "$@"; do
    [ -n "$value" ] && xdotool type --delay 60 "$value"
    sleep 0.2
    xdotool key Tab; sleep 0.3
  done
  xdotool key ctrl+Return; sleep 2
  check_quiet "$file recalculated"
  xdotool key ctrl+Return; sleep 2
  check_quiet "$file recalculated again"
  await_tree "TRTVIEWFRAMEEX\\|$caption\\|" || fail "the view of $file is gone"
  shot "samples-${file%.BLW}-recalculated"
  # Its input is offered to its archive when it closes: not kept this time.
  drop_typed_blank "$file"
  tree | holds -F "TRTVIEWFRAMEEX|$caption|" && fail "No did not close $file"
  close_program "$pid" "$main"
  pid=""
}

fill_sample PLATPOR.BLW 'Платежное поручение' 15 '' 'elektronno' 7701234567 770101001 12345.60 'OOO Romashka'
fill_sample SCHET.BLW 'Счет на оплату' 'OOO Romashka' '7701234567/770101001' 'Sberbank' 044525225 \
  40702810900000000001 27 '' 'IP Ivanov' 'Bumaga A4' 10 'pach' 350.50 'Ruchka' 3.5 'sht' 41.20
fill_sample PKO.BLW 'Приходный кассовый ордер' 'OOO Romashka' 8 '' '' '' 2500 'Ivanov I.I.' 'Vozvrat podotcheta'
echo "PASS"
