#!/usr/bin/env bash
# Builds the page (scripts/build-web.sh) and serves it on
# http://127.0.0.1:PORT/ (8080, or $1) until Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8080}
scripts/build-web.sh
exec python3 build-web/serve.py --port "$port" --root build-web
