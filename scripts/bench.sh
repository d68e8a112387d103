#!/usr/bin/env bash
# Builds the benchmarks in Release in build-bench and runs them. Extra arguments go to the benchmark
# programs (for example --benchmark_filter=Scale). `bench.sh compare [ROUNDS]` runs bench/compare.sh instead:
# the whole command-line build against peer tools on a corpus of real photographs. `bench.sh startup
# [BUILD-DIR]` runs bench/startup.sh: the desktop program's start-up under Xvfb with the system's SANE
# configuration (a key taken within 0.5 s of the window, the splash gone at 1.5 s).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = compare ]; then
  shift
  exec bash "$root/bench/compare.sh" "$@"
fi
if [ "${1:-}" = startup ]; then
  shift
  exec bash "$root/bench/startup.sh" "$@"
fi
build=$root/build-bench
bash "$root/scripts/install-deps.sh" bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLIOWEAVE_BENCH=ON -DFOLIOWEAVE_TESTS=OFF >/dev/null
cmake --build "$build"
for program in "$build"/bench/*_bench; do
  "$program" "$@"
done
