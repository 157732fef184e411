#!/usr/bin/env bash
# Installs whatever is missing of the Debian packages the build needs.
# Usage: scripts/install-deps.sh [extra-package ...]
set -euo pipefail
# qt6-wayland: the platform Qt takes by itself in a Wayland session.
packages=(qt6-base-dev zlib1g-dev libsdl2-dev libsndfile1-dev libgtest-dev libbenchmark-dev
          fonts-dejavu-core fonts-liberation ninja-build pkg-config cmake g++
          qt6-wayland "$@")
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing missing packages: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
# Another install (an unattended upgrade, a second checkout's script) may hold the package
# lock for a while: wait for it instead of failing at once.
lock=(-o DPkg::Lock::Timeout=600)
$SUDO apt-get "${lock[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
