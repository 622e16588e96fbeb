#!/usr/bin/env bash
# Runs one of the programs (novapeek, ghostjump, vaultrun, unchain, dospc)
# from the build, in the data directory. In a window where a display
# exists; otherwise headless with a scripted run whose screenshots go to
# out/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
program=${1:-novapeek}
shift || true
bin="$root/build/bin/$program"
[ -x "$bin" ] || { echo "play: $bin is not built (run ./run.sh)" >&2; exit 2; }
cd "$root/build/data"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${DOSPC_FRONTEND:-window}" != headless ]; then
  exec "$bin" "$@"
fi
shots="$root/out/$program"
rm -rf "$shots"
mkdir -p "$shots"
case "$program" in
  novapeek)
    script="92000 tap k;92500 tap K;93000 tap x;94000 tap ESC;104000 tap SPACE"
    times=3000,20000,40000,70000,91000,93500,103000 ;;
  ghostjump)
    script="1000 down RIGHT;2500 up RIGHT;2600 tap LCTRL;3500 down LEFT;5000 up LEFT;8000 tap ESC"
    times=2000,4000,6000 ;;
  vaultrun)
    # Start, walk and turn, the map, the menus and a help text, the debug
    # information, then the exit question.
    script="3000 tap SPACE;3500 tap SPACE;4000 down UP;4600 up UP;4700 down RIGHT;5000 up RIGHT"
    script+=";5200 down UP;5800 up UP;6000 down SPACE;6600 up SPACE;7000 tap F1;7400 tap F1"
    script+=";7800 tap F1;8400 tap ESC;8800 tap ESC;9200 tap ESC;9600 tap D;10200 tap ESC"
    script+=";10600 tap ESC;11000 tap Y"
    times=1000,3200,4300,5500,6300,7600,8100,9900,10800 ;;
  *)
    script=""
    times=1000,3000 ;;
esac
echo "No display: running $program headless; screenshots go to $shots/"
status=0
"$bin" --frontend=headless --keys="$script" --shot="$times" --shot-scale=2 \
  --shot-dir="$shots" --until=120000 "$@" || status=$?
ls "$shots"
exit $status
