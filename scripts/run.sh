#!/usr/bin/env bash
# Installs what is missing, builds the program (and nothing else) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
VELLUMITE_TARGET=vellumite "$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMITE_TESTS=OFF \
  -DVELLUMITE_BENCH=OFF
# Without a display (a server or CI machine) the window system is Qt's off-screen one.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: running with QT_QPA_PLATFORM=offscreen"
  export QT_QPA_PLATFORM=offscreen
fi
exec "$root/build/vellumite" "$@"
