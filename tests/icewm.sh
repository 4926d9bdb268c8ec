#!/bin/sh
# Runs a command under the icewm window manager, with its taskbar, on the
# current display (run it inside xserver.sh), once icewm has taken the
# screen and its taskbar is up.
. "$(dirname "$0")/wm.sh"
start_wm icewm env ICEWM_PRIVCFG="$wm_dir" icewm
settle_keyboard
taskbar_up() { xwininfo -name TaskBar 2>/dev/null | grep -q IsViewable; }
wm_wait "showed no taskbar" taskbar_up
run_under_wm "$@"
