#!/bin/sh
# Runs a command under the icewm window manager, with its taskbar, on the
# current display (run it inside xserver.sh), once icewm has taken the
# screen. Icewm reads only its packaged settings, never a user's own.
dir="$(mktemp -d)"
ICEWM_PRIVCFG="$dir" icewm >"$dir/icewm.log" 2>&1 &
wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  if [ $tries -ge 200 ] || ! kill -0 $wm 2>/dev/null; then
    echo "icewm did not start" >&2
    cat "$dir/icewm.log" >&2
    kill $wm 2>/dev/null
    rm -rf "$dir"
    exit 1
  fi
  sleep 0.05
  tries=$((tries + 1))
done
# The first synthetic key switches the X server's keyboard; icewm grabs its
# own keys anew, and its taskbar comes up, a moment later.
xdotool key shift
sleep 0.5
"$@"
status=$?
kill $wm 2>/dev/null
wait $wm 2>/dev/null
rm -rf "$dir"
exit $status
