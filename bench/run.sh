#!/bin/sh
# Sets up, builds and runs the benchmarks against mpv and a bare Qt window.
# BENCH_QUICK=1 for a quick look; BENCH_RUNS, BENCH_SECONDS, BENCH_WAIT: see
# bench/run.py. xwd (x11-apps) grabs the screen for the picture part.
set -e
cd "$(dirname "$0")/.."
PUSTIFILM_EXTRA_PACKAGES="mpv libxdamage-dev python3 dbus-bin dbus-daemon x11-apps" sh scripts/setup.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPUSTIFILM_BENCH=ON
cmake --build build-bench -j6
# Inside a session bus, as on a desktop; without one Qt's D-Bus library
# tries to start one at every start of the program.
dbus-run-session -- python3 bench/run.py build-bench
# Copies of the program held to one clock, over ten minutes of film, read
# back from the screen of an X server of their own (BENCH_SYNC_MINUTES).
case ",${BENCH_ONLY:-sync}," in
  *,sync,*) XVFB_SCREEN=1920x1080x24 sh tests/xserver.sh build-bench/bench/bench_sync "${BENCH_SYNC_MINUTES:-10}" ||
    echo "bench_sync could not be measured" ;;
esac
# What tone mapping an HDR film costs beside the same pictures as SDR.
case ",${BENCH_ONLY:-hdr}," in
  *,hdr,*) exec dbus-run-session -- python3 bench/hdr.py build-bench ;;
esac
