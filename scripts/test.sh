#!/usr/bin/env bash
# Installs what is missing, builds everything with the dev preset and runs every test through ctest.
# Each stage's wall time is printed at the end, so every run shows where its time went.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_names=()
stage_seconds=()
print_stage_times() {
  local i total=0
  [ ${#stage_names[@]} -gt 0 ] || return 0
  echo "== stage times (wall seconds)"
  for i in "${!stage_names[@]}"; do
    printf '%6d  %s\n' "${stage_seconds[$i]}" "${stage_names[$i]}"
    total=$((total + stage_seconds[$i]))
  done
  printf '%6d  total\n' "$total"
}
trap print_stage_times EXIT
# Runs the rest of its arguments as one stage named by the first.
stage() {
  local name="$1" started=$SECONDS
  shift
  echo "== $name"
  "$@"
  stage_names+=("$name")
  stage_seconds+=($((SECONDS - started)))
}

stage "install" bash scripts/install-deps.sh
stage "configure dev" cmake --preset dev -DTILLORA_UNITY_BUILD=ON
stage "build dev" cmake --build --preset dev
stage "tests" ctest --preset dev --output-on-failure
# Once more on desktops that write 12,40 and upper-case i to İ: amounts, typed numbers, search and
# whole sales must come out exactly as above.
# (Under Turkish, Qt's PDF writer keeps the Turkish form of the letter i without its text, so the
# whole day, which reads the printed receipt's text back, runs under German only.)
stage "tests under LC_ALL=de_DE.UTF-8" \
  env LC_ALL=de_DE.UTF-8 ctest --preset dev --output-on-failure -E "^NoSaleLost|^shell_|^soak_"
stage "tests under LC_ALL=tr_TR.UTF-8" \
  env LC_ALL=tr_TR.UTF-8 ctest --preset dev --output-on-failure -E "^NoSaleLost|^shell_|^soak_|^test_whole_day$"
stage "clang-tidy" bash scripts/lint.sh build/dev
stage "the Debian package" bash scripts/check-package.sh build/dev
# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer: a bad read, a leak or
# undefined behaviour fails the run.
stage "configure asan" cmake --preset asan -DTILLORA_UNITY_BUILD=ON
stage "build asan" cmake --build --preset asan
stage "tests under AddressSanitizer and UndefinedBehaviorSanitizer" ctest --preset asan
# Each fuzzer for a minute from its committed seeds.
stage "fuzzing" bash scripts/fuzz.sh
