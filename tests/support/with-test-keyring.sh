#!/bin/sh
# Runs a command against a private gnome-keyring, unlocked with a test password, on the D-Bus
# session this script runs in (start it under dbus-run-session). Nothing of the user's is touched.
home=$(mktemp -d) || exit 1
trap 'rm -rf "$home" 2>/dev/null' EXIT
export HOME="$home" XDG_DATA_HOME="$home/share" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
control=$(printf 'tillora-test-password' | gnome-keyring-daemon --unlock --components=secrets) || exit 1
[ -z "$control" ] || eval "export $control"
TILLORA_KEYRING_EXPECTED=1 "$@"
