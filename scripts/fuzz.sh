#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (60 s by default) from its
# committed seed corpus; a crash, a leak or undefined behaviour fails the run and leaves the
# input that caused it in build/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
# Builds from another clone of the repository hit the same compiler cache.
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=true
# -O1 and line tables only: quick to build, readable stacks (full debug information trips
# clang 14's assembler on some coroutines).
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -gline-tables-only -DNDEBUG" -DTILLORA_BUILD_FUZZ=ON -DTILLORA_BUILD_TESTS=ON -DTILLORA_UNITY_BUILD=ON > /dev/null
targets=(fuzz_answer_classification fuzz_stored_values fuzz_scan_code fuzz_catalogue_image fuzz_queued_units)
cmake --build build/fuzz --target "${targets[@]}"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$(pwd)/tests/support/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
fuzz_one() {
  local target="$1" found="build/fuzz/found-$1"
  # New inputs go to a scratch folder; the committed seeds are only read.
  mkdir -p "$found"
  (cd build/fuzz && "./fuzz/$target" -max_total_time="$seconds" -max_len=400000 -timeout=30 \
    -rss_limit_mb=4096 -print_final_stats=1 "found-$target" "../../fuzz/corpus/$target")
}
# As many fuzzers at once as there are processors, each for its whole time; each one's log is
# shown when it ends, and any failure fails the run.
running=0
failed=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  echo "== fuzzing $target for ${seconds} s"
  (
    status=0
    fuzz_one "$target" > "build/fuzz/$target.log" 2>&1 || status=$?
    cat "build/fuzz/$target.log"
    exit $status
  ) &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
