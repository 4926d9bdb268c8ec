#!/bin/sh
# Runs a command under the openbox window manager on the current display
# (run it inside xserver.sh), once openbox has taken the screen.
. "$(dirname "$0")/wm.sh"
start_wm openbox env XDG_CONFIG_HOME="$wm_dir" openbox --sm-disable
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
run_under_wm "$@"
