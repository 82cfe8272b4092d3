#!/usr/bin/env bash
# Runs the fuzz tests of the editor data and the editor's private clipboard
# block with many more mutations than ./test.sh does:
# tools/fuzz-editordata.sh [runs per form] [first seed].
set -uo pipefail
source "$(dirname "$0")/env.sh"
trw_prepare
cd "$TRW_ROOT/tests/editors" &&
  TRW_BIN="$TRW_BUILD/bin" TRW_FUZZ_RUNS="${1:-20000}" TRW_FUZZ_SEED="${2:-1}" \
  wine "$TRW_BUILD/bin/editors_tests.exe" --gtest_filter='EditorDataFuzz.*'
