# Shared by the window-manager wrappers (sourced, not run): starts one on
# the current display, waits until it has taken the screen, and runs the
# command under it. Each manager gets an empty settings folder, $wm_dir, so
# it reads only its packaged settings, never a user's own.
wm_dir="$(mktemp -d)"
# Each wait ends on what it waits for; the limit is only a guard against a
# hang, far above what a busy machine needs.
wm_deadline=$(($(date +%s) + 120))

wm_fail() {
  echo "$wm_name: $1" >&2
  cat "$wm_dir/$wm_name.log" >&2
  kill $wm 2>/dev/null
  wait $wm 2>/dev/null
  rm -rf "$wm_dir"
  exit 1
}

# wm_wait WHAT CHECK [REQUEST...]: until CHECK succeeds, while the manager
# runs, making REQUEST (if any) before each look.
wm_wait() {
  what="$1"
  check="$2"
  shift 2
  while [ $# -gt 0 ] && "$@"; ! $check; do
    if [ "$(date +%s)" -ge $wm_deadline ] || ! kill -0 $wm 2>/dev/null; then
      wm_fail "$what"
    fi
    sleep 0.05
  done
}

has_wm_check() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
on_desktop() { xprop -root _NET_CURRENT_DESKTOP 2>/dev/null | grep -q "= $1\$"; }
# (Refused while the manager has not yet said that it switches desktops.)
ask_desktop() { xdotool set_desktop "$1" 2>/dev/null; }

# start_wm NAME COMMAND...
start_wm() {
  wm_name="$1"
  shift
  "$@" >"$wm_dir/$wm_name.log" 2>&1 &
  wm=$!
  wm_wait "did not start" has_wm_check
}

# The first synthetic key switches the X server's keyboard, and the manager
# grabs its own keys anew; a desktop switch there and back, which it handles
# after that, shows it is done. A switch asked for while it is still starting
# may be lost: asked again until seen (the same switch each time, in order).
settle_keyboard() {
  xdotool key shift
  for desktop in 1 0; do
    wm_wait "did not switch to desktop $desktop" "on_desktop $desktop" ask_desktop $desktop
  done
}

# run_under_wm COMMAND...: ends the manager afterwards, with the command's
# own status.
run_under_wm() {
  "$@"
  status=$?
  kill $wm 2>/dev/null
  wait $wm 2>/dev/null
  rm -rf "$wm_dir"
  exit $status
}
