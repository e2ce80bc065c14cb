#!/bin/sh
# Builds the libFuzzer harnesses of the file readers with clang and runs each
# for SECONDS seconds (default 60), seeded with the sample files of data/.
# Corpora grow in build-fuzz/corpus/<harness>; findings land in
# build-fuzz/findings/. Usage: tools/fuzz.sh [SECONDS] [HARNESS...]
set -e
cd "$(dirname "$0")/.."
seconds="${1:-60}"
[ $# -gt 0 ] && shift
harnesses="${*:-environment polar selig airfoil propeller batch_analysis batch_polar motor import}"
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTWIRLO_FUZZ=ON \
  -DTWIRLO_TESTS=OFF -DTWIRLO_BENCH=OFF >/dev/null
for h in $harnesses; do cmake --build build-fuzz -j2 --target "fuzz_$h"; done
mkdir -p build-fuzz/findings
status=0
for h in $harnesses; do
  case $h in
    environment) seeds=data/environments ;;
    polar) seeds=data/polars ;;
    selig) seeds=data/airfoils/coordinates ;;
    airfoil) seeds=data/airfoils ;;
    propeller) seeds=data/propellers ;;
    batch_analysis) seeds=data/batch_analysis ;;
    batch_polar) seeds=data/batch_polar ;;
    motor) seeds=data/motors ;;
    import) seeds=data/propellers ;;
  esac
  mkdir -p "build-fuzz/corpus/$h"
  echo "== fuzz_$h for ${seconds}s"
  # Run from data/ so that the names inside the seeds reach real files.
  (cd data && "../build-fuzz/tests/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout=10 \
     -rss_limit_mb=4096 -artifact_prefix="../build-fuzz/findings/$h-" -print_final_stats=1 \
     "../build-fuzz/corpus/$h" "../$seeds") || status=1
done
exit $status
