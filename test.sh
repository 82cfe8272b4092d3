#!/usr/bin/env bash
# Builds everything and runs every test under Wine and Xvfb.
# On a fresh Debian machine (as root) it first installs what is missing.
set -uo pipefail
source "$(dirname "$0")/tools/env.sh"
trw_prepare
cd "$TRW_BUILD" && ctest --output-on-failure "$@"
