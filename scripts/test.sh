#!/usr/bin/env bash
# Installs what is missing, builds everything with the dev preset and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset dev --output-on-failure
# Once more on desktops that write 12,40 and upper-case i to İ: amounts, typed numbers, search and
# whole sales must come out exactly as above.
# (Under Turkish, Qt's PDF writer keeps the Turkish form of the letter i without its text, so the
# whole day, which reads the printed receipt's text back, runs under German only.)
echo "== tests under LC_ALL=de_DE.UTF-8"
LC_ALL=de_DE.UTF-8 ctest --preset dev --output-on-failure -E "^NoSaleLost|^shell_"
echo "== tests under LC_ALL=tr_TR.UTF-8"
LC_ALL=tr_TR.UTF-8 ctest --preset dev --output-on-failure -E "^NoSaleLost|^shell_|^test_whole_day$"
echo "== clang-tidy"
bash scripts/lint.sh build/dev
echo "== the Debian package"
bash scripts/check-package.sh build/dev
# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer: a bad read, a leak or
# undefined behaviour fails the run.
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
# Each fuzzer for a minute from its committed seeds.
echo "== fuzzing"
bash scripts/fuzz.sh
