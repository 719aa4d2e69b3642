#!/usr/bin/env bash
# Installs every package the terminal, its tests and its benchmarks need (Debian packages and npm).
# Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

apt_packages=(
  build-essential cmake ninja-build ccache lld pkg-config clang-format clang clang-tidy
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-multimedia-dev qt6-5compat-dev qt6-svg-dev qt6-qpa-plugins libgl-dev libxkbcommon-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-window qml6-module-qtquick-layouts qml6-module-qtqml-workerscript
  qml6-module-qt5compat-graphicaleffects qml6-module-qtmultimedia qml6-module-qttest
  qml6-module-qtqml qml6-module-qtquick-dialogs qml6-module-qtquick-shapes xvfb x11-utils
  qcoro-qt6-dev nlohmann-json3-dev libsqlite3-dev libsodium-dev qtkeychain-qt6-dev libzxing-dev libssl-dev libicu-dev locales
  libgtest-dev libgmock-dev libbenchmark-dev
  dbus gnome-keyring
  fonts-jetbrains-mono fonts-noto-color-emoji poppler-utils
  lintian
)
# The machine's own Node.js may bring npm with it; Debian's only when there is none.
command -v npm >/dev/null 2>&1 || apt_packages+=(nodejs npm)

missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# libFuzzer's runtime comes with the compiler's own version number.
clang_major="$(clang -dumpversion | cut -d. -f1)"
fuzzer_runtime="libclang-rt-${clang_major}-dev"
if apt-cache show "$fuzzer_runtime" >/dev/null 2>&1 &&
  ! dpkg-query -W -f='${Status}' "$fuzzer_runtime" 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$fuzzer_runtime"
fi

# The tests run a second time under a comma-decimal desktop; they fail, never skip, without these.
for wanted in de_DE tr_TR; do
  if ! locale -a 2>/dev/null | grep -qix "${wanted}.utf8"; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO localedef -i "$wanted" -c -f UTF-8 "${wanted}.UTF-8"
  fi
done

# Space Grotesk ships only as an npm package.
if [ ! -f third_party/fonts/node_modules/@expo-google-fonts/space-grotesk/package.json ]; then
  (cd third_party/fonts && npm ci --no-audit --no-fund --silent)
fi
