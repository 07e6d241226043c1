#!/bin/sh
# Installs the Debian packages the build needs, only those that are missing.
#   scripts/setup.sh          the native build and its tests
#   scripts/setup.sh --web    also the browser build and its test: emscripten, Chromium, node and
#                             the test's npm packages, and Debian's source lines (SDL2 and Bullet
#                             for the web are built from Debian's source packages)
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
PACKAGES="build-essential cmake pkg-config libsdl2-dev libbullet-dev libglm-dev nlohmann-json3-dev \
libstb-dev libgtest-dev libgmock-dev libbenchmark-dev libgles-dev libegl-dev xvfb xauth fonts-dejavu-core \
libplplot-dev plplot-driver-cairo libvorbis-dev dpkg-dev"
# libplplot-dev, plplot-driver-cairo: the level validator draws its PNG charts with PLplot.
# libvorbis-dev: make_sounds encodes music and long effects as Ogg Vorbis.
# dpkg-dev: cpack reads the .deb's dependencies with dpkg-shlibdeps.
WEB=0
[ "${1:-}" = "--web" ] && WEB=1
if [ "$WEB" = 1 ]; then
  PACKAGES="$PACKAGES emscripten chromium ccache"
  # node and npm may come from elsewhere than Debian; only a missing one is installed.
  command -v node >/dev/null 2>&1 || PACKAGES="$PACKAGES nodejs"
  command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES npm"
fi
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
updated=0
# Source lines for `apt-get source`, made from the machine's own Debian entries with the type
# changed to deb-src, so they name the mirror this machine already uses. Only apt's own files
# count (*.list, *.sources); nothing is written once any deb-src entry is there.
APT="/etc/apt"
has_src() {
  cat "$APT/sources.list" "$APT"/sources.list.d/*.list "$APT"/sources.list.d/*.sources 2>/dev/null |
    grep -qE '^[[:space:]]*Types:.*deb-src|^[[:space:]]*deb-src[[:space:]]'
}
if [ "$WEB" = 1 ] && ! has_src; then
  if [ -f "$APT/sources.list.d/debian.sources" ]; then
    echo "setup: adding source lines from $APT/sources.list.d/debian.sources"
    sed 's/^\([[:space:]]*Types:\).*/\1 deb-src/' "$APT/sources.list.d/debian.sources" |
      $SUDO tee "$APT/sources.list.d/gatecrash-src.sources" >/dev/null
  elif grep -qE '^[[:space:]]*deb[[:space:]]' "$APT/sources.list" 2>/dev/null; then
    echo "setup: adding source lines from $APT/sources.list"
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$APT/sources.list" |
      $SUDO tee "$APT/sources.list.d/gatecrash-src.list" >/dev/null
  else
    echo "setup: no Debian entry in $APT to make source lines from; add a deb-src entry for" >&2
    echo "       'apt-get source libsdl2 bullet' (the web build needs it) and run this again" >&2
    exit 1
  fi
  $SUDO apt-get update -qq
  updated=1
fi
if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  [ "$updated" = 1 ] || $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
if [ "$WEB" = 1 ]; then
  # The browser test's npm packages, again only when the lock file changed since the last install.
  WEBTEST="$ROOT/tests/web"
  if ! cmp -s "$WEBTEST/package-lock.json" "$WEBTEST/node_modules/.gatecrash-lock" 2>/dev/null; then
    echo "setup: installing the browser test's npm packages"
    (cd "$WEBTEST" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
    cp "$WEBTEST/package-lock.json" "$WEBTEST/node_modules/.gatecrash-lock"
  fi
fi
