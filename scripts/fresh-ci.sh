#!/bin/sh
# CI on a machine that has nothing on it: bootstraps a minimal Debian 12
# into a folder, puts a clone of main (and ../shared beside it) there, and
# runs .ci/run inside as root with an empty environment, as CI does. A green
# run proves that the project's own scripts install everything the build,
# the tests and the package check need. Run it as root:
#
#     sh scripts/fresh-ci.sh [FOLDER]
#
# FOLDER (new, or an earlier run's to reuse its bootstrap) defaults to one
# under /var/tmp; it is kept afterwards for a look inside.
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-ci.sh: needs root (debootstrap, chroot, mounts)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! command -v debootstrap >/dev/null; then
  apt-get update -q
  apt-get install -y -q --no-install-recommends debootstrap
fi

root="${1:-/var/tmp/pustifilm-fresh-$(date +%Y%m%d-%H%M%S)}"
root="$(mkdir -p "$root" && cd "$root" && pwd)"

# The same Debian archive the host's apt uses, and its settings for it.
mirror="$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)"
[ -n "$mirror" ] || mirror="$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)"
started="$(date +%s)"
if [ ! -x "$root/usr/bin/apt-get" ]; then
  debootstrap --variant=minbase bookworm "$root" $mirror
fi
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  rm -f "$root/etc/apt/sources.list"
  cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
fi
for conf in /etc/apt/apt.conf.d/*; do
  case "$(basename "$conf")" in docker-*) ;; *) cp "$conf" "$root/etc/apt/apt.conf.d/" ;; esac
done
echo "bootstrapped in $(($(date +%s) - started)) s: $root"

# A clean clone of main, as CI takes it, and shared/ without write bits.
rm -rf "$root/work"
mkdir -p "$root/work"
git clone -q --branch main "$here" "$root/work/main"
if [ -d "$here/../shared" ]; then
  cp -r "$here/../shared" "$root/work/shared"
  chmod -R a-w "$root/work/shared"
fi

started="$(date +%s)"
status=0
unshare -m sh -eu -c '
  root="$1"
  mount --make-rprivate /
  mount -t proc proc "$root/proc"
  mount -t sysfs sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs tmpfs "$root/dev/shm"
  mount -t tmpfs tmpfs "$root/tmp"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  exec chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root CI=true bash -c "cd /work/main && bash .ci/run </dev/null"
' sh "$root" || status=$?
echo "fresh CI run: exit $status after $(($(date +%s) - started)) s"

# Nothing the run started may outlive it: no bus daemon, no X server.
left=""
for process in /proc/[0-9]*; do
  [ "$(readlink "$process/root" 2>/dev/null)" = "$root" ] || continue
  left="$left ${process#/proc/}"
  echo "left running: ${process#/proc/} $(tr '\0' ' ' <"$process/cmdline" 2>/dev/null)" >&2
done
if [ -n "$left" ]; then
  kill $left 2>/dev/null || true
  [ $status -ne 0 ] || status=1
fi
exit $status
