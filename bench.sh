#!/usr/bin/env bash
# Builds everything and runs every benchmark program (bench/*_bench.cpp)
# under Wine, printing its figures. Benchmarks are not part of ./test.sh.
# A benchmark whose work failed ends non-zero: the run names it at the end
# and fails too.
set -uo pipefail
source "$(dirname "$0")/tools/env.sh"
trw_bench_setup || exit 1
trw_prepare
failed=()
for src in "$TRW_ROOT"/bench/*_bench.cpp; do
  name=$(basename "$src" .cpp)
  echo "== $name"
  wine "$TRW_BUILD/bin/$name.exe" "$@"
  rc=$?
  [ $rc -eq 0 ] || failed+=("$name (exit $rc)")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== FAILED: ${failed[*]}"
  exit 1
fi
echo "== every benchmark ran"
