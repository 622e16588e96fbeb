#!/usr/bin/env bash
# Makes the moving pictures in README (docs/images/<program>.gif) with the
# headless front end's GIF recording: a few seconds of each program from a
# key script, as the 4:3 copy (320x240), the picture on view every 40 or
# 60 ms (viewers stretch shorter frames, and the files stay small). Uses the build in build/ (or the
# directory given as $1).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:-build}" && pwd)
[ -x "$build/bin/novapeek" ] || { echo "make-gifs: $build is not built (scripts/build.sh)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# record <program> <from ms> <until ms> <key script> <step ms>
record() {
  # --until stops the program, which its exit code (255) says.
  local status=0
  (cd "$build/data" && "$build/bin/$1" --frontend=headless --gif="$work/$1.gif" --gif-scale=1 \
     --gif-start="$2" --gif-step="$5" --until="$3" --keys="$4" > /dev/null) || status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 255 ]; then
    echo "make-gifs: $1 failed with exit code $status" >&2
    exit 1
  fi
  mv "$work/$1-x1.gif" "$root/docs/images/$1.gif"
  echo "docs/images/$1.gif: $(stat -c %s "$root/docs/images/$1.gif") bytes"
}

# The interactive phase: scrolling, then the window's edges moved.
record novapeek 59000 66000 \
  "59000 type XXXXXXXXXX;60000 type JJJJJJJJJJJJJJJJJJJJ;61500 type IIIIIIIIIIIIIIII;63000 type kkkkkkkkkkkkkkkk;64500 type mmmmmmmmmmmm" 40
# A walk to the right, a jump, a walk back.
# The level scrolls, so nearly every pixel changes: fewer pictures a second.
record ghostjump 900 3100 "1000 down RIGHT;1900 tap LCTRL;2300 up RIGHT;2400 down LEFT;3100 up LEFT" 60
# Into the maze: walking, turning, and the map while Space is held.
record vaultrun 3700 6900 \
  "3000 tap SPACE;3500 tap SPACE;4000 down UP;4600 up UP;4700 down RIGHT;5000 up RIGHT;5200 down UP;5800 up UP;6000 down SPACE;6900 up SPACE" 40
