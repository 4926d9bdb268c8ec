#!/bin/sh
# Sets up, builds and starts pustifilm.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build -j"$(nproc)" --target pustifilm
exec build/pustifilm
