#!/usr/bin/env bash
# Set up, build and start the program from its program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${QENTA_BUILD_DIR:-build}
exec "$build/app/qenta"
