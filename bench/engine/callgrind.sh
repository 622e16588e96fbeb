#!/usr/bin/env bash
# Instructions per frame and per screen pixel of RenderFrame (split into the
# flip's waits for the display, which the machine's adapter spends, the
# background step and the drawing of the slots with the rest) and of SDL2's
# blits, on the benchmark's scenes. callgrind counts only inside the frame's functions, so
# start-up and set-up stay out.
# Usage: bench/engine/callgrind.sh [BUILD_DIR] [FRAMES]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
frames=${2:-50}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Inclusive instructions of the functions matching $2 in report $1.
inclusive() {
  { grep -E "$2" "$1" || true; } | head -1 | awk '{ gsub(",", "", $1); print $1 }'
}

count() {
  local shapes=$1 way=$2 toggle=$3
  valgrind --tool=callgrind --callgrind-out-file="$out/$shapes-$way.out" --toggle-collect="$toggle" \
    "$build/bench/engine/engine_frame_runner" "$shapes" "$way" "$frames" >/dev/null 2>"$out/valgrind.log"
  callgrind_annotate --inclusive=yes --threshold=100 "$out/$shapes-$way.out" >"$out/report.txt" 2>/dev/null
  local total waits background
  total=$(awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }' "$out/report.txt")
  waits=$(inclusive "$out/report.txt" "engine::WaitForStatus\(")
  background=$(inclusive "$out/report.txt" "engine::RestoreBackground\(\)")
  awk -v s="$shapes" -v w="$way" -v t="$total" -v q="${waits:-0}" -v b="${background:-0}" -v f="$frames" 'BEGIN {
    printf "  %-7s %-10s %9d a frame, %5.1f a pixel", s, w, t / f, t / f / 64000
    if (q > 0) printf " (flip waits %4.1f, background %4.1f, slots %5.1f)", q / f / 64000, b / f / 64000, (t - q - b) / f / 64000
    printf "\n"
  }'
}

for shapes in rings ragged; do
  count "$shapes" static 'engine::RenderFrame()'
  count "$shapes" scrolling 'engine::RenderFrame()'
  count "$shapes" colourkey 'engine_bench::SdlScene::Frame()'
  count "$shapes" rle 'engine_bench::SdlScene::Frame()'
done
