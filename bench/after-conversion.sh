#!/usr/bin/env bash
# The first start after the one-time conversion of an earlier store's queue (COUNT sales, 50,000
# by default): the terminal converts it, is ended by SIGTERM (a desktop shutdown) or SIGKILL (a
# power cut), and is then launched five times alternately with a terminal whose queue is empty;
# prints the log left behind and each launch's time to the first frame.
#   bash bench/after-conversion.sh [BUILD_DIR] [COUNT]
set -euo pipefail
build=${1:-build/dev}
count=${2:-50000}
launch() {
    TILLORA_DATA_DIR="$1" TILLORA_EXIT_AFTER_FIRST_FRAME=1 QT_QPA_PLATFORM=offscreen \
        QT_QUICK_BACKEND=software TILLORA_API_URL=https://127.0.0.1:9/api \
        "$build/src/tillora" 2>/dev/null | grep "first frame"
}
log_size() { stat -c %s "$1/tillora.sqlite3-wal" 2>/dev/null || echo none; }
empty=$(mktemp -d)
"$build/bench/seed_store" "$empty" 0
launch "$empty" >/dev/null
for ending in TERM KILL; do
    converted=$(mktemp -d)
    "$build/bench/seed_store" "$converted" "$count" earlier
    TILLORA_DATA_DIR="$converted" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
        TILLORA_API_URL=https://127.0.0.1:9/api "$build/src/tillora" >/dev/null 2>&1 &
    terminal=$!
    # The conversion runs at the start; the background check and the first fetch after it.
    sleep 10
    echo "SIG$ending after the conversion of $count sales: log $(log_size "$converted") bytes before the signal"
    kill -"$ending" "$terminal"
    wait "$terminal" || true
    echo "  log left behind: $(log_size "$converted") bytes"
    for run in 1 2 3 4 5; do
        echo "  run $run: converted: $(launch "$converted") | empty queue: $(launch "$empty")"
    done
    rm -rf "$converted"
done
rm -rf "$empty"
