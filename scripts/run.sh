#!/usr/bin/env bash
# Builds the release build and runs the service from its runnable folder (build/release/dist),
# with the virtual reader and its sample card, listening on port 8885.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/prerequisites.sh
cmake --preset release
cmake --build --preset release

# The program folder is also the current directory: the engine writes the card photo there.
cd build/release/dist
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
exec ./ZRD700KPolice
