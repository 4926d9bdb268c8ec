#!/bin/sh
# Runs a command under the icewm window manager, with its taskbar, on the
# current display (run it inside xserver.sh), once icewm has taken the
# screen.
. "$(dirname "$0")/wm.sh"
start_wm icewm env ICEWM_PRIVCFG="$wm_dir" icewm
# The first synthetic key switches the X server's keyboard; icewm grabs its
# own keys anew, and its taskbar comes up, a moment later.
xdotool key shift
sleep 0.5
run_under_wm "$@"
