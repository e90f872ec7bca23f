#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
# Every program, module and file the tests use is there (the package of each one missing is named).
python3 "$root/scripts/check_tools.py"
python3 "$root/scripts/check_layers.py"
"$root/scripts/build.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DVELLUMITE_SANITIZE=ON -DVELLUMITE_BENCH=OFF \
  -DVELLUMITE_LINE_TABLES="${VELLUMITE_LINE_TABLES:-OFF}" -DVELLUMITE_TEST_OPTIMIZE="${VELLUMITE_TEST_OPTIMIZE:-OFF}"
export QT_QPA_PLATFORM=offscreen
# The sanitizer runtime of GCC 12 and clang 14 takes a thread-local block that malloc
# happens to place 16 bytes past a page boundary for the header of a glibc older than
# 2.25 and reads the words before it: the leak check's tracer then dies at exit
# ("Tracer caught signal 11") now and then, with no leak found. Not intercepting
# __tls_get_addr leaves those blocks to the ordinary heap scan.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp":print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$root/build-asan"
# The test "fuzz" replays the fuzz targets' seeds and kept inputs in this build
# (scripts/fuzz_replay.cmake); scripts/fuzz.sh builds them with clang to fuzz.
ctest --output-on-failure -j "${VELLUMITE_JOBS:-$(nproc)}" "$@"
