#!/usr/bin/env bash
# Builds the Windows DLLs, the host's core and the programs with mingw-w64 and tests them: the
# adapter's and engine's tests, the concurrency test, the demo, the host core's test program and
# the programs beside the Linux ones (on Xvfb; the door lock program also on a throwaway
# PostgreSQL server, over TLS) of the 64-bit build run under 64-bit Wine, those
# of the 32-bit build under 32-bit Wine where this kernel runs 32-bit programs (skipped, with the
# reason, where it cannot), and both builds' export and import tables are checked. Installs what
# it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/prerequisites.sh

# Whether this kernel runs 32-bit programs, found out once: where it cannot, the 32-bit build and
# its table checks still run, and the tests that must run 32-bit code are reported as skipped.
# (ZRD_TEST_NO_32BIT=1 makes the probe answer no; see tests/adapter/Wine32.sh.)
mkdir -p build
answer_file="${PWD}/build/kernel-runs-32bit.txt"
bash tests/adapter/Wine32.sh probe "${answer_file}"
runs_32bit=$(cat "${answer_file}")

# Wine's Windows folder for these tests, apart from the user's own (the test presets name the same
# one). Where 32-bit programs run, a folder made while only 64-bit Wine was installed has no 32-bit
# system files and starts no 32-bit program ("could not load kernel32.dll"), so such a folder is
# made anew. Making it takes Wine about half a minute. 64-bit Wine makes it with its own loader,
# which needs no 32-bit support from the kernel.
export WINEDEBUG=-all
export WINEPREFIX="${PWD}/build/wine"
if [ "${runs_32bit}" = yes ]; then
  made="${WINEPREFIX}/drive_c/windows/syswow64/kernel32.dll"
  make_prefix=(wine cmd /c exit)
else
  made="${WINEPREFIX}/drive_c/windows/system32/kernel32.dll"
  make_prefix=(/usr/lib/wine/wine64 cmd /c exit)
fi
if [ ! -f "${made}" ]; then
  echo "=== Wine prefix ${WINEPREFIX} ==="
  if [ -d "${WINEPREFIX}" ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "${WINEPREFIX}"
  fi
  "${make_prefix[@]}" >/dev/null 2>&1 || true
  wineserver -w
  if [ ! -f "${made}" ]; then
    echo "test-windows: Wine did not make ${made}; are wine64 and wine32 installed?" >&2
    exit 1
  fi
fi

# Each test has a wineserver of its own, which ends soon after the test's programs: Wine's desktop
# process draws with the display of the program that started it, for every later program of its
# server, so that one server kept for the run would leave the window tests without windows once
# a program without a display (or one on an earlier test's X server) had started the desktop.
# Whatever of the prefix still runs when this script ends, however it ends, is ended with it.
trap 'wineserver -k 2>/dev/null || true' EXIT

# The Windows programs' tests compare their replies and records with the Linux programs' of the
# asan build (scripts/test.sh makes the rest of that build). The 64-bit build also builds libpq
# and OpenSSL from Debian's source packages, once per build folder (cmake/WindowsLibpq.cmake).
cmake --preset asan >/dev/null
cmake --build --preset asan --target ZRD700KPolice ZRD700KDoorlock ZRD700KMember pms_client zrd_store_copy

for preset in windows windows-i686; do
  echo "=== ${preset} build ==="
  cmake --preset "${preset}"
  cmake --build --preset "${preset}"
  ctest --preset "${preset}"
done

if [ "${runs_32bit}" != yes ]; then
  echo "test-windows: the 32-bit tests that run 32-bit code were skipped: this kernel cannot run 32-bit programs"
fi
