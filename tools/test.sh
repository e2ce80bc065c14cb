#!/bin/sh
# Installs what is missing, builds, and runs every test: once as built for
# release, once under AddressSanitizer and UndefinedBehaviorSanitizer, the
# model and command-line tests once more built by clang (another compiler
# shows other faults, such as an order of static initialisation that g++
# happens to get right), and the tests of what runs on several threads (the
# thread pool, the file store, the file watch, the batches and the window's
# batch thread) once more under ThreadSanitizer. The tests that need an X
# display start their own Xvfb (a ctest fixture). TWIRLO_TEST_SUITES=release
# runs the release suite only (the check on a freshly made system, within
# CI's time). With CI=true a test that would skip for want of a tool or of
# root fails instead.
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

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTWIRLO_WERROR=ON -DTWIRLO_TSAN=ON \
  -DTWIRLO_TESTS=ON -DTWIRLO_BENCH=OFF
cmake --build build-tsan -j"$jobs" --target test_parallel test_filecache test_filewatch \
  test_batch_analysis test_batch_polar test_batch_golden test_batch_tabs
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions="$PWD/tools/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" \
  -R '^(ParallelFor|FileCache|FileWatch|BatchAnalysis[A-Za-z]*|BatchPolar[A-Za-z]*|BatchGolden|BatchTabs|PolarCalculationTab)[.]'
