#!/bin/sh
# Builds the Debian package, validates its desktop entry, AppStream data and
# the package itself, installs it into a fresh folder and starts it there.
set -e
cd "$(dirname "$0")/.."
PUSTIFILM_EXTRA_PACKAGES="desktop-file-utils appstream lintian" sh scripts/setup.sh
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-pkg -j"$(nproc)"
(cd build-pkg && rm -f ./*.deb && cpack)
deb="$(ls build-pkg/pustifilm_*.deb)"

root="$(mktemp -d)"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/org.pustifilm.Pustifilm.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.pustifilm.Pustifilm.metainfo.xml"
lintian --fail-on error "$deb"
echo "installed files:"
(cd "$root" && find . -type f | sort)
echo "depends: $(dpkg-deb -f "$deb" Depends)"

# The installed program starts, shows its window and ends cleanly on SIGTERM.
sh tests/xserver.sh sh -c '
  "$1/usr/bin/pustifilm" & pid=$!
  for i in $(seq 100); do xdotool search --onlyvisible --name "^Form1$" >/dev/null 2>&1 && break; sleep 0.1; done
  xdotool search --onlyvisible --name "^Form1$" >/dev/null || { echo "no main window"; kill $pid; exit 1; }
  kill -TERM $pid; wait $pid' sh "$root"
echo "package ok: $deb"
rm -rf "$root"
