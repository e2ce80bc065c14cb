#!/bin/sh
# The tests' private X server (a ctest fixture).
#
#   xvfb_fixture.sh start DIR   starts Xvfb on a display number it picks itself
#                               (no race with other servers on the machine),
#                               waits until it accepts connections and leaves
#                               the number in DIR/display, its pid in DIR/pid
#   xvfb_fixture.sh stop DIR    stops it
#
# -noreset: the server must not reset when its last client leaves, or a test
# program that connects during the reset fails with "Can't open display".
# If ctest ends without running the stop step (killed, interrupted), a watcher
# stops the server once ctest is gone.
set -u
[ $# -eq 2 ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
dir=$2

# True while process $1 runs (exists and is not a zombie).
running() {
  [ -r "/proc/$1/stat" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat" 2>/dev/null
}

# Stops the server whose pid is in DIR/pid, if that process is an Xvfb.
stop() {
  pid=$(cat "$dir/pid" 2>/dev/null) || pid=""
  rm -f "$dir/pid" "$dir/display"
  [ -n "$pid" ] || return 0
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ] && kill "$pid" 2>/dev/null
  return 0
}

case $1 in
start)
  mkdir -p "$dir" || exit 1
  stop
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 \
    3>"$dir/display" </dev/null >"$dir/log" 2>&1 &
  xvfb=$!
  echo "$xvfb" >"$dir/pid"
  i=0
  until [ -s "$dir/display" ]; do
    i=$((i + 1))
    if ! running "$xvfb" || [ $i -gt 600 ]; then
      echo "Xvfb did not start:" >&2
      cat "$dir/log" >&2
      stop
      exit 1
    fi
    sleep 0.1
  done
  echo "X server for the tests on display :$(cat "$dir/display")"
  # The watcher: ctest started this script, so it is our parent.
  ctest_pid=$PPID
  (
    while running "$ctest_pid" && [ "$(cat "$dir/pid" 2>/dev/null)" = "$xvfb" ]; do
      sleep 2
    done
    [ "$(cat "$dir/pid" 2>/dev/null)" = "$xvfb" ] && stop
  ) </dev/null >/dev/null 2>&1 &
  ;;
stop)
  stop
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
