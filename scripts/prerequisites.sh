#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the project needs.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  libboost-dev chromium nodejs python3
  libsqlite3-dev sqlite3
  libpq-dev postgresql
  libpcsclite-dev pcscd vsmartcard-vpcd
  dpkg-dev file lintian unzip
  libsodium-dev
  xvfb xauth fonts-wqy-microhei
  openbox x11-utils x11-apps xdotool
  mingw-w64 wine64 wine wine32:i386
  perl make openssl
  wixl msitools
  clang libclang-rt-14-dev
)

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi

# 32-bit Wine, which runs the 32-bit Windows build's tests, comes from Debian's i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The Windows build fetches SQLite's source with npm: some Node.js packages bring npm with them,
# Debian's own has it apart.
command -v npm >/dev/null || missing+=(npm)

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
