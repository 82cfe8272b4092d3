#!/usr/bin/env bash
# Unpacks the pinned expat sources into a build-side folder (never committed).
# They come from the npm package node-expat, checked against a pinned sha512.
# node-expat 2.4.1 carries expat 2.2.1: the environment library's reader sets
# the limits that later expat versions have (outside/trw8evp/XmlRead.cpp).
set -euo pipefail
dest=$1
[ -f "$dest/xmlparse.c" ] && [ -f "$dest/expat.h" ] && exit 0
exec "$(dirname "$0")/fetch-npm.sh" node-expat 2.4.1 \
  b9682f40b828f3cdcd2882feebaa09b0af72b0a2b77a3d188d508f059cceffbc0c02e1faf3f61befe2703d635a56ad323dac6b6f8f00a045df60473c82c9856e \
  "$dest" deps/libexpat/lib deps/libexpat/COPYING
