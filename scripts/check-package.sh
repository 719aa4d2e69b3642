#!/usr/bin/env bash
# Builds the terminal's .deb from a build folder and checks it: what it holds, what it needs, and
# lintian with errors failing the run.
set -euo pipefail
build="${1:-build/dev}"
cd "$(dirname "$0")/.."
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls -t "$build"/tillora_*.deb | head -1)"
echo "package: $deb"
dpkg-deb --info "$deb"
contents="$(dpkg-deb --contents "$deb")"
echo "$contents"

fail() { echo "package check failed: $*" >&2; exit 1; }
for wanted in ./usr/bin/tillora ./usr/libexec/tillora/tillora-print ./usr/share/applications/com.tillora.pointofsale.desktop \
  ./usr/share/icons/hicolor/256x256/apps/com.tillora.pointofsale.png \
  ./usr/share/doc/tillora/copyright ./usr/share/doc/tillora/changelog.Debian.gz \
  ./usr/share/man/man1/tillora.1.gz; do
  grep -q " ${wanted}\$" <<<"$contents" || fail "$wanted is missing"
done
# Only the terminal: no back-office double, no test or benchmark program.
if grep -Eq "backoffice|test|bench" <<<"$contents"; then fail "it holds more than the terminal"; fi
depends="$(dpkg-deb --field "$deb" Depends)"
for wanted in libqt6quick6 qml6-module-qtquick-controls qt6-qpa-plugins; do
  grep -q "$wanted" <<<"$depends" || fail "Depends lacks $wanted"
done

# Tags below error level (no manual page, a proprietary licence) are reported, not failed on.
lintian --fail-on error --allow-root --tag-display-limit 0 "$deb"
echo "package check passed"
