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
libplplot-dev plplot-driver-cairo"
# libplplot-dev, plplot-driver-cairo: the level validator draws its PNG charts with PLplot.
WEB=0
[ "${1:-}" = "--web" ] && WEB=1
if [ "$WEB" = 1 ]; then
  PACKAGES="$PACKAGES emscripten chromium dpkg-dev ccache"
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
if [ "$WEB" = 1 ] && ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "setup: adding Debian's source lines (for apt-get source libsdl2 bullet)"
  . /etc/os-release
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$VERSION_CODENAME" "$VERSION_CODENAME" | $SUDO tee /etc/apt/sources.list.d/gatecrash-src.sources >/dev/null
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
