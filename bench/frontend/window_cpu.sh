#!/usr/bin/env bash
# The share of one core the window front end uses (all threads of the
# process, and the X server's share beside it) in a few scenes, under a
# fresh Xvfb (software OpenGL) at the default 960 x 720 window:
# novapeek waiting through its reading time and sliding its text,
# ghostjump while playing.
# Usage: bench/frontend/window_cpu.sh [BUILD_DIR]   (SDL_RENDER_DRIVER etc.
# pass through, to compare renderers)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build}" && pwd)
cd "$build/data"
display=:$((200 + RANDOM % 500))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
export DISPLAY=$display SDL_AUDIODRIVER=dummy
hz=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# scene NAME FROM_S TO_S COMMAND...: CPU shares between real seconds FROM
# and TO of the run (machine time runs with the real clock in the window).
scene() {
  local name=$1 from=$2 to=$3; shift 3
  "$@" --frontend=window >/dev/null 2>&1 &
  local pid=$!
  sleep "$from"
  local p0 x0 p1 x1
  p0=$(ticks $pid); x0=$(ticks $xvfb)
  sleep $((to - from))
  p1=$(ticks $pid); x1=$(ticks $xvfb)
  kill -TERM $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  awk -v n="$name" -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v hz="$hz" -v s=$((to - from)) \
    'BEGIN { printf "%-28s process %5.1f %%   X server %5.1f %%\n", n, 100 * p / hz / s, 100 * x / hz / s }'
}

scene "novapeek waiting" 9 17 ../bin/novapeek
scene "novapeek text slide" 29 35 ../bin/novapeek
play="1000 down RIGHT"
for t in 2 4 6 8 10 12; do play+=";${t}000 tap LCTRL;${t}500 up RIGHT;${t}500 down LEFT;$((t + 1))500 up LEFT;$((t + 1))500 down RIGHT"; done
scene "ghostjump playing" 3 13 ../bin/ghostjump --keys="$play"
