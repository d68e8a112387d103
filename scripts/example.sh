#!/usr/bin/env bash
# Installs what is missing, builds folioweave-cli and the desktop program, and builds the sample
# gallery in examples/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLIOWEAVE_TESTS=OFF
cmake --build build
# Prints the page to open in a browser.
build/folioweave-cli build examples/gallery.fwd --overwrite=all
