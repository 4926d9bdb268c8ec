#!/bin/sh
# Runs a test under an X server and a session bus of its own, so tests
# running side by side never take each other's focus or clicks, and none
# reaches the real session or leaves a bus behind.
dir="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x800x24}" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
tries=0
while [ ! -s "$dir/display" ] && [ $tries -lt 200 ]; do sleep 0.05; tries=$((tries + 1)); done
if [ ! -s "$dir/display" ]; then
  cat "$dir/xvfb.log" >&2
  kill $server 2>/dev/null
  exit 1
fi
mkdir -m 700 "$dir/runtime"
DISPLAY=":$(cat "$dir/display")" XDG_RUNTIME_DIR="$dir/runtime" dbus-run-session -- "$@"
status=$?
kill $server 2>/dev/null
wait $server 2>/dev/null
rm -rf "$dir"
exit $status
