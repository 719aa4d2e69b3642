#!/usr/bin/env bash
# Launches the real terminal until its first frame (offscreen, software renderer) five times for
# each count, in a fresh data folder holding that many queued sales (or, with `products`, that many
# stored products; with `signed-in`, that many products and a stored session, locked as a restart
# finds it), and prints each launch's time to the first frame, the whole process's wall time and
# its resident memory at the first frame; beside each, a bare Qt Quick window's
# (bench/bare_first_frame) and a window of two Qt Quick Controls (bench/controls_window.qml)
# launched right after it, for what Qt itself costs in that minute.
#   bash bench/first-frame.sh [BUILD_DIR] [products|signed-in] [COUNTS...]
set -euo pipefail
build=${1:-build/dev}
shift || true
what=queued
if [[ ${1:-} == products || ${1:-} == signed-in ]]; then
    what=$1
    shift
fi
counts=("${@:-0 1000 10000 50000}")
read -r -a counts <<<"${counts[*]}"
for count in "${counts[@]}"; do
    data=$(mktemp -d)
    if [[ $what == products ]]; then
        "$build/bench/seed_store" "$data" 0 "$count"
    elif [[ $what == signed-in ]]; then
        "$build/bench/seed_store" "$data" 0 "$count" signed-in
    else
        "$build/bench/seed_store" "$data" "$count"
    fi
    for run in 1 2 3 4 5; do
        start=$(date +%s%N)
        line=$(TILLORA_DATA_DIR="$data" TILLORA_EXIT_AFTER_FIRST_FRAME=1 QT_QPA_PLATFORM=offscreen \
            QT_QUICK_BACKEND=software TILLORA_API_URL=https://127.0.0.1:9/api \
            "$build/src/tillora" 2>/dev/null | grep "first frame")
        end=$(date +%s%N)
        bare=$(QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$build/bench/bare_first_frame" 2>/dev/null)
        controls=$(QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$build/bench/bare_first_frame" \
            "$(dirname "$0")/controls_window.qml" 2>/dev/null)
        echo "$what $count, run $run: $line, process $(((end - start) / 1000000)) ms | bare window: $bare" \
            "| Controls window: $controls"
    done
    rm -rf "$data"
done
