#!/usr/bin/env bash
# Builds everything and runs every test under Wine and Xvfb, the test programs
# side by side, each on a display and a Wine prefix of its own.
# On a fresh Debian machine (as root) it first installs what is missing.
set -uo pipefail
source "$(dirname "$0")/tools/env.sh"
trw_setup || exit 1
trw_build || exit 1
trw_test_prefix || { echo "the tests' Wine prefix could not be made" >&2; exit 1; }
jobs=$(nproc)
[ "$jobs" -lt 4 ] && jobs=4
# The drives type and click on a live display: a machine loaded far beyond its
# cores loses keys, so no new test starts while the load stands that high.
cd "$TRW_BUILD" && ctest --output-on-failure -j "$jobs" --test-load $((jobs + jobs / 2)) "$@"
