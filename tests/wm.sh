# Shared by the window-manager wrappers (sourced, not run): starts one on
# the current display, waits until it has taken the screen, and runs the
# command under it. Each manager gets an empty settings folder, $wm_dir, so
# it reads only its packaged settings, never a user's own.
wm_dir="$(mktemp -d)"

# start_wm NAME COMMAND...
start_wm() {
  wm_name="$1"
  shift
  "$@" >"$wm_dir/$wm_name.log" 2>&1 &
  wm=$!
  tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    if [ $tries -ge 200 ] || ! kill -0 $wm 2>/dev/null; then
      echo "$wm_name did not start" >&2
      cat "$wm_dir/$wm_name.log" >&2
      kill $wm 2>/dev/null
      rm -rf "$wm_dir"
      exit 1
    fi
    sleep 0.05
    tries=$((tries + 1))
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
