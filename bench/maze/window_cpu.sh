#!/usr/bin/env bash
# vaultrun in the window front end with SDL's dummy drivers, walking a
# scripted tour: the share of one core the whole process uses (every thread)
# while it walks, at the default processor and at the fastest with the wait
# for the vertical retrace on. (The frame rate the user sees is the
# program's own speed report, F5.)
# Usage: bench/maze/window_cpu.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build}" && pwd)
cd "$build/data"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# Start, then walk and turn for twenty seconds.
walk="2000 tap SPACE;2500 tap SPACE"
for t in 3 7 11 15 19; do
  walk+=";${t}000 down UP;$((t + 2))500 up UP;$((t + 2))500 down RIGHT;$((t + 3))500 up RIGHT"
done
# The same after F1, D, F3, Y: the debug menu's wait for the retrace.
vrt="2000 tap SPACE;2500 tap SPACE;2800 down F1;2900 up F1;3000 down D;3100 up D"
vrt+=";3200 down F3;3300 up F3;3500 down Y;3600 up Y;3800 down ESC;3900 up ESC;4100 down ESC;4200 up ESC"
for t in 5 9 13 17 21; do
  vrt+=";${t}000 down UP;$((t + 2))500 up UP;$((t + 2))500 down RIGHT;$((t + 3))500 up RIGHT"
done

# CPU ticks of all threads between machine seconds 5 and 23 of a run.
share() {
  local keys=$1; shift
  ../bin/vaultrun --frontend=window --keys="$keys" --until=25000 "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 5
  local t0; t0=$(awk '{print $14 + $15}' /proc/$pid/stat)
  sleep 18
  local t1; t1=$(awk '{print $14 + $15}' /proc/$pid/stat)
  wait $pid || true
  awk -v d=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f %% of a core", 100 * d / hz / 18 }'
}

echo "default processor (486, 66 MHz): $(share "$walk")"
echo "fastest processor (4000 MHz) with WaitVRT: $(share "$vrt" --cpu-mhz=4000)"

