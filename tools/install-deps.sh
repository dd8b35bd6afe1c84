#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the test suite need.
# Runs apt-get only when something is missing; uses sudo when not root.
set -euo pipefail

PACKAGES=(
  # build (the sanitizer and libFuzzer runtimes of clang come apart from it; llvm brings the
  # symbolizer that gives sanitizer reports their function names)
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-dev llvm
  # the repository's tools
  git ca-certificates python3
  # libraries
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri
  libpng-dev libjpeg-dev libtiff-dev zlib1g-dev
  libogg-dev libvorbis-dev libtinyxml-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libmpg123-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libstb-dev
  imagemagick vorbis-tools lame sox
  # the desktop test: an X server, a window manager, pointer and keyboard from outside, xprop
  xvfb openbox xdotool x11-utils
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
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
