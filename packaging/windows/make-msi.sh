#!/usr/bin/env bash
# Makes the Windows installer from a Windows build for installing (the windows-package preset):
#   make-msi.sh BUILD_FOLDER VERSION OUTPUT_MSI
# VERSION is normally the file VERSION's; the installer's tests give a lower one to make the package
# an upgrade starts from. Needs Debian's wixl.
set -euo pipefail
build=$(realpath "$1")
version=$2
output=$(realpath -m "$3")
wxs=$(realpath "$(dirname "$0")/zrd700k.wxs")
icons=$(realpath "$(dirname "$0")/../icons")

if ! [[ "$version" =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)(\.[0-9]+)?$ ]]; then
  echo "make-msi: the version $version is not a.b.c or a.b.c.d" >&2
  exit 2
fi
# Windows Installer ignores a fourth part: the next version it tells apart raises the third.
next_version="${BASH_REMATCH[1]}.${BASH_REMATCH[2]}.$((BASH_REMATCH[3] + 1))"

# wixl takes the files' paths relative to the folder it runs in.
cd "$build/dist"
wixl --arch x64 -D "Version=$version" -D "NextVersion=$next_version" -D Dist=. \
  -D Readme=../packaging/README.txt -D "Icons=$(realpath --relative-to=. "$icons")" -o "$output" "$wxs"
