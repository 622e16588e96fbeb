#!/usr/bin/env bash
# Instructions per frame of the maze renderer over the benchmark's tour:
# callgrind counts only inside RenderView, so the machine's start-up and the
# world's load stay out. Usage: bench/maze/callgrind.sh [BUILD_DIR] [LAPS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
laps=${2:-2}
frames=$((laps * 100))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" \
  --toggle-collect='maze::RenderView()' \
  "$build/bench/maze/maze_render_runner" "$build/data" "$laps" >/dev/null 2>"$out/valgrind.log"
callgrind_annotate --inclusive=yes --threshold=100 "$out/callgrind.out" >"$out/report.txt" 2>/dev/null
total=$(awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }' "$out/report.txt")
echo "$frames frames: $((total / frames)) instructions a frame," \
  "$(awk -v t="$total" -v f="$frames" 'BEGIN { printf "%.2f", t / f / 32768 }') a view pixel"
echo "share of the frame (inclusive):"
grep -E "^ *[0-9,]+ \([ 0-9.]+%\)  maze/[a-z_]+\.cpp:maze::[A-Za-z0-9]+\(" "$out/report.txt" |
  grep -E "::(ProjectPoints(16|32)|CullTxtObjs|KeyTxtObjs|FarCullTxtObjs|CullWalls|KeyWalls|FarCullWalls|SortWalls|SortTxtObjs|OccludeTxtObjs|ClearView|DrawTxtObjs|DrawWallColumns(16|32)|DrawSprite|DrawBall|CopyChangedView|ScreenWrite)\(" |
  sed -E 's/^ *([0-9,]+) \(([ 0-9.]+%)\)  [^:]+:maze::([A-Za-z0-9]+)\(.*/\2 \3 \1/' |
  awk '{ n = $3; gsub(",", "", n); printf "  %6s  %-18s %d a frame\n", $1, $2, n / '"$frames"' }'
