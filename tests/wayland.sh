#!/bin/sh
# Runs a command as a client of a Wayland compositor of its own: weston,
# drawing into an X server of its own. What weston composes lands on that X
# server's screen, where COMPOSITOR_X_DISPLAY names it for reading back.
# The command itself gets no DISPLAY, so it cannot fall back to X, and a
# session bus of its own.
dir="$(mktemp -d)"
screen="${XVFB_SCREEN:-1280x800x24}"
size="${screen%x*}"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
compositor=""
cleanup() {
  [ -n "$compositor" ] && kill $compositor 2>/dev/null && wait $compositor 2>/dev/null
  kill $server 2>/dev/null
  wait $server 2>/dev/null
  rm -rf "$dir"
}
fail() {
  echo "wayland.sh: $1" >&2
  cat "$dir/xvfb.log" "$dir/weston.log" >&2 2>/dev/null
  cleanup
  exit 1
}
# Each wait ends on the server being ready; the limit is only a guard
# against a hang, far above what a busy machine needs.
deadline=$(($(date +%s) + 120))
in_time() { [ "$(date +%s)" -lt $deadline ]; }
# Xvfb writes its display once it takes connections.
while [ ! -s "$dir/display" ] && kill -0 $server 2>/dev/null && in_time; do sleep 0.05; done
[ -s "$dir/display" ] || fail "Xvfb did not start"
display=":$(cat "$dir/display")"

mkdir -m 700 "$dir/runtime"
socket=wayland-test
# One output as large as the X screen, in a window at its top left corner.
# Its log has the protocol too, for the shell's word that the desktop is
# ready.
DISPLAY="$display" XDG_RUNTIME_DIR="$dir/runtime" weston --backend=x11-backend.so --use-pixman --no-config \
  --width="${size%x*}" --height="${size#*x}" --socket="$socket" --idle-time=0 --log="$dir/weston.log" \
  --logger-scopes=log,proto &
compositor=$!
# Ready once its shell has put up the panel and the background: a window
# placed before that could land under the panel, and the screen is black
# until then.
until grep -q 'desktop_ready()' "$dir/weston.log" 2>/dev/null; do
  kill -0 $compositor 2>/dev/null && in_time || fail "weston did not start"
  sleep 0.05
done
[ -S "$dir/runtime/$socket" ] || fail "weston has no socket"
# Weston draws its pointer over whatever is below it: out of the way.
DISPLAY="$display" xdotool mousemove "$((${size%x*} - 1))" "$((${size#*x} - 1))"

env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$dir/runtime" \
  COMPOSITOR_X_DISPLAY="$display" dbus-run-session -- "$@"
status=$?
cleanup
exit $status
