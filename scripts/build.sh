#!/usr/bin/env bash
# Configures and builds into build/ (or the directory given as $1, with any
# further arguments handed to cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
ninja -C "$dir"
