#!/usr/bin/env bash
# Runs the fuzz test of the code file and closed library readers with many more
# mutations than ./test.sh does: tools/fuzz-compiler.sh [runs] [first seed].
set -uo pipefail
source "$(dirname "$0")/env.sh"
trw_prepare
cd "$TRW_ROOT/tests/formula/compiler" &&
  TRW_BIN="$TRW_BUILD/bin" TRW_FUZZ_RUNS="${1:-5000}" TRW_FUZZ_SEED="${2:-1}" \
  wine "$TRW_BUILD/bin/formula_compiler_tests.exe" --gtest_filter='FuzzTest.*'
