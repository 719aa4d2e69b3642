#!/bin/sh
# Every file the terminal makes in its data folder is its user's alone from the start, whatever the
# umask it was started with: the process's own umask is read while it runs, and every file it made.
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
umask 022
QT_QPA_PLATFORM=offscreen TILLORA_API_URL=https://127.0.0.1:9/api TILLORA_DATA_DIR="$dir/data" "$1" &
pid=$!
i=0
while [ ! -e "$dir/data/tillora.sqlite3" ] && [ $i -lt 300 ]; do i=$((i + 1)); sleep 0.1; done
mask=$(sed -n 's/^Umask:[[:space:]]*//p' "/proc/$pid/status")
kill "$pid"; wait "$pid"
status=0
if [ "$mask" != "0077" ]; then echo "the terminal ran with umask $mask"; status=1; fi
for file in "$dir"/data/*; do
  mode=$(stat -c %a "$file")
  case "$mode" in
    600|700) ;;
    *) echo "$file was made with mode $mode"; status=1 ;;
  esac
done
exit $status
