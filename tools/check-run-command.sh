#!/usr/bin/env bash
# Checks the README's run command as a new user meets it. In a fresh clone of this repository
# (or the checkout given), tools/run-game.sh runs on the offscreen video driver and disk audio,
# with a fresh home folder: it must build, generate the fixture book and start the game, which
# must reach the main menu (seen in a picture grabbed from the game by build/libframe_grab.so),
# close with exit code 0 on SIGTERM, save "settings.dat" in the per-user folder and leave nothing
# but the generated "data.grp" beside the executable. One line per check; exit code 1 on any
# failure.
#
#   tools/check-run-command.sh [--checkout DIR] [--screenshot FILE.ppm] [--timeout SECONDS]
#
# --checkout: a checkout to run in instead of a fresh clone (it is not removed; its build folder
#   must not hold game data yet). --screenshot: where the main menu's picture is copied
#   (default: a file in the temporary folder, which is kept then). --timeout: how long the build
#   and the start may take until the main menu shows (default 1800).
set -uo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd -P)
checkout=""
screenshot=""
timeout=1800
while [ $# -gt 0 ]; do
  case "$1" in
    --checkout) checkout=$2; shift 2 ;;
    --screenshot) screenshot=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    *) echo "usage: $0 [--checkout DIR] [--screenshot FILE.ppm] [--timeout SECONDS]" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/check-run-command.XXXXXX")
game_pid=""
keep_work=0
cleanup() {
  # Only the process started here is stopped.
  if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then
    kill -TERM "$game_pid" 2>/dev/null
    sleep 2
    kill -KILL "$game_pid" 2>/dev/null
  fi
  if [ "$keep_work" = 1 ]; then rm -rf "${work:?}/clone" "${work:?}/home" "${work:?}/audio.raw"; else rm -rf "$work"; fi
}
trap cleanup EXIT

failures=0
pass() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
finish() {
  if [ "$failures" -eq 0 ]; then echo "run command check passed"; exit 0; fi
  echo "run command check: $failures check(s) failed"; exit 1
}
now() { date +%s; }

if [ -z "$checkout" ]; then
  checkout=$work/clone
  started=$(now)
  if git clone -q "$repo" "$checkout" && git -C "$checkout" checkout -q --detach "$(git -C "$repo" rev-parse HEAD)"; then
    pass "fresh clone of $(git -C "$repo" rev-parse --short HEAD) in $checkout ($(($(now) - started)) s; committed work only)"
  else
    fail "git clone of $repo"; finish
  fi
fi
checkout=$(cd "$checkout" && pwd -P)
build=$checkout/build
if [ -n "$(find "$build" -maxdepth 1 \( -iname data.grp -o -iname data \) -print -quit 2>/dev/null)" ]; then
  fail "the checkout's build folder already holds game data: not what a new user has"; finish
fi

# The grabber, built in the checkout's build folder the way tools/run-game.sh configures it.
started=$(now)
if (cd "$checkout" && bash tools/install-deps.sh >"$work/grabber.log" 2>&1 &&
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >>"$work/grabber.log" 2>&1 &&
    cmake --build build --target frame_grab >>"$work/grabber.log" 2>&1) && [ -f "$build/libframe_grab.so" ]; then
  pass "frame grabber built: build/libframe_grab.so ($(($(now) - started)) s)"
else
  tail -n 30 "$work/grabber.log"; fail "building the frame grabber"; finish
fi

# A fresh home folder makes a fresh per-user folder; the compiler cache stays where it was.
mkdir -p "$work/home"
ccache_dir=${CCACHE_DIR:-$(ccache -k cache_dir 2>/dev/null || true)}
frame=$work/frame.ppm
log=$work/run-game.log
listing() { (cd "$build" && find . -printf '%p %y %s %T@\n' | sort); }

started=$(now)
cd "$checkout" || exit 1
env -u XDG_DATA_HOME -u CCACHE_BASEDIR -u CCACHE_NOHASHDIR HOME="$work/home" \
  ${ccache_dir:+CCACHE_DIR="$ccache_dir"} \
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" \
  LD_PRELOAD="$build/libframe_grab.so" FRAME_GRAB_FILE="$frame" \
  ./tools/run-game.sh >"$log" 2>&1 &
game_pid=$!  # env and the script exec, so this becomes the game's process
cd "$repo" || exit 1

# The moment the script execs the game, the build folder's listing is taken.
menu_colour=2080C0
before=""
game_started=""
seen=""
while [ $(($(now) - started)) -lt "$timeout" ]; do
  if ! kill -0 "$game_pid" 2>/dev/null; then break; fi
  if [ -z "$before" ] && [ "$(readlink "/proc/$game_pid/exe" 2>/dev/null)" = "$build/vellumora" ]; then
    before=$(listing)
    game_started=$(now)
  fi
  if [ -n "$before" ] && [ -f "$frame" ] && cp "$frame" "$work/seen.ppm" 2>/dev/null &&
     python3 - "$work/seen.ppm" "$menu_colour" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
magic, size, depth, pixels = data.split(b"\n", 3)
width, height = map(int, size.split())
want = bytes.fromhex(sys.argv[2])
def near(x, y):
    i = (y * width + x) * 3
    return all(abs(a - b) <= 12 for a, b in zip(pixels[i:i + 3], want))
corners = [(8, 8), (width - 8, 8), (8, height - 8)]
sys.exit(0 if magic == b"P6" and len(pixels) == width * height * 3 and all(near(x, y) for x, y in corners) else 1)
EOF
  then
    seen=$(now)
    break
  fi
  sleep 0.5
done

if [ -z "$before" ]; then
  tail -n 30 "$log"; fail "tools/run-game.sh did not start build/vellumora (ended, or not within $timeout s)"; finish
fi
pass "tools/run-game.sh built and started build/vellumora ($((game_started - started)) s)"
if grep -q "generating the fixture book" "$log" && printf '%s\n' "$before" | grep -q '^\./data\.grp f '; then
  pass "the fixture book was generated as build/data.grp"
else
  fail "no fixture book generated as build/data.grp"
fi
if [ -n "$seen" ]; then
  [ -n "$screenshot" ] || { screenshot=$work/main-menu.ppm; keep_work=1; }
  cp "$work/seen.ppm" "$screenshot"
  pass "main menu shown $((seen - game_started)) s after the start (corners #$menu_colour): $screenshot"
else
  [ -f "$frame" ] && { [ -n "$screenshot" ] || { screenshot=$work/last-frame.ppm; keep_work=1; }; cp "$frame" "$screenshot"; }
  tail -n 30 "$log"
  fail "main menu not shown ${screenshot:+(last picture: $screenshot)}"
fi

if kill -0 "$game_pid" 2>/dev/null; then
  kill -TERM "$game_pid"
  waited=0
  while kill -0 "$game_pid" 2>/dev/null && [ "$waited" -lt 60 ]; do sleep 0.5; waited=$((waited + 1)); done
  if kill -0 "$game_pid" 2>/dev/null; then
    kill -KILL "$game_pid"
  fi
fi
wait "$game_pid"
code=$?
game_pid=""
if [ "$code" -eq 0 ]; then pass "closed on SIGTERM with exit code 0"; else tail -n 30 "$log"; fail "exit code $code after SIGTERM"; fi

settings=$work/home/.local/share/Vellumora/data/settings.dat
if [ -s "$settings" ]; then pass "settings.dat written in the per-user folder"; else fail "no $settings"; fi
after=$(listing)
if [ "$before" = "$after" ]; then
  pass "nothing written beside the executable while the game ran (build/ unchanged)"
else
  diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") | head -n 20
  fail "the game changed build/"
fi
finish
