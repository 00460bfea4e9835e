#!/usr/bin/env bash
# Builds and runs every test: the debug build, then the AddressSanitizer + UndefinedBehaviorSanitizer
# build, then the concurrency tests under ThreadSanitizer. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/prerequisites.sh

# Widget and end-to-end tests run without a display.
export QT_QPA_PLATFORM=offscreen

for preset in default asan tsan; do
  echo "=== ${preset} build ==="
  cmake --preset "${preset}"
  cmake --build --preset "${preset}"
  ctest --preset "${preset}"
done
