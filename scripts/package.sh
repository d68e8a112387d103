#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, makes a release build in BUILD-DIR (default
# build-deb) and runs cpack there. Prints the path of folioweave_VERSION_ARCH.deb.
#   bash scripts/package.sh [BUILD-DIR] [CMAKE-OPTION...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
shift || true

bash scripts/install-deps.sh package >&2
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLIOWEAVE_TESTS=OFF "$@" >&2
cmake --build "$build" >&2
rm -f "$build"/folioweave_*.deb
(cd "$build" && cpack -G DEB >&2)
deb=$(ls "$build"/folioweave_*.deb)
echo "$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
