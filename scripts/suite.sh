# Sourced by test.sh and test-under-load.sh: the suite's own marks, and the
# checks that it leaves nothing behind.

# Every test brings a session bus of its own and must take it away again:
# the suite's processes carry this mark, so its daemons can be told apart.
PUSTIFILM_SUITE="$$.$(date +%s)"
export PUSTIFILM_SUITE
# The suite's temporary files go to a folder of its own, which must be
# empty again at the end; /tmp itself is watched for what bypasses it.
suite_tmp="$(mktemp -d /tmp/pustifilm-suite.XXXXXX)"
ls -A /tmp >"$suite_tmp.before"
trap 'rm -rf "$suite_tmp" "$suite_tmp.before"' EXIT
TMPDIR="$suite_tmp"
export TMPDIR

suite_bus_daemons() {
  for process in /proc/[0-9]*; do
    case "$(cat "$process/comm" 2>/dev/null)" in
      dbus-daemon | dbus-launch)
        # A process gone since it was listed has no environment to read.
        { tr '\0' '\n' <"$process/environ"; } 2>/dev/null | grep -qx "PUSTIFILM_SUITE=$PUSTIFILM_SUITE" &&
          echo "${process#/proc/}" ;;
    esac
  done
  return 0
}

# No bus daemon of the suite's outlives it, and no file it made.
suite_left_nothing() {
  status=0
  tries=0
  left="$(suite_bus_daemons)"
  while [ -n "$left" ] && [ $tries -lt 300 ]; do
    sleep 0.1
    tries=$((tries + 1))
    left="$(suite_bus_daemons)"
  done
  if [ -n "$left" ]; then
    echo "bus daemons left running after the suite:" >&2
    for pid in $left; do
      echo "  $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
      kill "$pid" 2>/dev/null
    done
    status=1
  else
    echo "no bus daemon left running"
  fi
  if [ -n "$(ls -A "$suite_tmp")" ]; then
    echo "files left behind by the suite in its temporary folder:" >&2
    ls -lA "$suite_tmp" >&2
    status=1
  fi
  # Names only the suite makes, new in /tmp since it started.
  new="$(ls -A /tmp | grep -vxF -f "$suite_tmp.before" | grep -E '^(tst_|Tst_|qt_temp|pustifilm)' |
    grep -vxF "$(basename "$suite_tmp")" | grep -vxF "$(basename "$suite_tmp").before" || true)"
  if [ -n "$new" ]; then
    echo "files left behind by the suite in /tmp:" >&2
    echo "$new" | sed 's/^/  /' >&2
    status=1
  fi
  [ $status -ne 0 ] || echo "nothing left behind in /tmp"
  rm -rf "$suite_tmp" "$suite_tmp.before"
  return $status
}
