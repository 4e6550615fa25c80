#!/usr/bin/env bash
# Installs every Debian 12 package Kestrel needs to build, run and test. Idempotent: installs
# only what is missing, with sudo when not root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  libfftw3-dev libvolk2-dev libpugixml-dev libpulse-dev libsecret-1-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  pulseaudio pulseaudio-utils dbus gnome-keyring
  xvfb xauth imagemagick fonts-dejavu-core libx11-6 libxtst6
  clang clang-format clang-tidy libclang-rt-14-dev python3
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

# pulseaudio would replace a desktop's pipewire-pulse: leave such a machine's sound server alone.
if dpkg-query -W -f='${Status}' pipewire-pulse 2>/dev/null | grep -q 'install ok installed'; then
  filtered=()
  for package in "${missing[@]}"; do
    [ "$package" = pulseaudio ] || filtered+=("$package")
  done
  missing=("${filtered[@]}")
  echo "setup: pipewire-pulse is installed; not installing pulseaudio (sound tests will be skipped)"
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
echo "setup: installing ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
