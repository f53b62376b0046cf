#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Does nothing when all of them are already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ccache lld python3
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite qtmultimedia5-dev
  libtinyxml-dev
  tzdata
  sqlite3
  libturbojpeg0-dev libyuv-dev
  libelf-dev
  fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
