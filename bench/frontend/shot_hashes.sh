#!/usr/bin/env bash
# Hashes of every frame each program shows in a scripted headless run
# (--shots=all): two builds that print the same list show the same
# pictures. Used to check that work on the scan-out or the frame path
# changes no pixel.
# Usage: bench/frontend/shot_hashes.sh [BUILD_DIR] > hashes.txt
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build}" && pwd)
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
cd "$build/data"

walk="2000 tap SPACE;2500 tap SPACE"
for t in 3 7 11; do
  walk+=";${t}000 down UP;$((t + 2))500 up UP;$((t + 2))500 down RIGHT;$((t + 3))500 up RIGHT"
done

run() {
  local name=$1 command=$2; shift 2
  mkdir -p "$shots/$name"
  "$command" --frontend=headless --shots=all --shot-dir="$shots/$name" "$@" >/dev/null 2>&1 || true
  (cd "$shots/$name" && find . -type f -name '*.png' | sort | xargs -r sha256sum | sed "s|^|$name |")
}

run novapeek ../bin/novapeek --until=75000 \
  --keys="60000 type JJJJJJJJJJIIIIIIIIIIII; 61000 type xd; 64000 tap Q; 70000 tap SPACE"
run ghostjump ../bin/ghostjump --until=20000 \
  --keys="1000 down LEFT; 1400 up LEFT; 1500 tap LCTRL; 3000 down RIGHT; 6000 up RIGHT; 9000 tap ESC"
run vaultrun ../bin/vaultrun --until=16000 --keys="$walk"
run unchain ../bin/unchain --until=9000 --keys="$walk" VAULTRUN.EXE
