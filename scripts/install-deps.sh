#!/usr/bin/env bash
# Installs the Debian packages the project builds and runs with, when they are missing.
# Nothing is fetched from anywhere but Debian's package archive.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libbox2d-dev libcjson-dev rapidjson-dev libcurl4-openssl-dev libminizip-dev zlib1g-dev
  libtinyxml2-dev libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  fonts-noto-cjk googletest libgtest-dev libgmock-dev libbenchmark-dev
  openssl ca-certificates python3
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
