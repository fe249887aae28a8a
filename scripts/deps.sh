#!/usr/bin/env bash
# Installs what building, running and testing balcao needs on Debian 12.
# Idempotent and quiet when everything is already there.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config lld
  qt6-base-dev libqt6sql6-odbc libqt6sql6-sqlite libqt6opengl6-dev
  libgl-dev libegl-dev libopengl-dev libglx-dev libvulkan-dev
  qt6-serialport-dev qt6-charts-dev qt6-datavisualization-dev qt6-multimedia-dev qt6-webengine-dev
  unixodbc unixodbc-dev tdsodbc libsqliteodbc
  libxlsxwriter-dev libzint-dev libcups2-dev libcurl4-openssl-dev
  libxml2-dev libxmlsec1-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils socat xauth xvfb libxml2-utils unzip
  cups cups-client cups-daemon xmlsec1 zbar-tools openssl python3
  fonts-dejavu-core
  fonts-liberation
)

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
