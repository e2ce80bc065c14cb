#!/bin/sh
# Makes the Debian package and installs it as a user would, then starts what
# it installed: twirlo-cli in a copy of the installed samples, the Python
# module from the system's site directory, and the window under a private X
# server. Meant for a freshly made Debian 12 system, as root:
#   ../shared/tools/fresh-machine-test tools/check_deb.sh
set -eu
cd "$(dirname "$0")/.."
fail() { echo "check_deb: $*" >&2; exit 1; }

tools/deps.sh
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTWIRLO_TESTS=OFF -DTWIRLO_BENCH=OFF
cmake --build build-deb -j"$(nproc)"
(cd build-deb && cpack -G DEB)
deb=$(ls build-deb/twirlo_*.deb | head -n 1)
echo "check_deb: $deb depends on: $(dpkg-deb -f "$deb" Depends)"
# Every run package of tools/deps.sh is a dependency of the package.
for p in $(sed -n '/^RUN_PACKAGES="/,/^"/p' tools/deps.sh | grep -v '"'); do
  dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -qw "$p" || fail "the package does not depend on $p"
done
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
for f in /usr/bin/twirlo /usr/bin/twirlo-cli /usr/share/applications/twirlo.desktop \
         /usr/share/twirlo/propellers/sample_10x6.prop; do
  [ -e "$f" ] || fail "$f was not installed"
done
ls /usr/share/man/man1/twirlo.1* /usr/share/man/man1/twirlo-cli.1* >/dev/null ||
  fail "the manual pages were not installed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r /usr/share/twirlo/. "$work/"
cd "$work"
twirlo-cli --version
twirlo-cli analyse propellers/sample_10x6.prop environments/sample.env | head -n 3
/usr/bin/python3 -c "
import twirlo
assert twirlo.__file__.startswith('/usr/lib/python3'), twirlo.__file__
r = twirlo.analyse(twirlo.Propeller('propellers/sample_10x6.prop'),
                   twirlo.Environment('environments/sample.env'))
assert r.errors == 0 and r.thrust > 0
print('module', twirlo.__version__, 'from', twirlo.__file__, 'thrust', r.thrust)
"
# The window, started from the home directory as from the desktop's menu.
export HOME="$work/home"
mkdir -p "$HOME"
cd "$HOME"
xvfb-run -a sh -c 'twirlo & pid=$!; sleep 5; kill -0 $pid && kill $pid' ||
  fail "the installed window did not stay up"
echo "check_deb: the package installs and its programs start"
