#!/usr/bin/env bash
# Set up, build with warnings as errors, and run every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh -DQENTA_WERROR=ON -DQENTA_BUILD_TESTS=ON
build=${QENTA_BUILD_DIR:-build}
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j2
