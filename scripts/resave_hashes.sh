#!/usr/bin/env bash
# Imports and exports every font under /usr/share/fonts (TrueType and CFF) with the import
# benchmark's child (build/bench_import_child IN OUT, or build/bench_import in its child
# mode, which runs it) and prints one "sha256  font" line per font, sorted, so that two
# builds' exports can be compared byte for byte:
#   bash scripts/resave_hashes.sh build/bench_import_child > after.txt; diff before.txt after.txt
# A font the importer refuses prints "refused  font".
set -euo pipefail
program=$(readlink -f "$1")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
case "$program" in
  *_child) mode="" ;;
  *) mode="--child resave" ;;
esac
export program out mode
find /usr/share/fonts \( -name '*.ttf' -o -name '*.otf' \) -print0 | sort -z |
  xargs -0 -P "${VELLUMITE_JOBS:-2}" -I{} bash -c '
    f={}; o="$out/$(echo "$f" | sha1sum | cut -c1-16)"
    if "$program" $mode "$f" "$o" > /dev/null 2>&1; then
      echo "$(sha256sum < "$o" | cut -c1-64)  $f"
    else
      echo "refused  $f"
    fi' | sort -k2
