#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

# Compiler cache entries keyed on paths inside the checkout, so another clone reuses them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target vellumora make_fixture_book

# Without installed game data (a pack "data.grp" or a DATA folder beside the executable, in any
# letter case) the generated book is installed as build/data.grp; installed data is left alone.
if [ -z "$(find build -maxdepth 1 \( -iname data.grp -o -iname data \) -print -quit)" ]; then
  echo "No game data beside build/vellumora: generating the fixture book as build/data.grp" >&2
  build/make_fixture_book build
fi
exec build/vellumora "$@"
