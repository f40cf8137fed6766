#!/usr/bin/env bash
# Set up, build what running needs, and start the program from its program folder, as a user's
# start would: a relative database path in QENTA.ini is then found beside the executable.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh -DQENTA_BUILD_TESTS=OFF
build=${QENTA_BUILD_DIR:-build}
cd "$build/app"
exec ./qenta
