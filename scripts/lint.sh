#!/usr/bin/env bash
# clang-tidy over the terminal's sources with the checks in .clang-tidy; any finding fails.
# Reads the compile commands of a configured build (the dev one by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/dev}"
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "$(pwd)/src/.*\.cpp" > "$build/clang-tidy.log" 2>&1 || {
  grep -E "(warning|error):" -A3 "$build/clang-tidy.log" || tail -40 "$build/clang-tidy.log"
  echo "clang-tidy found problems (full log: $build/clang-tidy.log)"
  exit 1
}
echo "clang-tidy: no findings"
