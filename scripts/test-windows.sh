#!/usr/bin/env bash
# Builds the Windows DLLs with mingw-w64 and tests them: the adapter's and engine's tests, the
# concurrency test and the demo of the 64-bit build run under Wine, those of the 32-bit build under
# 32-bit Wine, and both builds' export and import tables are checked. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/prerequisites.sh

# Wine's Windows folder for these tests, apart from the user's own (the test presets name the same
# one). A folder made while only 64-bit Wine was installed has no 32-bit system files and starts no
# 32-bit program ("could not load kernel32.dll"), so such a folder is made anew. Making it takes
# Wine about half a minute.
export WINEDEBUG=-all
export WINEPREFIX="${PWD}/build/wine"
if [ ! -f "${WINEPREFIX}/drive_c/windows/syswow64/kernel32.dll" ]; then
  echo "=== Wine prefix ${WINEPREFIX} ==="
  if [ -d "${WINEPREFIX}" ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "${WINEPREFIX}"
  fi
  mkdir -p build
  wine cmd /c exit >/dev/null 2>&1 || true
  wineserver -w
  if [ ! -f "${WINEPREFIX}/drive_c/windows/syswow64/kernel32.dll" ]; then
    echo "test-windows: Wine made ${WINEPREFIX} without its 32-bit files; is wine32 installed?" >&2
    exit 1
  fi
fi

for preset in windows windows-i686; do
  echo "=== ${preset} build ==="
  cmake --preset "${preset}"
  cmake --build --preset "${preset}"
  ctest --preset "${preset}"
done
