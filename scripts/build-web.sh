#!/usr/bin/env bash
# Builds the page into build-web/ (or $2): first the native build in
# build-webnative/ (or $1), whose tools make the data files, then the
# WebAssembly module with emscripten over those files.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build-webnative}
web=${2:-build-web}
scripts/build.sh "$native"
# The packaged emscripten's optimizer needs the packaged acorn; its system
# libraries sit in its own frozen cache, so EM_CACHE stays unset.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
unset EM_CACHE
data=$(cd "$native" && pwd)/data
emcmake cmake -S web -B "$web" -G Ninja -DDOSPC_WEB_DATA_DIR="$data" >/dev/null
ninja -C "$web"
