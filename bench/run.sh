#!/bin/sh
# Sets up, builds and runs the benchmarks against mpv.
set -e
cd "$(dirname "$0")/.."
PUSTIFILM_EXTRA_PACKAGES="mpv libxdamage-dev python3" sh scripts/setup.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPUSTIFILM_BENCH=ON
cmake --build build-bench -j"$(nproc)"
exec python3 bench/run.py build-bench
