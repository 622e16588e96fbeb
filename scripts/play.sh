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
tool=$(ls "$root"/build/tools/*/"$program" 2>/dev/null | head -1 || true)
if [ -n "$tool" ] && [ -x "$tool" ]; then
  echo "play: $program is a data tool, not a program: run ${tool#$root/} --help" >&2
  exit 2
fi
bin="$root/build/bin/$program"
[ -x "$bin" ] || { echo "play: $bin is not built (run ./run.sh)" >&2; exit 2; }
cd "$root/build/data"
# The launcher and the generic command need a program file to run: without
# one they run the demo and the test picture.
if [ $# -eq 0 ]; then
  case "$program" in
    unchain) set -- NOVAPEEK.EXE ;;
    dospc) set -- ../programs/TESTPAT.EXE ;;
  esac
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${DOSPC_FRONTEND:-window}" != headless ]; then
  exec "$bin" "$@"
fi
shots="$root/out/$program"
rm -rf "$shots"
mkdir -p "$shots"
case "$program" in
  novapeek)
    # The script's part (loading, the headlines, the slides) until about
    # 58 s; then a scroll, a move of each of the window's four edges and a
    # resize refused at the screen's edge (it beeps), the fade-out and the
    # closing page, which ends by itself on the keys still waiting.
    script="59000 type XXXXXXXXXX;60000 type JJJJJJJJJJJJJJJJJJJJ;61500 type IIIIIIIIIIIIIIII"
    script+=";63000 type kkkkkkkkkkkkkkkk;64500 type mmmmmmmmmmmm"
    script+=";66000 type KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK;69000 tap ESC"
    times=3000,20000,40000,57000,59800,61000,62500,64000,65500,68500,70000,74000 ;;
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
