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
callgrind_annotate --inclusive=yes "$out/callgrind.out" >"$out/report.txt"
total=$(awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }' "$out/report.txt")
echo "$frames frames: $((total / frames)) instructions a frame," \
  "$(awk -v t="$total" -v f="$frames" 'BEGIN { printf "%.2f", t / f / 32768 }') a view pixel"
echo "share of the frame (inclusive):"
grep -E "maze::(ProjectPoints(16|32)|CullTxtObjs|KeyTxtObjs|FarCullTxtObjs|CullWalls|KeyWalls|FarCullWalls|SortWalls|SortTxtObjs|OccludeTxtObjs|ClearView|DrawTxtObjs|CopyChangedView|DrawWallColumns32|DrawSprite|DrawBall|ScreenWrite|Spend)\b" "$out/report.txt" |
  awk -v t="$total" '{ n = $1; gsub(",", "", n); name = $0; sub(/^[^a-z]*\(?[0-9.%)]*\)? *[^ ]* */, "", name);
    printf "  %5.1f%%  %s\n", 100 * n / t, $NF }'
