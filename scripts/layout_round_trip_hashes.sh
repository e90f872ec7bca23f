#!/usr/bin/env bash
# Runs layout_round_trip on every font under /usr/share/fonts and the test fixtures and
# prints one "sha256  font" line per font, sorted, so that two builds' outputs can be
# compared byte for byte:
#   bash scripts/layout_round_trip_hashes.sh build/layout_round_trip > after.txt; diff before.txt after.txt
# A font the program refuses prints "refused  font".
set -euo pipefail
program=$(readlink -f "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export program out
find /usr/share/fonts "$root/tests/fixtures" \( -name '*.ttf' -o -name '*.otf' \) -print0 | sort -z |
  xargs -0 -P "${VELLUMITE_JOBS:-2}" -I{} bash -c '
    f={}; o="$out/$(echo "$f" | sha1sum | cut -c1-16)"
    if "$program" "$f" "$o" > /dev/null 2>&1; then
      echo "$(sha256sum < "$o" | cut -c1-64)  $f"
    else
      echo "refused  $f"
    fi' | sort -k2
