#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing, then configures and builds into build/
# (or $QENTA_BUILD_DIR). The program folder is laid out in <build>/app.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config zlib1g-dev libcsv-dev libminizip-dev libxlsxwriter-dev
  qt6-base-dev libqt6sql6-sqlite qt6-translations-l10n
  libssl-dev libcurl4-openssl-dev libkainjow-mustache-dev libsimpleini-dev
  libqrencode-dev zbar-tools clang libclang-rt-14-dev
  openssl curl time poppler-utils python3 python3-aiosmtpd xvfb xauth xdotool fonts-lato)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=${QENTA_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build"
