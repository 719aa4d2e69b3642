#!/bin/sh
# Starts the real terminal on data folders it must refuse: each start fails with a message that
# names the path at fault, and nothing in the folder or behind its links changes.
set -u
app="$1"
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
failed=0

state() {
  ls -lAn --time-style=full-iso "$1" "$work/elsewhere"
  find "$1" "$work/elsewhere" -type f -exec sha256sum {} + 2>/dev/null | sort
}

refused() { # name folder text-expected
  before=$(state "$2")
  output=$(env QT_QPA_PLATFORM=offscreen TILLORA_API_URL=https://127.0.0.1:9/api TILLORA_DATA_DIR="$2" \
    timeout 30 "$app" 2>&1)
  status=$?
  after=$(state "$2")
  if [ "$status" -ne 1 ] || ! printf '%s' "$output" | grep -qF "$3" || [ "$before" != "$after" ]; then
    echo "FAILED: $1 (exit $status)"
    printf '%s\n' "$output"
    [ "$before" != "$after" ] && printf 'folder changed:\n%s\n---\n%s\n' "$before" "$after"
    failed=1
  else
    echo "refused as it should: $1"
  fi
}

fresh() {
  rm -rf "$work/data" "$work/elsewhere"
  mkdir -m 700 "$work/data" "$work/elsewhere"
  printf 'another user' >"$work/elsewhere/victim.sqlite3"
  chmod 644 "$work/elsewhere/victim.sqlite3"
}

fresh
chmod 777 "$work/data"
refused "folder open to all" "$work/data" "$work/data can be changed by other users (mode 0777)"

fresh
ln -s "$work/elsewhere/victim.sqlite3" "$work/data/tillora.sqlite3"
refused "symlinked store" "$work/data" "$work/data/tillora.sqlite3 is a symbolic link"

fresh
ln -s "$work/elsewhere/victim.sqlite3" "$work/data/credentials.key"
refused "symlinked key" "$work/data" "$work/data/credentials.key is a symbolic link"

fresh
head -c 32 /dev/urandom >"$work/data/credentials.key"
chmod 644 "$work/data/credentials.key"
refused "key others can read" "$work/data" "$work/data/credentials.key can be read by other users (mode 0644)"

exit $failed
