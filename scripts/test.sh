#!/bin/sh
# Sets up, builds and runs the whole test suite: once in a release build,
# once in a debug build with AddressSanitizer and UndefinedBehaviorSanitizer,
# then the fuzz target.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
jobs="$(nproc)"

. scripts/suite.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPUSTIFILM_WERROR=ON
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPUSTIFILM_SANITIZE=ON -DPUSTIFILM_WERROR=ON
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs")

# The time fields' reading rule under libFuzzer, for a bounded time.
cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j"$jobs"
mkdir -p build-fuzz/corpus
build-fuzz/fuzz_time_text -max_total_time=30 -seed=1 -print_final_stats=1 build-fuzz/corpus

suite_left_nothing
