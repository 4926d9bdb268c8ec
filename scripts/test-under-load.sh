#!/bin/sh
# The whole suite on a busy machine: both builds' tests, twice each, while
# as many busy processes as the machine has cores run beside them, as on a
# CI machine that does other work at the same time. Green here means no test
# depends on how fast the machine answers.
#
#     sh scripts/test-under-load.sh [RUNS]
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
jobs="$(nproc)"
runs="${1:-2}"

. scripts/suite.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPUSTIFILM_WERROR=ON
cmake --build build -j"$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPUSTIFILM_SANITIZE=ON -DPUSTIFILM_WERROR=ON
cmake --build build-asan -j"$jobs"

busy=""
stop_busy() {
  [ -z "$busy" ] || kill $busy 2>/dev/null || true
  busy=""
}
trap 'stop_busy; rm -rf "$suite_tmp" "$suite_tmp.before"' EXIT
for _ in $(seq "$jobs"); do
  sh -c 'while :; do :; done' &
  busy="$busy $!"
done
echo "busy processes beside the suite:$busy; load: $(cut -d' ' -f1-3 /proc/loadavg)"

failed=0
summary=""
for build in build build-asan; do
  for run in $(seq "$runs"); do
    log="$suite_tmp.$build.$run.log"
    status=0
    (cd "$build" && ctest --output-on-failure -j"$jobs") >"$log" 2>&1 || status=$?
    line="$build run $run: $(grep -E 'tests passed|tests failed' "$log" | tail -n 1) (load $(cut -d' ' -f1 /proc/loadavg))"
    echo "$line"
    summary="$summary$line
"
    if [ $status -ne 0 ]; then
      failed=1
      grep -E '\*\*\*Failed|\(Failed\)|Timeout|FAIL!' "$log" >&2 || true
      cp "$log" "$build/under-load-$run.log"
      echo "  whole output: $build/under-load-$run.log" >&2
    fi
    rm -f "$log"
  done
done
stop_busy

printf '\n%s' "$summary"
suite_left_nothing || failed=1
exit $failed
