#!/bin/sh
# Runs a test on two monitors that only Xinerama tells apart, under openbox.
d="$(dirname "$0")"
exec sh "$d/xserver.sh" sh "$d/xephyr.sh" sh "$d/openbox.sh" "$@"
