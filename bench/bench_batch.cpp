// Batch analysis speed on the APC 10x7 Slow Flyer: the 20-station propeller of
// tests/validation/apc10x7sf over the NACA 4412 sample polar, 4000 to 7000 rpm
// x 2 to 12 m/s in 101 x 101 points, run in data/ as the program runs there.
// And the memory a large case takes: 200 stations over a 2.3 MB polar. Peak
// memory is a process-wide figure; run that benchmark alone:
//   bench_batch --benchmark_filter=BM_large_propeller_memory
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

const std::string source = TWIRLO_SOURCE_DIR;
const std::string apc_prop = source + "/tests/validation/apc10x7sf/apc10x7sf.prop";
const std::string sample_env = source + "/data/environments/sample.env";
const int grid_steps = 101;

// A scratch directory for batch and results files; the working directory is
// data/ of the source tree, where the propeller's airfoil paths lead.
const fs::path& scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "twirlo-bench-batch";
        fs::create_directories(d);
        fs::current_path(source + "/data");
        return d;
    }();
    return dir;
}

void write(const fs::path& name, const std::string& text) {
    std::ofstream out(name, std::ios::trunc);
    out << text;
}

// The grid job of the APC case (steps x steps points), written to a batch
// file and loaded from it.
batch_analysis apc_batch(int steps = grid_steps) {
    const fs::path ba = scratch() / "apc.ba";
    write(ba, "1\n\n" + apc_prop + "\n" + sample_env + "\n" + (scratch() / "apc.csv").string() +
                  "\n4000\n" + std::to_string(steps) + "\n7000\n2\n" + std::to_string(steps) +
                  "\n12\n");
    batch_analysis b;
    b.load(ba.string());
    return b;
}

// The argument is the number of workers.
void BM_apc_batch(benchmark::State& state) {
    batch_analysis b = apc_batch();
    b.workers(static_cast<int>(state.range(0)));
    file_store files;  // kept across runs, as the window keeps it
    for (auto _ : state) b.exec(files);
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * grid_steps * grid_steps,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_apc_batch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The APC grid on one worker with the analysis options: 0 none (the written
// iteration), 1 the robust solver, 2 robust with tip loss and the extended
// polar, 3 the written iteration with tip loss, the extended polar and
// Snel's stall delay, 4 the same robust. Reports CPU time per point.
void BM_apc_batch_options(benchmark::State& state) {
    batch_analysis b = apc_batch();
    b.workers(1);
    analysis_options o;
    const auto k = state.range(0);
    if (k == 1 || k == 2 || k == 4) o.solver = solver_kind::robust;
    if (k >= 2) o.tip_loss = o.extend_polar = true;
    if (k >= 3) o.stall_delay = stall_delay_model::snel;
    b.options(o);
    for (auto _ : state) b.exec();
    state.counters["us/point"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * grid_steps * grid_steps * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_apc_batch_options)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Peak memory of a whole batch of the APC case on a grid of n x n points,
// run in a child process of its own so that each grid size is measured
// alone (peak_rss_MB: the child's peak resident set).
void BM_apc_grid_memory(benchmark::State& state) {
    const int steps = static_cast<int>(state.range(0));
    double peak_mb = 0;
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            batch_analysis b = apc_batch(steps);
            b.workers(1);
            b.exec();
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        if (child > 0 && wait4(child, &status, 0, &usage) == child)
            peak_mb = static_cast<double>(usage.ru_maxrss) / 1024;
    }
    state.counters["peak_rss_MB"] = peak_mb;
    state.counters["points"] = static_cast<double>(steps) * steps;
}
BENCHMARK(BM_apc_grid_memory)
    ->Arg(101)
    ->Arg(401)
    ->Arg(1001)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The operating points of the APC grid.
std::vector<environment> apc_points() {
    environment env;
    env.load(sample_env);
    std::vector<environment> points;
    for (int i = 0; i < grid_steps; ++i)
        for (int j = 0; j < grid_steps; ++j) {
            env.rpm(grid_value(4000, 7000, grid_steps, i));
            env.velocity(grid_value(2, 12, grid_steps, j));
            points.push_back(env);
        }
    return points;
}

void report_stations(benchmark::State& state, double solved, double failed) {
    state.counters["per_station"] =
        benchmark::Counter(solved, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["failed_share"] = failed / solved;
}

// One station solved with its polar in memory, over every station and grid
// point of the APC case.
void BM_apc_solve_station(benchmark::State& state) {
    scratch();
    propeller prop;
    prop.load(apc_prop);
    const std::vector<bench_station> stations = bench_stations(prop);
    const std::vector<environment> points = apc_points();
    double solved = 0, failed = 0;
    for (auto _ : state) {
        for (const environment& e : points)
            for (const bench_station& s : stations) {
                const sta_res r = analysis::solve_station(*s.pol, s.r, s.chord, s.angle, 2, e);
                failed += r.error() != 0;
                ++solved;
            }
    }
    report_stations(state, solved, failed);
}
BENCHMARK(BM_apc_solve_station)->Unit(benchmark::kMillisecond);

// The same stations solved together, point by point, as an analysis of the
// propeller solves them.
void BM_apc_solve_stations(benchmark::State& state) {
    scratch();
    propeller prop;
    prop.load(apc_prop);
    std::vector<station_task> tasks;
    for (const bench_station& s : bench_stations(prop)) {
        station_task t;
        t.pol = s.pol;
        t.station.radius = s.r;
        t.station.chord = s.chord;
        t.station.angle = s.angle;
        t.station.blades = 2;
        tasks.push_back(t);
    }
    const std::vector<environment> points = apc_points();
    const analysis_options options;
    double solved = 0, failed = 0;
    for (auto _ : state) {
        for (const environment& e : points)
            for (const sta_res& r : analysis::solve_stations(tasks, e, options)) {
                failed += r.error() != 0;
                ++solved;
            }
    }
    report_stations(state, solved, failed);
}
BENCHMARK(BM_apc_solve_stations)->Unit(benchmark::kMillisecond);

// 60 Reynolds numbers x 1151 angles, about 2.3 MB of text.
std::string large_polar_text() {
    std::string text;
    for (int i = 0; i < 60; ++i) {
        const double re = 10000 + 10000.0 * i + 1234.5678;
        for (int k = 0; k <= 1150; ++k) {
            const double a = -46 + 0.08 * k + 0.012345;
            const double cl = 0.3 + 0.1 * a - 0.0012345 * a * a / (1 + i);
            const double cd = 0.0123456 + 0.000234567 * a * a + 1.23456 / re;
            text += fmt_g(re) + " " + fmt_g(a) + " " + fmt_g(cl) + " " + fmt_g(cd) + "\n";
        }
    }
    return text;
}

// A batch of 3 x 3 points on a 200-station propeller whose stations all name
// one airfoil over the large polar. Reports the peak resident set of the
// process so far.
void BM_large_propeller_memory(benchmark::State& state) {
    const fs::path dir = scratch() / "large";
    fs::create_directories(dir);
    const std::string polar_text = large_polar_text();
    write(dir / "large.pol", polar_text);
    write(dir / "large.dat", "large\n1 0\n0.5 0.06\n0 0\n0.5 -0.02\n1 0\n");
    write(dir / "large.af",
          "large\n" + (dir / "large.dat").string() + "\n" + (dir / "large.pol").string() + "\n");
    const int stations = 200;
    std::string prop = "large\n2\n0.5\n" + std::to_string(stations) + "\n";
    for (int k = 0; k < stations; ++k) {
        const double r = 0.03 + 0.22 * k / (stations - 1);
        prop += "\n" + fmt_g(r) + "\n0.03\n" +
                fmt_g(std::atan(0.3 / (4 * std::acos(0.0) * r)) * 90 / std::acos(0.0)) +
                "\n0\n0\n" + (dir / "large.af").string() + "\n";
    }
    write(dir / "large.prop", prop);
    write(dir / "large.ba", "1\n\n" + (dir / "large.prop").string() + "\n" + sample_env + "\n" +
                                (dir / "large.csv").string() + "\n3000\n3\n6000\n5\n3\n15\n");
    batch_analysis b;
    b.load((dir / "large.ba").string());
    file_store files;
    for (auto _ : state) b.exec(files);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    state.counters["polar_MB"] = static_cast<double>(polar_text.size()) / 1e6;
}
BENCHMARK(BM_large_propeller_memory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
