#!/bin/sh
# Installs the Debian packages the build needs, only those that are missing.
set -eu
PACKAGES="build-essential cmake pkg-config libsdl2-dev libbullet-dev libglm-dev nlohmann-json3-dev \
libstb-dev libgtest-dev libgmock-dev libbenchmark-dev libgles-dev libegl-dev xvfb xauth fonts-dejavu-core \
libplplot-dev plplot-driver-cairo"
# libplplot-dev, plplot-driver-cairo: the level validator draws its PNG charts with PLplot.
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
