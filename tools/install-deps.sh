#!/usr/bin/env bash
# Installs what building and testing need on Debian 12.
set -euo pipefail

packages=(build-essential cmake pkg-config juce-modules-source juce-tools fst-dev
          libasound2-dev libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev
          libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libgl-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth fonts-dejavu-core
          x11-apps imagemagick openssl ccache lld ninja-build python3)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
