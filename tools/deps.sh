#!/bin/sh
# Installs the Debian packages that building, running and testing need, when
# they are missing. Runs apt-get through sudo unless already root.
#
#   tools/deps.sh          everything (build, run and test)
#   tools/deps.sh run      only what building and running the program need
#
# One package per line; the README lists them with the reason for each.
set -e

# Building and running the program. fluid: FLTK's CMake files check that every
# program they name is installed (libfltk1.3-dev only recommends it).
# xfonts-base: XFOIL's window uses the X core fonts; an X server without them
# (Xvfb on a bare system) refuses it and XFOIL stops. The plots: PLplot, its
# cairo driver and a font for their texts; pkg-config finds PLplot for CMake
# (libplplot-dev only recommends it). libboost-dev: the analysis' root finder.
# xvfb: polar batches run XFOIL on a private X server of their own, so that
# its windows stay off the desktop and polars can be made without one.
RUN_PACKAGES="
cmake
g++
make
libfltk1.3-dev
fluid
xfoil
xfonts-base
pkg-config
libplplot-dev
plplot-driver-cairo
fonts-dejavu-core
libboost-dev
xvfb
"

# Testing: xvfb (above) is also the tests' X server; xauth is what xvfb-run needs (to run a
# test or benchmark program by hand without a display); python3 runs the
# validation check; python3-ezdxf reads the program's DXF files back in a test.
# clang: the model and command-line tests are built a second time with it
# (and tools/fuzz.sh builds the fuzz harnesses with it). clang-format: a test
# checks that the sources keep the layout of .clang-format.
# The Python module: pybind11-dev (with python3-dev) builds it, python3-numpy
# is its arrays, python3-pytest runs its tests, python3-scipy the optimiser of
# its worked example. help2man makes twirlo-cli's manual page from --help.
TEST_PACKAGES="
clang
clang-format
xauth
libgtest-dev
libbenchmark-dev
python3
python3-ezdxf
python3-dev
pybind11-dev
python3-numpy
python3-pytest
python3-scipy
help2man
"

case "${1:-all}" in
  run) PACKAGES=$RUN_PACKAGES ;;
  all) PACKAGES="$RUN_PACKAGES $TEST_PACKAGES" ;;
  *) echo "usage: $0 [run|all]" >&2; exit 2 ;;
esac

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
