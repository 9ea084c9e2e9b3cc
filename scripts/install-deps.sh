#!/usr/bin/env bash
# Installs everything the suite needs to build and test on Debian 12 (run as root).
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config ccache
    juce-modules-source lv2-dev liblilv-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libhwy-dev
    lilv-utils xvfb xauth
    fonts-lato groff
    libfftw3-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
