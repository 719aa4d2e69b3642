#!/usr/bin/env bash
# Installs what is missing, builds the terminal and the back-office double, starts the double in
# demo mode (a seeded shop on https://127.0.0.1:8443/api, its pairing code and staff PINs printed
# below) and runs the terminal against it. The terminal's local store lives under build/demo-data
# unless TILLORA_DATA_DIR says otherwise. TILLORA_DEMO_PRODUCTS=100000 fills the demo catalogue up
# to that many generated products. Closing the window stops both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target tillora tillora-backoffice-double

demo_dir="$PWD/build/demo-data"
mkdir -p "$demo_dir"
port="${TILLORA_DEMO_PORT:-8443}"
./build/dev/tools/backoffice-double/tillora-backoffice-double --demo --port "$port" \
  --ca-file "$demo_dir/backoffice-ca.pem" --sales-db "$demo_dir/backoffice-sales.sqlite3" \
  --pairing-code "${TILLORA_DEMO_PAIRING_CODE:-PAIR-DEMO}" --products "${TILLORA_DEMO_PRODUCTS:-0}" &
double_pid=$!
trap 'kill "$double_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$demo_dir/backoffice-ca.pem" ] && break; sleep 0.1; done

export TILLORA_DATA_DIR="${TILLORA_DATA_DIR:-$demo_dir/terminal}"
export TILLORA_API_URL="https://127.0.0.1:$port/api"
export TILLORA_CA_FILE="$demo_dir/backoffice-ca.pem"
# The demo shop's scales: prices on 20-23, weights on 24-25 (see README).
export TILLORA_SCALE_LABELS="${TILLORA_SCALE_LABELS-20-23:item5:price5:2,24-25:item5:weight5:3}"
# Receipts go into a PDF unless TILLORA_PRINT_PDF is set (set it empty to use the default printer).
export TILLORA_PRINT_PDF="${TILLORA_PRINT_PDF-$demo_dir/receipt.pdf}"
echo "Receipts print into ${TILLORA_PRINT_PDF:-the default printer}"
./build/dev/src/tillora
