#!/usr/bin/env bash
# What a new player waits for and what the idle menu costs, measured from outside: the game
# (build/vellumora with the generated book) starts under its own Xvfb with a fresh per-user
# folder; the screen is read every 0.25 s until the main menu's backdrop shows, then the game's
# processor time is read over 20 s of the idle menu (its name dialog open), and it is ended with
# SIGTERM. Prints each change of the screen's two commonest colours with its time, the time to the
# menu and the cores the idle menu takes.
#
#   tools/measure-startup.sh [--size WxH] [--window-manager] [--display :N]
set -uo pipefail
cd "$(dirname "$0")/.."
size=1024x768
wm=0
display=:93
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --window-manager) wm=1; shift ;;
    --display) display=$2; shift 2 ;;
    *) echo "usage: $0 [--size WxH] [--window-manager] [--display :N]" >&2; exit 2 ;;
  esac
done
[ -x build/vellumora ] && [ -x build/make_fixture_book ] || { echo "build the game first (tools/run-game.sh)" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/game" "$work/home"
cp build/vellumora "$work/game/"
build/make_fixture_book "$work/game" >/dev/null || exit 1

Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
if [ "$wm" = 1 ]; then
  DISPLAY=$display openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi

# The two commonest colours of the screen shrunk to 8x6 (point sampled).
colours() {
  DISPLAY=$display /usr/bin/convert x:root -filter point -resize 8x6! -depth 8 txt:- 2>/dev/null |
    awk 'NR > 1 {print $3}' | sort | uniq -c | sort -rn | head -2 | awk '{printf "%s x%s  ", $2, $1}'
}
# The main menu's backdrop colour as the screen shows it (the game's brightness applied).
menu_colour='#2E97D0'

start=$(date +%s.%N)
HOME=$work/home XDG_DATA_HOME='' DISPLAY=$display SDL_AUDIODRIVER=dummy "$work/game/vellumora" >/dev/null 2>&1 &
game=$!
pids+=($game)
last=""
menu=""
for _ in $(seq 1 480); do
  now=$(date +%s.%N)
  seen=$(colours)
  if [ "$seen" != "$last" ]; then printf '%6.2f s  %s\n' "$(echo "$now - $start" | bc)" "$seen"; last=$seen; fi
  case "$seen" in "$menu_colour x"*) menu=$now; break ;; esac
  kill -0 "$game" 2>/dev/null || { echo "the game ended before its menu" >&2; exit 1; }
  sleep 0.25
done
[ -n "$menu" ] || { echo "no main menu within 120 s" >&2; exit 1; }
printf 'to the main menu: %.1f s\n' "$(echo "$menu - $start" | bc)"

ticks=$(getconf CLK_TCK)
before=$(awk '{print $14 + $15}' "/proc/$game/stat")
sleep 20
after=$(awk '{print $14 + $15}' "/proc/$game/stat")
printf 'idle menu: %.1f cores\n' "$(echo "($after - $before) / $ticks / 20" | bc -l)"
kill -TERM "$game"
wait "$game"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
