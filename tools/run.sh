#!/bin/sh
# Installs what is missing, builds, and starts the program in data/.
set -e
cd "$(dirname "$0")/.."
tools/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTWIRLO_TESTS=OFF -DTWIRLO_BENCH=OFF
cmake --build build -j"$(nproc)" --target twirlo
cd data
exec ../build/src/gui/twirlo "$@"
