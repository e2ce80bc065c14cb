// Speed of the blade element solver and of a batch analysis on a 20-station
// 0.254 m propeller whose polar (10 Reynolds numbers x 41 angles) is on disk.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batch/batchmodes.h"
#include "bench_stations.h"
#include "core/analysis.h"
#include "core/filecache.h"
#include "core/textio.h"

namespace fs = std::filesystem;

namespace {

const int station_count = 20;

void write(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::trunc);
    out << text;
}

// A thin-airfoil-like table: cl = 0.1 alpha + 0.4 clipped to +-1.2,
// cd = 0.01 + 0.0002 alpha^2, alpha from -20 to 20 deg, Re 1000 to 200000.
std::string polar_text() {
    std::string text;
    for (int i = 0; i < 10; ++i) {
        const double re = 1000 + i * (200000.0 - 1000) / 9;
        for (int a = -20; a <= 20; ++a) {
            const double cl = std::fmax(-1.2, std::fmin(1.2, 0.1 * a + 0.4));
            const double cd = 0.01 + 0.0002 * a * a;
            text += fmt_g(re) + " " + fmt_g(a) + " " + fmt_g(cl) + " " + fmt_g(cd) + "\n";
        }
    }
    return text;
}

// 10 x 6 inch: diameter 0.254 m, pitch 0.1524 m; stations from 0.02 to
// 0.125 m, chord tapering from 0.025 to 0.012 m.
std::string propeller_text() {
    const double pi = 2 * std::acos(0.0);
    std::string text = "bench 10x6\n2\n0.254\n" + std::to_string(station_count) + "\n";
    for (int i = 0; i < station_count; ++i) {
        const double r = 0.02 + i * (0.125 - 0.02) / (station_count - 1);
        const double chord = 0.025 - i * (0.025 - 0.012) / (station_count - 1);
        const double angle = std::atan(0.1524 / (2 * pi * r)) * 180 / pi;
        text += "\n" + fmt_g(r) + "\n" + fmt_g(chord) + "\n" + fmt_g(angle) + "\n0\n0\nfoil.af\n";
    }
    return text;
}

// Writes the files once into a directory of their own and works there.
void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    const fs::path dir = fs::temp_directory_path() / "twirlo-bench-analysis";
    fs::create_directories(dir);
    fs::current_path(dir);
    write("foil.pol", polar_text());
    write("foil.dat", "foil\n1 0\n0.5 0.05\n0 0\n0.5 -0.02\n1 0\n");
    write("foil.af", "foil\nfoil.dat\nfoil.pol\n");
    write("bench.prop", propeller_text());
    write("bench.env", "1.225\n1.7894e-05\n3000\n10\n");
}

// One solver run: every station's polar file is loaded again (unchanged, so
// its tables are taken from the cache after one look at the file).
void BM_bet(benchmark::State& state) {
    setup();
    file_store files;
    propeller prop;
    prop.load("bench.prop", files);
    environment env(10, 3000, 1.225, 1.7894e-05);
    station_results sta;
    analysis solver;
    for (auto _ : state) {
        solver.bet(prop, env, sta, files);
        benchmark::DoNotOptimize(sta);
    }
    state.counters["stations"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * station_count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_bet)->Unit(benchmark::kMicrosecond);

// The iteration alone, polars already in memory; per station over the grid
// of the default batch job (500 to 3500 rpm, 0.1 to 10.1 m/s).
void BM_iteration(benchmark::State& state) {
    setup();
    propeller prop;
    prop.load("bench.prop");
    const std::vector<bench_station> stations = bench_stations(prop);
    std::vector<environment> points;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 11; ++j)
            points.emplace_back(grid_value(0.1, 10.1, 11, j), grid_value(500, 3500, 7, i), 1.225,
                                1.7894e-05);
    long solved = 0, errors = 0;
    for (auto _ : state) {
        for (const environment& env : points) {
            for (const bench_station& s : stations) {
                const sta_res r = analysis::solve_station(*s.pol, s.r, s.chord, s.angle, 2, env);
                errors += r.error() != 0;
                ++solved;
            }
        }
    }
    state.counters["per_station"] = benchmark::Counter(
        static_cast<double>(solved), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["failed_share"] = static_cast<double>(errors) / static_cast<double>(solved);
}
BENCHMARK(BM_iteration)->Unit(benchmark::kMillisecond);

// What loading unchanged files costs: one polar file into a new polar, one
// propeller file (which loads every station's airfoil, coordinates and
// polar files); all come from the cache after one look at each file.
void BM_polar_load(benchmark::State& state) {
    setup();
    file_store files;
    for (auto _ : state) {
        polar pol;
        benchmark::DoNotOptimize(pol.load("foil.pol", files));
    }
}
BENCHMARK(BM_polar_load)->Unit(benchmark::kMicrosecond);

void BM_propeller_load(benchmark::State& state) {
    setup();
    file_store files;
    propeller prop;
    for (auto _ : state) benchmark::DoNotOptimize(prop.load("bench.prop", files));
}
BENCHMARK(BM_propeller_load)->Unit(benchmark::kMicrosecond);

// The default 77-point job on the propeller, files looked at for every point.
void BM_batch_exec(benchmark::State& state) {
    setup();
    batch_analysis batch;
    batch.prop_file("bench.prop");
    batch.env_file("bench.env");
    batch.save_to("bench.csv");
    file_store files;
    for (auto _ : state) batch.exec(files);
    state.counters["points"] = benchmark::Counter(static_cast<double>(state.iterations()) * 77,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_batch_exec)->Unit(benchmark::kMillisecond);

}  // namespace
