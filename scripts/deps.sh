#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Does nothing when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins libqt6svg6
  zlib1g-dev libdeflate-dev libbrotli-dev libjpeg62-turbo-dev libgif-dev libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  unicode-data python3 python3-fonttools
)
# Packages that individual test suites add go into scripts/deps-extra.txt, one a line.
here=$(cd "$(dirname "$0")" && pwd)
if [ -f "$here/deps-extra.txt" ]; then
  while read -r line; do
    line=${line%%#*}
    [ -n "${line// /}" ] && packages+=($line)
  done < "$here/deps-extra.txt"
fi
# And the packages of the programs, modules and files the tests and benchmarks use.
if [ -f "$here/test-tools.txt" ]; then
  while read -r kind name package rest; do
    [ -n "$package" ] && [ "${kind:0:1}" != "#" ] && [ "$kind" != optional ] && packages+=("$package")
  done < "$here/test-tools.txt"
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, for the tests that number formatting ignores it.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
