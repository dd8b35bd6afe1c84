#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite:
#   0. the layer check: no folder includes a folder above it (tools/check-layers.py),
#   1. the normal build (g++) and its tests,
#   2. the sanitizer build (clang, address + undefined) with the libFuzzer targets,
#      each fuzzed for FUZZ_SECONDS, then the tests again under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

# Compiler cache entries keyed on paths inside the checkout, so another clone reuses them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
JOBS=$(nproc)
FUZZ_SECONDS=${FUZZ_SECONDS:-20}

echo "== layers"
python3 tools/check-layers.py

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"

echo "== sanitizer build"
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELLUMORA_SANITIZE=ON -DVELLUMORA_FUZZ=ON
cmake --build build-asan -j "$JOBS"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== fuzz targets (${FUZZ_SECONDS}s each, $JOBS at a time)"
fuzz_dir=$(mktemp -d)
trap 'rm -rf "$fuzz_dir"' EXIT
# Each target writes what it finds to a fresh corpus; its seeds (tests/fuzz/corpus/<target>/,
# when there are any) come in as a second corpus, only read.
fuzz_one() {
  local target=$1 name seeds=() options=()
  name=$(basename "$target")
  mkdir -p "$fuzz_dir/$name"
  if [ -d "$PWD/tests/fuzz/corpus/$name" ]; then seeds=("$PWD/tests/fuzz/corpus/$name"); fi
  # The text files take documents up to 1 MB, nested deep enough to overflow a recursive parser.
  if [ "$name" = fuzz_text_xml ]; then options=(-max_len=1048576); fi
  if (cd "$fuzz_dir/$name" && "$OLDPWD/$target" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 \
        -print_final_stats=0 ${options[@]+"${options[@]}"} . ${seeds[@]+"${seeds[@]}"} >"$fuzz_dir/$name.log" 2>&1); then
    echo "-- $name"
  else
    echo "-- $name FOUND A FAULT"; touch "$fuzz_dir/$name.failed"
  fi
}
running=0
for target in build-asan/tests/fuzz_*; do
  [ -x "$target" ] || continue
  if [ "$running" -ge "$JOBS" ]; then wait -n || true; running=$((running - 1)); fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait
for failed in "$fuzz_dir"/*.failed; do
  [ -e "$failed" ] || continue
  name=$(basename "$failed" .failed)
  tail -n 60 "$fuzz_dir/$name.log"; echo "fuzz target $name found a fault"; exit 1
done

echo "== tests under the sanitizers"
# A failed test runs once more: LeakSanitizer's exit-time scan now and then dies in its own
# tracer ("Tracer caught signal 11") on a loaded machine after every test has passed.
ctest --test-dir build-asan --output-on-failure -j "$JOBS" --repeat until-pass:2
