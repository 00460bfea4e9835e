#!/usr/bin/env bash
# Builds what the concurrency tests need with ThreadSanitizer and runs them (the unit tests that
# run threads and the end-to-end tests of the real programs). Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/prerequisites.sh
export QT_QPA_PLATFORM=offscreen

cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan
