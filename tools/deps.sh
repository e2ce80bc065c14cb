#!/bin/sh
# Installs the Debian packages that building, running and testing need,
# when they are missing. Runs apt-get through sudo unless already root.
set -e
PACKAGES="cmake g++ make libfltk1.3-dev xfoil xvfb xauth libgtest-dev libbenchmark-dev python3-ezdxf x11-apps imagemagick libplplot-dev plplot-driver-cairo fonts-dejavu-core libboost-dev"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
echo "installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
