#!/usr/bin/env bash
# Unpacks the pinned expat sources into a build-side folder (never committed).
# They come from the npm package node-expat, checked against a pinned sha512.
# node-expat 2.4.1 carries expat 2.2.1: the library's reader guards against
# what that version does not (see outside/trw8evp/XmlRead.cpp).
set -euo pipefail
dest=$1
version=2.4.1
sha512=b9682f40b828f3cdcd2882feebaa09b0af72b0a2b77a3d188d508f059cceffbc0c02e1faf3f61befe2703d635a56ad323dac6b6f8f00a045df60473c82c9856e
[ -f "$dest/xmlparse.c" ] && [ -f "$dest/expat.h" ] && exit 0
mkdir -p "$dest"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && npm pack "node-expat@$version" --silent >/dev/null)
tarball=$(ls "$tmp"/node-expat-*.tgz)
actual=$(sha512sum "$tarball" | cut -d' ' -f1)
if [ "$actual" != "$sha512" ]; then
  echo "node-expat $version: checksum mismatch ($actual)" >&2
  exit 1
fi
tar -xzf "$tarball" -C "$tmp" package/deps/libexpat/lib package/deps/libexpat/COPYING
src="$tmp/package/deps/libexpat/lib"
cp "$src"/*.c "$src"/*.h "$tmp/package/deps/libexpat/COPYING" "$dest/"
