#!/bin/sh
# Installs what is missing, builds, and runs every test: once as built for
# release, once under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# model and command-line tests once more built by clang (another compiler
# shows other faults, such as an order of static initialisation that g++
# happens to get right). The tests that need an X display start their own Xvfb
# (a ctest fixture). TWIRLO_TEST_SUITES=release runs the release suite only
# (the check on a freshly made system, within CI's time).
set -e
cd "$(dirname "$0")/.."
tools/deps.sh
jobs="$(nproc)"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTWIRLO_WERROR=ON -DTWIRLO_TESTS=ON -DTWIRLO_BENCH=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
[ "${TWIRLO_TEST_SUITES:-all}" = release ] && exit 0

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTWIRLO_WERROR=ON -DTWIRLO_SANITIZE=ON \
  -DTWIRLO_TESTS=ON -DTWIRLO_BENCH=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/tools/lsan.supp":print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DTWIRLO_WERROR=ON \
  -DTWIRLO_TESTS=ON -DTWIRLO_BENCH=OFF -DTWIRLO_TEST_SETS="model;cli"
cmake --build build-clang -j"$jobs"
ctest --test-dir build-clang --output-on-failure -j"$jobs" -L 'model|cli'
