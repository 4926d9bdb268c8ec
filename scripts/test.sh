#!/bin/sh
# Sets up, builds and runs the whole test suite: once in a release build,
# once in a debug build with AddressSanitizer and UndefinedBehaviorSanitizer,
# then the fuzz target.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
jobs="$(nproc)"

# Every test brings a session bus of its own and must take it away again:
# the suite's processes carry this mark, so its daemons can be told apart.
PUSTIFILM_SUITE="$$.$(date +%s)"
export PUSTIFILM_SUITE
suite_bus_daemons() {
  for process in /proc/[0-9]*; do
    case "$(cat "$process/comm" 2>/dev/null)" in
      dbus-daemon | dbus-launch)
        tr '\0' '\n' <"$process/environ" 2>/dev/null | grep -qx "PUSTIFILM_SUITE=$PUSTIFILM_SUITE" &&
          echo "${process#/proc/}" ;;
    esac
  done
  return 0
}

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

# No bus daemon of the suite's outlives it.
tries=0
left="$(suite_bus_daemons)"
while [ -n "$left" ] && [ $tries -lt 30 ]; do
  sleep 0.1
  tries=$((tries + 1))
  left="$(suite_bus_daemons)"
done
if [ -n "$left" ]; then
  echo "bus daemons left running after the suite:" >&2
  for pid in $left; do
    echo "  $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
    kill "$pid" 2>/dev/null
  done
  exit 1
fi
echo "no bus daemon left running"
