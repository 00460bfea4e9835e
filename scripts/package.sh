#!/usr/bin/env bash
# Makes the packages from the install rules:
#   scripts/package.sh           the Debian package build/package/zrd700k_VERSION_amd64.deb: a release
#                                build for installing (files in a data folder per user and program)
#   scripts/package.sh windows   the zip build/windows/zrd700k-VERSION-win64.zip of the programs, the DLLs,
#                                the demo, the public header and a how-to, from the windows preset (a
#                                runnable folder), and the installer build/windows-package/zrd700k-VERSION-x64.msi
#                                for front desks, from the windows-package preset (files per user)
# VERSION is the one in the file VERSION, which the build takes too. Prints the package's path as
# its last line; for windows the zip's, then the installer's.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(cat VERSION)

case "${1:-deb}" in
  deb)
    # Debian's hardening: fortified functions, read-only relocations bound at start.
    cmake -S . -B build/package -G Ninja \
      -DCMAKE_BUILD_TYPE=Release -DZRD_BUILD_TESTS=OFF -DZRD_BUILD_BENCH=OFF -DZRD_USER_DATA_FOLDER=ON \
      "-DCMAKE_C_FLAGS=-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
      "-DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
      "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,now" \
      "-DCMAKE_SHARED_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,now"
    cmake --build build/package -j2
    (cd build/package && cpack -G DEB)
    echo "$PWD/build/package/zrd700k_${version}_amd64.deb"
    ;;
  windows)
    cmake --preset windows
    cmake --build --preset windows -j2
    (cd build/windows && cpack -G ZIP)
    cmake --preset windows-package
    cmake --build --preset windows-package -j2
    msi="$PWD/build/windows-package/zrd700k-${version}-x64.msi"
    bash packaging/windows/make-msi.sh build/windows-package "$version" "$msi"
    echo "$PWD/build/windows/zrd700k-${version}-win64.zip"
    echo "$msi"
    ;;
  *)
    echo "usage: scripts/package.sh [windows]" >&2
    exit 2
    ;;
esac
