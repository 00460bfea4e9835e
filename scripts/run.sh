#!/usr/bin/env bash
# Builds the release build and runs it from its runnable folder with the virtual reader.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/prerequisites.sh
cmake --preset release
cmake --build --preset release

cd build/release/dist
exec ./zrd_demo "$@"
