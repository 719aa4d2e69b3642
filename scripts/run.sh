#!/usr/bin/env bash
# Installs what is missing, builds the terminal and runs it. Its local store lives under
# build/demo-data unless TILLORA_DATA_DIR says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target tillora
export TILLORA_DATA_DIR="${TILLORA_DATA_DIR:-$PWD/build/demo-data}"
# No back office is reachable yet: the terminal starts offline-capable against a placeholder.
export TILLORA_API_URL="${TILLORA_API_URL:-https://127.0.0.1:8443/api}"
exec ./build/dev/src/tillora
