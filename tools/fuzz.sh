#!/bin/sh
# Builds the libFuzzer harnesses with clang and runs each for SECONDS seconds
# (default 60), one after another, seeded with the sample files of data/: the
# file readers, the round trip of every format (round_trip: load, save, load,
# save must give the same file) and the solver with every combination of the
# analysis options (analysis).
# Corpora grow in build-fuzz/corpus/<harness>; findings land in
# build-fuzz/findings/. Usage: tools/fuzz.sh [SECONDS] [HARNESS...]
set -e
cd "$(dirname "$0")/.."
seconds="${1:-60}"
[ $# -gt 0 ] && shift
harnesses="${*:-environment polar selig airfoil propeller batch_analysis batch_polar motor import round_trip analysis}"
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTWIRLO_FUZZ=ON \
  -DTWIRLO_TESTS=OFF -DTWIRLO_BENCH=OFF >/dev/null
for h in $harnesses; do cmake --build build-fuzz -j2 --target "fuzz_$h"; done
mkdir -p build-fuzz/findings
# Seeds of the two harnesses whose input is not a sample file as it is: the
# round trip's first byte picks the format; the analysis' first line is a
# station and an operating point, the rest a polar.
mkdir -p build-fuzz/seeds/round_trip build-fuzz/seeds/analysis
n=0
for f in data/environments/* data/polars/* data/airfoils/coordinates/* data/airfoils/*.af \
         data/propellers/* data/batch_analysis/* data/batch_polar/* tests/fixtures/batch/sample_results.csv; do
  [ -f "$f" ] || continue
  case $f in
    data/environments/*) k=0 ;; data/polars/*) k=1 ;; data/airfoils/coordinates/*) k=2 ;;
    data/airfoils/*) k=3 ;; data/propellers/*) k=4 ;; data/batch_analysis/*) k=5 ;;
    data/batch_polar/*) k=6 ;; *) k=7 ;;
  esac
  n=$((n + 1))
  { printf "\\$(printf '%03o' "$k")"; cat "$f"; } > "build-fuzz/seeds/round_trip/$n"
done
for f in data/polars/*; do
  { echo "0.1 0.02 20 2 0.127 0.02 10 5000 1.225 1.7894e-05"; cat "$f"; } \
    > "build-fuzz/seeds/analysis/$(basename "$f")"
done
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
    round_trip) seeds=build-fuzz/seeds/round_trip ;;
    analysis) seeds=build-fuzz/seeds/analysis ;;
  esac
  mkdir -p "build-fuzz/corpus/$h"
  echo "== fuzz_$h for ${seconds}s"
  # Run from data/ so that the names inside the seeds reach real files.
  (cd data && nice "../build-fuzz/tests/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout=10 \
     -rss_limit_mb=4096 -artifact_prefix="../build-fuzz/findings/$h-" -print_final_stats=1 \
     "../build-fuzz/corpus/$h" "../$seeds") || status=1
done
exit $status
