#!/bin/sh
# Runs a command under the openbox window manager on the current display
# (run it inside xserver.sh), once openbox has taken the screen.
. "$(dirname "$0")/wm.sh"
start_wm openbox env XDG_CONFIG_HOME="$wm_dir" openbox --sm-disable
settle_keyboard
run_under_wm "$@"
