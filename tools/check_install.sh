#!/bin/sh
# Installs a build into a scratch prefix and starts what was installed from
# there: twirlo-cli --version, the Python module imported from the installed
# site directory (and one analysis in the installed samples), and the window,
# under the tests' X server, first from outside a working directory (it
# finds the working directory made from the installed samples) and then in a
# copy of the samples; each window is left running for a few seconds and
# closed. Also checks the desktop entry, the icon and the manual pages.
#   tools/check_install.sh BUILD_DIR [DISPLAY_FILE]
set -eu
build=$1
display_file=${2:-${TWIRLO_TEST_DISPLAY_FILE:-}}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/twirlo-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/twirlo bin/twirlo-cli share/twirlo/acknowledgements.txt share/twirlo/gpl.txt \
         share/twirlo/propellers/sample_10x6.prop share/applications/twirlo.desktop \
         share/icons/hicolor/scalable/apps/twirlo.svg share/icons/hicolor/48x48/apps/twirlo.png \
         share/man/man1/twirlo.1; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done
[ -d "$prefix/share/twirlo/userdata" ] || fail "share/twirlo/userdata was not installed"
if command -v help2man >/dev/null; then
  [ -s "$prefix/share/man/man1/twirlo-cli.1" ] || fail "twirlo-cli's manual page was not installed"
fi

# The command line.
"$prefix/bin/twirlo-cli" --version | grep -q "^twirlo-cli" || fail "twirlo-cli --version"

# The module, from the installed site directory only.
module=$(find "$prefix/lib" -name 'twirlo*.so' 2>/dev/null | head -n 1)
if [ -n "$module" ]; then
  site=$(dirname "$module")
  [ -e "$site/twirlo.pyi" ] || fail "the module's type stub was not installed"
  # A sanitizer build: the interpreter needs the sanitizers' runtimes first.
  preload=$(ldd "$module" | awk '/lib(asan|ubsan)\.so/ { printf "%s ", $3 }')
  (cd "$prefix/share/twirlo" && LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0 \
     PYTHONPATH="$site" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c "
import sys, twirlo
assert twirlo.__file__.startswith(sys.argv[1]), twirlo.__file__
r = twirlo.analyse(twirlo.Propeller('propellers/sample_10x6.prop'),
                   twirlo.Environment('environments/sample.env'))
assert r.errors == 0 and r.thrust > 0
" "$prefix") || fail "the installed module does not work"
fi

# The window: started, alive after a few seconds, closed.
[ -n "$display_file" ] && [ -s "$display_file" ] || { echo "check_install: no X display, window not started"; exit 0; }
export DISPLAY=":$(cat "$display_file")"
start_window() {  # DIRECTORY
  (cd "$1" && exec "$prefix/bin/twirlo") &
  pid=$!
  sleep 3
  kill -0 "$pid" 2>/dev/null || fail "the window did not stay up (started in $1)"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}
# From the menu: outside a working directory, with the working directory of
# an earlier first start (the copy itself is tested in tests/gui).
export HOME="$prefix/home" XDG_CONFIG_HOME="$prefix/home/.config"
mkdir -p "$HOME"
cp -R "$prefix/share/twirlo" "$HOME/twirlo"
start_window /
# In a prepared working directory.
cp -R "$prefix/share/twirlo" "$prefix/work"
start_window "$prefix/work"
echo "check_install: installed into $prefix and started from there"
