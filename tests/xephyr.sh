#!/bin/sh
# Runs a command on two monitors side by side, 1280x800 each, that only
# Xinerama tells apart (one X screen over both, as RandR reports it): a
# nested X server on the current display (run it inside xserver.sh).
dir="$(mktemp -d)"
Xephyr -displayfd 3 -screen 1280x800 -screen 1280x800 +xinerama -nolisten tcp 3>"$dir/display" 2>"$dir/xephyr.log" &
server=$!
# The limit is only a guard against a hang.
deadline=$(($(date +%s) + 120))
while [ ! -s "$dir/display" ] && kill -0 $server 2>/dev/null && [ "$(date +%s)" -lt $deadline ]; do sleep 0.05; done
if [ ! -s "$dir/display" ]; then
  echo "xephyr.sh: Xephyr did not start" >&2
  cat "$dir/xephyr.log" >&2
  kill $server 2>/dev/null
  rm -rf "$dir"
  exit 1
fi
DISPLAY=":$(cat "$dir/display")" "$@"
status=$?
kill $server 2>/dev/null
wait $server 2>/dev/null
rm -rf "$dir"
exit $status
