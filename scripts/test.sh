#!/usr/bin/env bash
# Set up, build with warnings as errors, and run every test headless; then the same tests once
# more in a build with AddressSanitizer and UBSan; then every fuzz harness for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh -DQENTA_WERROR=ON -DQENTA_BUILD_TESTS=ON
build=${QENTA_BUILD_DIR:-build}
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j2)

asan=${QENTA_ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQENTA_WERROR=ON -DQENTA_ASAN=ON -DQENTA_BUILD_TESTS=ON
cmake --build "$asan"
# Qt's plugin loading keeps allocations until exit; leak reports there are not ours.
(cd "$asan" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j2)

# libFuzzer with clang, about 30 s per harness (QENTA_FUZZ_SECONDS).
bash scripts/fuzz.sh
