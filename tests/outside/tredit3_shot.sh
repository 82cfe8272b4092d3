#!/usr/bin/env bash
# Screenshots of the editor control and the log viewer on a display of their own:
#   tools/isolated.sh tredit3_shot bash tests/outside/tredit3_shot.sh <bin> <out folder>
set -euo pipefail
bin=$1
out=$2
mkdir -p "$out"
wine "$bin/tredit3_show.exe" &
show=$!
sleep 4
import -window root "$out/tredit3.png"
kill $show 2>/dev/null || true
wine "$bin/tredit3_show.exe" settings &
show=$!
sleep 4
import -window root "$out/settings.png"
kill $show 2>/dev/null || true
log=$(mktemp --suffix=.log)
for i in $(seq 1 300); do printf 'Строка %d: запись журнала\r\n' "$i"; done | iconv -f utf-8 -t cp866 > "$log"
wine "$bin/trlogview.exe" "$log" /charset=OEM &
view=$!
sleep 4
import -window root "$out/trlogview.png"
kill $view 2>/dev/null || true
rm -f "$log"
