#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (skips when all
# are present already).
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config clang
          libsdl2-dev libpng-dev libgif-dev zlib1g-dev libgtest-dev libgmock-dev
          libbenchmark-dev xvfb xauth imagemagick xdotool
          emscripten node-acorn chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
