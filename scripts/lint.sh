#!/usr/bin/env bash
# clang-tidy over the terminal's sources with the checks in .clang-tidy; any finding fails. Reads
# the compile commands of a configured build (the dev one by default); files unchanged since a
# clean check on this machine are not checked again (scripts/tidy.py says how that is decided).
set -euo pipefail
cd "$(dirname "$0")/.."
python3 scripts/tidy.py "${1:-build/dev}"
