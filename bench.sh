#!/usr/bin/env bash
# Builds everything and runs every benchmark program (bench/*_bench.cpp)
# under Wine, printing its figures. Benchmarks are not part of ./test.sh.
set -uo pipefail
source "$(dirname "$0")/tools/env.sh"
trw_prepare
status=0
for src in "$TRW_ROOT"/bench/*_bench.cpp; do
  name=$(basename "$src" .cpp)
  echo "== $name"
  wine "$TRW_BUILD/bin/$name.exe" "$@" || status=1
done
exit $status
