#!/usr/bin/env bash
# Builds the Windows DLLs with mingw-w64 and tests them: the x64 adapter's and engine's tests run
# under Wine (wine64), and the 32-bit build's export and import tables are checked. Installs what
# it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/prerequisites.sh

# Wine keeps its own Windows folder; its first start sets it up (about ten seconds).
export WINEDEBUG=-all
wine cmd /c exit >/dev/null 2>&1 || true

for preset in windows windows-i686; do
  echo "=== ${preset} build ==="
  cmake --preset "${preset}"
  cmake --build --preset "${preset}"
  ctest --preset "${preset}"
done
