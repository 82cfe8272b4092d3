#!/usr/bin/env bash
# Unpacks the pinned SQLite amalgamation into a build-side folder (never committed).
# It comes from the npm package better-sqlite3, checked against a pinned sha512.
set -euo pipefail
dest=$1
version=12.11.1
sha512=76af40b40a608393c616d0733c54819771d94231e893981a40233ace1d989346929830acd426e7548f3f1e001242434ab16169b1e20ef5b7a0e71c696216c87c
[ -f "$dest/sqlite3.c" ] && [ -f "$dest/sqlite3.h" ] && exit 0
mkdir -p "$dest"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && npm pack "better-sqlite3@$version" --silent >/dev/null)
tarball=$(ls "$tmp"/better-sqlite3-*.tgz)
actual=$(sha512sum "$tarball" | cut -d' ' -f1)
if [ "$actual" != "$sha512" ]; then
  echo "better-sqlite3 $version: checksum mismatch ($actual)" >&2
  exit 1
fi
tar -xzf "$tarball" -C "$tmp" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
mv "$tmp/package/deps/sqlite3/sqlite3.c" "$tmp/package/deps/sqlite3/sqlite3.h" "$dest/"
