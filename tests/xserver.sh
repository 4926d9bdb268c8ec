#!/bin/sh
# Runs a test under an X server and a session bus of its own, so tests
# running side by side never take each other's focus or clicks, and none
# reaches the real session or leaves a bus behind.
dir="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x800x24}" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
# Xvfb writes its display once it takes connections. The limit is only a
# guard against a hang, far above what a busy machine needs.
deadline=$(($(date +%s) + 120))
while [ ! -s "$dir/display" ] && kill -0 $server 2>/dev/null && [ "$(date +%s)" -lt $deadline ]; do sleep 0.05; done
if [ ! -s "$dir/display" ]; then
  echo "xserver.sh: Xvfb did not start" >&2
  cat "$dir/xvfb.log" >&2
  kill $server 2>/dev/null
  rm -rf "$dir"
  exit 1
fi
mkdir -m 700 "$dir/runtime"
DISPLAY=":$(cat "$dir/display")" XDG_RUNTIME_DIR="$dir/runtime" dbus-run-session -- "$@"
status=$?
kill $server 2>/dev/null
wait $server 2>/dev/null
rm -rf "$dir"
exit $status
