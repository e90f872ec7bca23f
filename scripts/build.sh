#!/usr/bin/env bash
# Configures and builds one build tree. Usage: build.sh DIR [cmake options...]
# VELLUMITE_TARGET names one target to build (all of them by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$root/$dir" -G Ninja "$@" > "$root/$dir.configure.log" 2>&1 || {
  cat "$root/$dir.configure.log"; exit 1; }
jobs=${VELLUMITE_JOBS:-$(nproc)}
# Leave memory headroom: the sanitizer build needs about 1.5 GiB per compiler.
cmake --build "$root/$dir" -j "$jobs" ${VELLUMITE_TARGET:+--target "$VELLUMITE_TARGET"}
