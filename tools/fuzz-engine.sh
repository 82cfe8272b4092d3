#!/usr/bin/env bash
# Runs the engine's fuzz test of its file readers with many more mutations
# than ./test.sh does: tools/fuzz-engine.sh [runs per file kind] [first seed].
set -uo pipefail
source "$(dirname "$0")/env.sh"
trw_prepare
cd "$TRW_ROOT/tests/dbengine" &&
  TRW_BIN="$TRW_BUILD/bin" TRW_FUZZ_RUNS="${1:-5000}" TRW_FUZZ_SEED="${2:-1}" \
  wine "$TRW_BUILD/bin/dbengine_tests.exe" --gtest_filter='FuzzTest.*'
