#!/usr/bin/env bash
# Starts the game many times as a new user would under an X server, on a busy machine, and counts
# how the starts end. Each start gets a fresh X server (Xvfb, installed with apt-get when missing)
# and a fresh per-user folder (XDG_DATA_HOME in a temporary folder); build/libframe_grab.so,
# preloaded, writes what the game shows, and a start counts as reaching the main menu when the
# menu's colour is read back at three corners of that picture. Then the game gets SIGTERM.
# Counted: starts that reach the main menu, start-up error boxes ("Can't enumerate any
# device...", "Wrong DirectX version...": their line on stderr), hangs after SIGTERM (still
# running 30 s later), and exit codes other than 0. Meanwhile a
# parallel build (a scratch build folder, compiler cache off, rebuilt in a loop) keeps the
# machine busy. Exit code 0 when every start reached the menu and closed with exit code 0.
#
#   tools/check-starts.sh [--count N] [--at-once P] [--load-jobs J] [--menu-timeout SECONDS]
#                         [--screen WxHxDEPTH] [--keep DIR]
#
# --count: starts (default 100). --at-once: starts running side by side, each with its own X
# server and folders (default 3). --load-jobs: jobs of the parallel build, 0 for none (default
# 2). --menu-timeout: how long one start may take to show the menu (default 180). --screen: the
# X server's screen (default 1280x1024x24; one below 800x600 gives every start its error box,
# which shows what the check sees of a failed start). --keep: a folder that receives the
# stderr, the X server's log, the result and the last picture of every start that did not reach
# the menu or did not close cleanly.
#
# The game runs on the generated book (build/make_fixture_book) as a copy of build/vellumora in
# the temporary folder with the book beside it; build/ is not changed.
set -uo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd -P)
build=$repo/build
count=100
at_once=3
load_jobs=2
menu_timeout=180
screen=1280x1024x24
keep=""
usage() {
  echo "usage: $0 [--count N] [--at-once P] [--load-jobs J] [--menu-timeout SECONDS]" \
       "[--screen WxHxDEPTH] [--keep DIR]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --count) count=${2:-}; shift 2 || usage ;;
    --at-once) at_once=${2:-}; shift 2 || usage ;;
    --load-jobs) load_jobs=${2:-}; shift 2 || usage ;;
    --menu-timeout) menu_timeout=${2:-}; shift 2 || usage ;;
    --screen) screen=${2:-}; shift 2 || usage ;;
    --keep) keep=${2:-}; shift 2 || usage ;;
    *) usage ;;
  esac
done
for number in "$count" "$at_once" "$load_jobs" "$menu_timeout"; do
  case "$number" in ''|*[!0-9]*) usage ;; esac
done
[ "$at_once" -ge 1 ] || usage
[[ "$screen" =~ ^[0-9]+x[0-9]+x[0-9]+$ ]] || usage

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "installing xvfb" >&2
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd=sudo
  if ! { $sudo_cmd apt-get update -qq && $sudo_cmd apt-get install -y -qq xvfb >/dev/null; }; then
    echo "cannot install xvfb" >&2; exit 2
  fi
fi

# The game, the grabber and the book generator, configured as tools/run-game.sh does.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$repo}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
if ! (cd "$repo" && cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
      cmake --build build -j 4 --target vellumora make_fixture_book frame_grab >/dev/null); then
  echo "building vellumora, make_fixture_book and frame_grab failed" >&2; exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/check-starts.XXXXXX")
load_pid=""
starts_running=()

# Stops what this script started, by process id: the starts still running (each stops its game,
# the processes the game started and its X server), then the parallel build.
cleanup() {
  local pid
  for pid in "${starts_running[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${starts_running[@]}"; do wait "$pid" 2>/dev/null; done
  if [ -n "$load_pid" ]; then
    kill -TERM -- "-$load_pid" 2>/dev/null || kill -TERM "$load_pid" 2>/dev/null
    wait "$load_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The game on the generated book alone: a copy of build/vellumora with the book beside it, so that
# data installed in build/ plays no part and build/ is left as it is.
game=$work/game/vellumora
mkdir -p "$work/game"
cp "$build/vellumora" "$game" || { echo "cannot copy build/vellumora" >&2; exit 2; }
"$build/make_fixture_book" "$work/game" >/dev/null || { echo "make_fixture_book failed" >&2; exit 2; }

if [ "$load_jobs" -gt 0 ]; then
  # Its own process group (set -m), so that the whole build is stopped at the end.
  set -m
  (
    cd "$repo" || exit 1
    export CCACHE_DISABLE=1
    cmake -S . -B "$work/load-build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null 2>&1 || exit 1
    while :; do
      cmake --build "$work/load-build" -j "$load_jobs" --target vm_core >/dev/null 2>&1
      cmake --build "$work/load-build" --target clean >/dev/null 2>&1
    done
  ) &
  load_pid=$!
  set +m
fi

menu_colour=2080C0
# Exit code 0 when the PPM's three corners have the main menu's colour.
is_main_menu() {
  python3 - "$1" "$menu_colour" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
try:
    magic, size, depth, pixels = data.split(b"\n", 3)
    width, height = map(int, size.split())
except ValueError:
    sys.exit(1)
want = bytes.fromhex(sys.argv[2])
def near(x, y):
    i = (y * width + x) * 3
    return all(abs(a - b) <= 12 for a, b in zip(pixels[i:i + 3], want))
corners = [(8, 8), (width - 8, 8), (8, height - 8)]
sys.exit(0 if magic == b"P6" and len(pixels) == width * height * 3 and all(near(x, y) for x, y in corners) else 1)
EOF
}

startup_error="Can't enumerate any device|Wrong DirectX version"

# One start in its own folder; writes "menu box hung code seconds" to its result file. Runs in a
# subshell whose EXIT trap stops its game (with what the game started) and its X server.
one_start() {
  local index=$1
  local run=$work/start-$index
  local xvfb_pid="" game_pid="" began=$SECONDS
  stop_game() {
    [ -n "$game_pid" ] || return 0
    local child
    for child in $(ps -o pid= --ppid "$game_pid" 2>/dev/null); do
      # Whatever a library started, with its own children.
      kill -KILL -- "-$child" 2>/dev/null || kill -KILL "$child" 2>/dev/null
    done
    kill -KILL "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
    game_pid=""
  }
  stop_xvfb() {
    [ -n "$xvfb_pid" ] || return 0
    kill -TERM "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  }
  # A start-up error: its line on stderr (written before its box shows).
  has_box() {
    grep -qE "$startup_error" "$run/stderr" 2>/dev/null
  }
  trap 'stop_game; stop_xvfb' EXIT
  trap 'exit 130' TERM INT
  mkdir -p "$run/xdg"

  # A fresh X server; it writes its display number once it takes connections (the file exists
  # before: the server's shell opens it only when the server starts).
  : >"$run/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$run/display" >"$run/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local display="" _
  for _ in $(seq 1 600); do
    display=$(tr -dc '0-9' <"$run/display" 2>/dev/null)
    [ -n "$display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$display" ]; then
    echo "noserver 0 0 0 $((SECONDS - began))" >"$run/result"
    return
  fi

  env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY -u WAYLAND_SOCKET DISPLAY=":$display" \
    XDG_DATA_HOME="$run/xdg" SDL_AUDIODRIVER=dummy \
    LD_PRELOAD="$build/libframe_grab.so" FRAME_GRAB_FILE="$run/frame.ppm" FRAME_GRAB_INTERVAL_MS=250 \
    "$game" >"$run/stdout" 2>"$run/stderr" &
  game_pid=$!

  local seen=0
  while [ $((SECONDS - began)) -lt "$menu_timeout" ] && kill -0 "$game_pid" 2>/dev/null; do
    if [ -f "$run/frame.ppm" ] && cp "$run/frame.ppm" "$run/seen.ppm" 2>/dev/null && is_main_menu "$run/seen.ppm"; then
      seen=1
      break
    fi
    # A start-up error shows its box until the user closes it.
    has_box && break
    sleep 0.25
  done

  local boxed=0 hung=0 code=137
  has_box && boxed=1
  if kill -0 "$game_pid" 2>/dev/null; then
    kill -TERM "$game_pid"
    for _ in $(seq 1 120); do
      kill -0 "$game_pid" 2>/dev/null || break
      sleep 0.25
    done
    if kill -0 "$game_pid" 2>/dev/null; then
      hung=1
      stop_game
    fi
  fi
  if [ -n "$game_pid" ]; then
    wait "$game_pid"
    code=$?
    game_pid=""
  fi
  stop_xvfb
  echo "$seen $boxed $hung $code $((SECONDS - began))" >"$run/result"
}

reached=0
error_boxes=0
hangs=0
bad_exits=0
no_server=0
done_count=0
# Counts a finished start, says what went wrong with it and keeps its files when asked.
collect() {
  local index=$1
  local run=$work/start-$index
  local seen=noresult boxed=0 hung=0 code=0 seconds=0
  [ -f "$run/result" ] && read -r seen boxed hung code seconds <"$run/result"
  done_count=$((done_count + 1))
  if [ "$seen" != 0 ] && [ "$seen" != 1 ]; then
    echo "start $index: the X server did not start"
    no_server=$((no_server + 1))
  else
    [ "$seen" = 1 ] && reached=$((reached + 1))
    [ "$boxed" = 1 ] && error_boxes=$((error_boxes + 1))
    [ "$hung" = 1 ] && hangs=$((hangs + 1))
    [ "$code" -ne 0 ] && bad_exits=$((bad_exits + 1))
    if [ "$seen" = 0 ] || [ "$hung" = 1 ] || [ "$code" -ne 0 ]; then
      echo "start $index: main menu $([ "$seen" = 1 ] && echo reached || echo "not reached"), error box $boxed," \
           "hung after SIGTERM $hung, exit code $code, $seconds s: $(tr '\n' ' ' <"$run/stderr" | cut -c1-300)"
      if [ -n "$keep" ]; then
        mkdir -p "$keep/start-$index"
        cp "$run/stderr" "$run/xvfb.log" "$run/result" "$keep/start-$index/" 2>/dev/null
        [ -f "$run/frame.ppm" ] && cp "$run/frame.ppm" "$keep/start-$index/last-frame.ppm"
      fi
    fi
  fi
  if [ $((done_count % 10)) -eq 0 ]; then
    echo "after $done_count starts: $reached reached the main menu (load average $(cut -d' ' -f1 /proc/loadavg))"
  fi
  rm -rf "$run"
}

echo "$count starts, $at_once at once; parallel build: $load_jobs jobs;" \
     "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A index_of=()
next=1
while [ "$next" -le "$count" ] || [ "${#starts_running[@]}" -gt 0 ]; do
  while [ "$next" -le "$count" ] && [ "${#starts_running[@]}" -lt "$at_once" ]; do
    one_start "$next" &
    index_of[$!]=$next
    starts_running+=("$!")
    next=$((next + 1))
  done
  sleep 0.5
  still=()
  for pid in "${starts_running[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then
      still+=("$pid")
    else
      wait "$pid" 2>/dev/null
      collect "${index_of[$pid]}"
    fi
  done
  starts_running=("${still[@]}")
done

echo "starts: $count; main menu reached: $reached; error boxes: $error_boxes; hangs after SIGTERM: $hangs;" \
     "exit codes other than 0: $bad_exits; X server failures: $no_server;" \
     "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$reached" -eq "$count" ] && [ "$hangs" -eq 0 ] && [ "$bad_exits" -eq 0 ] && [ "$no_server" -eq 0 ]
