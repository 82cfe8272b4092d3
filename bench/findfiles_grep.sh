#!/usr/bin/env bash
# Find in files against "grep -rc" over the same folder of 2,000 libraries:
# the folder is made once by findfiles_bench, grep runs over it (warm, best of
# three) for each of its words, then findfiles_bench prints its own figures.
#   bench/findfiles_grep.sh [build folder]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/env.sh"
build=${1:-$root/build}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
dir_w=$(winepath -w "$dir" 2>/dev/null)
wine "$build/bin/findfiles_bench.exe" --dir "$dir_w" --make-only || exit 1
best() {
  local b=999 t s e
  for i in 1 2 3; do
    s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc); (( $(echo "$t < $b" | bc) )) && b=$t
  done
  echo "$b"
}
word=$(printf 'Итог' | iconv -f utf-8 -t cp866)
echo "grep -rc (case kept)         $(best env LC_ALL=C grep -rc "$word" "$dir") s"
echo "grep -rci (Latin case only)  $(best env LC_ALL=C grep -rci "$word" "$dir") s"
echo "matching lines: $(LC_ALL=C grep -rh "$word" "$dir" | wc -l)"
wine "$build/bin/findfiles_bench.exe" --dir "$dir_w"
