#!/bin/sh
# Installs what building and testing pustifilm needs on Debian 12.
set -e
packages="build-essential cmake pkg-config qt6-base-dev qt6-tools-dev qt6-l10n-tools libqt6opengl6-dev libmpv-dev clang libclang-rt-14-dev
  libxss-dev libxext-dev libfontconfig-dev xvfb xauth xdotool x11-xserver-utils x11-utils openbox icewm xserver-xephyr libxinerama-dev dbus-daemon ffmpeg fonts-liberation2 fonts-dejavu-core tzdata
  weston qt6-wayland libxcb1-dev libfaketime libglib2.0-bin
  $PUSTIFILM_EXTRA_PACKAGES"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends $missing
