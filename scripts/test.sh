#!/usr/bin/env bash
# Builds once, with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test: unit,
# widget and end-to-end. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/prerequisites.sh

# Widget and end-to-end tests run without a display.
export QT_QPA_PLATFORM=offscreen

cmake --preset asan
cmake --build --preset asan
ctest --preset asan
