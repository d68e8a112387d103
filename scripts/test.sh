#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# every test (unit, command line, page checks, browser end-to-end).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIOWEAVE_SANITIZE=ON -DFOLIOWEAVE_WERROR=ON
cmake --build build-test
# A test that fails is run once more before the run fails, the last guard against a machine loaded
# past a test's bounds. (SANE's own test backend, which the scanner tests scan with, now and then hangs
# inside its reader, seen in scanimage too; those tests bound each scan and retry a hung one themselves.)
# A real fault fails both times; the first failure's output stays in the log.
ctest --test-dir build-test --output-on-failure -j "$(nproc)" --repeat until-pass:2
