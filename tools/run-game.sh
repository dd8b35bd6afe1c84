#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target vellumora
exec build/vellumora "$@"
