#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/, then
#   fuzz.sh replay [TARGET...]           runs every seed and kept input once (the test command does this)
#   fuzz.sh run SECONDS [TARGET...]      fuzzes each target for SECONDS, one after the other
#   fuzz.sh build [TARGET...]            only builds
# TARGET is a name without "_fuzzer" (name_table); no TARGET means all of them.
# New inputs go to build-fuzz/corpus/TARGET, crashes to build-fuzz/artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-replay}
shift || true
seconds=0
if [ "$mode" = run ]; then
  seconds=${1:?usage: fuzz.sh run SECONDS [TARGET...]}
  shift
fi
case $mode in replay|run|build) ;; *) echo "usage: fuzz.sh replay|run SECONDS|build [TARGET...]" >&2; exit 2;; esac

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/*_fuzzer.cpp; do
    n=$(basename "$f" _fuzzer.cpp)
    targets+=("$n")
  done
fi

build=${VELLUMITE_FUZZ_BUILD:-$root/build-fuzz}
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
only=$(IFS='|'; echo "${targets[*]}")
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DVELLUMITE_FUZZ_TARGETS="$only" -DVELLUMITE_LINE_TABLES="${VELLUMITE_LINE_TABLES:-OFF}" \
  > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "${VELLUMITE_JOBS:-$(nproc)}" --target $(printf '%s_fuzzer ' "${targets[@]}")
[ "$mode" = build ] && exit 0

# intercept_tls_get_addr=0: as scripts/test.sh says.
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for t in "${targets[@]}"; do
  exe="$build/${t}_fuzzer"
  seeds="$root/fuzz/corpus/$t"
  mkdir -p "$seeds"
  if [ "$mode" = replay ]; then
    mapfile -t inputs < <(find "$seeds" -type f | sort)
    if [ ${#inputs[@]} -eq 0 ]; then
      echo "fuzz: $t has no seeds in fuzz/corpus/$t" >&2
      failed+=("$t")
      continue
    fi
    if "$exe" -rss_limit_mb=2048 -timeout=30 "${inputs[@]}" > "$build/$t.replay.log" 2>&1; then
      echo "fuzz: $t replayed ${#inputs[@]} inputs"
    else
      tail -n 40 "$build/$t.replay.log" >&2
      failed+=("$t")
    fi
  else
    mkdir -p "$build/corpus/$t" "$build/artifacts"
    if "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$t-" "$build/corpus/$t" "$seeds" > "$build/$t.run.log" 2>&1; then
      echo "fuzz: $t ran ${seconds}s clean ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.run.log" | grep -o '[0-9]*$') runs)"
    else
      tail -n 60 "$build/$t.run.log" >&2
      failed+=("$t")
    fi
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
