#!/bin/sh
# A desktop shutdown's SIGTERM (or SIGINT, SIGHUP) ends the running terminal the way closing its
# window does: exit status 0, the store closed and no write-ahead log left for the next start.
set -u
terminal="$1"
signal="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Under the sanitizers the frames of the catalogue fetch still waiting on the network are freed
# by the process's end, as when the window is closed mid-fetch; leaks are the other tests' concern,
# this one's is how the process ends.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  QT_QPA_PLATFORM=offscreen TILLORA_API_URL=https://127.0.0.1:9/api TILLORA_DATA_DIR="$dir/data" \
  "$terminal" 2> "$dir/stderr" &
pid=$!
# The kernel lists the signals a process catches: the terminal catches SIGTERM once its window runs.
catches_term() {
  mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$pid/status" 2> /dev/null)
  [ -n "$mask" ] && [ $(((0x$mask >> 14) & 1)) -eq 1 ]
}
i=0
while ! catches_term && [ $i -lt 600 ]; do i=$((i + 1)); sleep 0.1; done
if ! catches_term; then
  echo "the terminal never caught SIGTERM"
  kill -9 "$pid"
  exit 1
fi
kill "-$signal" "$pid"
wait "$pid"
status=$?
if [ $status -ne 0 ]; then
  echo "SIG$signal ended the terminal with status $status"
  cat "$dir/stderr"
  exit 1
fi
if [ -e "$dir/data/tillora.sqlite3-wal" ]; then
  echo "SIG$signal left the store's write-ahead log behind"
  exit 1
fi
exit 0
