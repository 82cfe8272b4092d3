#!/usr/bin/env bash
# Unpacks chosen files of a pinned npm package into a build-side folder (never
# committed): the tarball comes from `npm pack` and must match its sha512.
#   fetch-npm.sh <package> <version> <sha512> <destination> <path in the package>...
# A path names a file, or a folder whose .c and .h files are taken; they land
# flat in the destination.
set -euo pipefail
package=$1 version=$2 sha512=$3 dest=$4
shift 4
mkdir -p "$dest"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && npm pack "$package@$version" --silent >/dev/null)
tarball=$(ls "$tmp"/"$package"-*.tgz)
actual=$(sha512sum "$tarball" | cut -d' ' -f1)
if [ "$actual" != "$sha512" ]; then
  echo "$package $version: checksum mismatch ($actual)" >&2
  exit 1
fi
paths=()
for p in "$@"; do paths+=("package/$p"); done
tar -xzf "$tarball" -C "$tmp" "${paths[@]}"
for p in "${paths[@]}"; do
  if [ -d "$tmp/$p" ]; then find "$tmp/$p" -maxdepth 1 -type f \( -name '*.c' -o -name '*.h' \) -exec mv {} "$dest/" \;
  else mv "$tmp/$p" "$dest/"; fi
done
