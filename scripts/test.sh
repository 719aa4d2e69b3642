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
for desktop in de_DE.UTF-8 tr_TR.UTF-8; do
  echo "== tests under LC_ALL=$desktop"
  LC_ALL=$desktop ctest --preset dev --output-on-failure -E "^NoSaleLost|^shell_"
done
