#!/usr/bin/env bash
# Builds the debug build and takes PNG pictures of the main window, the About box and the
# dialogs under a virtual X server, into docs/screenshots/. Another build folder can be given
# in ZRD_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${ZRD_BUILD_DIR:-build/default}"
cmake -S . -B "${build_dir}" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZRD_BUILD_SCREENSHOTS=ON
cmake --build "${build_dir}" --target zrd_screenshots

mkdir -p docs/screenshots
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
  "${build_dir}/tools/screenshots/zrd_screenshots" docs/screenshots
