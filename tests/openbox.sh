#!/bin/sh
# Runs a command under the openbox window manager on the current display
# (run it inside xserver.sh), once openbox has taken the screen. Openbox
# reads only its packaged settings, never a user's own.
dir="$(mktemp -d)"
XDG_CONFIG_HOME="$dir" openbox --sm-disable >"$dir/openbox.log" 2>&1 &
wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  if [ $tries -ge 200 ] || ! kill -0 $wm 2>/dev/null; then
    echo "openbox did not start" >&2
    cat "$dir/openbox.log" >&2
    kill $wm 2>/dev/null
    rm -rf "$dir"
    exit 1
  fi
  sleep 0.05
  tries=$((tries + 1))
done
# The first synthetic key switches the X server's keyboard, and openbox
# grabs its own keys anew; a desktop switch there and back, which openbox
# handles after that, shows it is done.
on_desktop() {
  xdotool set_desktop "$1"
  tries=0
  until xprop -root _NET_CURRENT_DESKTOP | grep -q "= $1\$"; do
    [ $tries -ge 200 ] && break
    sleep 0.05
    tries=$((tries + 1))
  done
}
xdotool key shift
on_desktop 1
on_desktop 0
"$@"
status=$?
kill $wm 2>/dev/null
wait $wm 2>/dev/null
rm -rf "$dir"
exit $status
