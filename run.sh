#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the demo: in a window
# where there is a display, headless otherwise (screenshots in out/).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh build
exec scripts/play.sh novapeek "$@"
