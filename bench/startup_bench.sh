#!/usr/bin/env bash
# The whole program's start with help, the backup library, the settings check
# and the resource monitor, against a start with "/NOBACKUP /NOBDEDIAG" from a
# folder without those libraries and the help pages, in the same run and
# alternated. Each start logs in by "/PSWD:" (the login dialog's Return is
# pressed as soon as it shows, the same for both) and ends by "/Q" once the
# start-up is done: the time is from the process's start to its end.
# Needs a display and a Wine prefix of its own:
#   tools/isolated.sh startup bash bench/startup_bench.sh build/bin [runs]
set -uo pipefail
source "$(dirname "$0")/../tests/shell/drive_lib.sh"
runs=${2:-5}
drive_begin "$1"
first_start
close_main

# Two program folders of links: the whole one, and one without the libraries.
mkdir full bare
for f in "$bin"/*; do
  ln -s "$f" full/
  case "$(basename "$f")" in
    trw8bk.dll | trbdecfg.dll | trbdecfg.exe | docs) ;;
    *) ln -s "$f" bare/ ;;
  esac
done
: >>TR.INI
cp TR.INI plain.ini
cp TR.INI monitor.ini
printf '[SysResMonitoring]\r\nEnable=1\r\nPeriod=600\r\n' >>monitor.ini

# One start to its end, in seconds; fails when a window other than the
# login dialog stays in the way.
one_start() {
  local folder=$1 s e i
  shift
  s=$(date +%s.%N)
  wine "$work/$folder/TRWN8A.exe" /NOSPLASH "/PSWD:$password" /Q "$@" &
  pid=$!
  for i in $(seq 1 1200); do
    windows | grep -q -F -- "$login" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  xdotool windowfocus "$(await "$login")" 2>/dev/null; xdotool key Return
  for i in $(seq 1 1200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.02
  done
  kill -0 "$pid" 2>/dev/null && fail "the start with $folder did not end: $(windows)"
  e=$(date +%s.%N)
  wait "$pid"
  pid=""
  echo "$e - $s" | bc
}

# A first start of each warms Wine and the files.
cp monitor.ini TR.INI; one_start full >/dev/null
cp plain.ini TR.INI; one_start bare /NOBACKUP /NOBDEDIAG >/dev/null
best_full=999 best_bare=999 ratios=()
for r in $(seq 1 "$runs"); do
  cp monitor.ini TR.INI; t_full=$(one_start full)
  cp plain.ini TR.INI; t_bare=$(one_start bare /NOBACKUP /NOBDEDIAG)
  ratio=$(echo "scale=3; $t_full / $t_bare" | bc)
  ratios+=("$ratio")
  LC_ALL=C printf 'run %d: with the libraries %.2f s, without %.2f s, ratio %.2f\n' "$r" "$t_full" "$t_bare" "$ratio"
  (($(echo "$t_full < $best_full" | bc))) && best_full=$t_full
  (($(echo "$t_bare < $best_bare" | bc))) && best_bare=$t_bare
done
[ -f sysres.log ] || echo "note: the monitor wrote no sysres.log"
LC_ALL=C printf 'best of %d: with the libraries %.2f s, without %.2f s, ratio %.2f (runs %s)\n' "$runs" "$best_full" "$best_bare" \
  "$(echo "scale=3; $best_full / $best_bare" | bc)" "$(printf '%s\n' "${ratios[@]}" | sort -n | sed -n '1p;$p' | paste -sd-)"
