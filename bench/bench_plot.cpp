// Plot speed on a large results file: 500 rpm x 1000 velocities (500,000
// rows, 38 MB), points beyond J = 1.1 with failed stations. Measured: reading
// the file, building the figure, drawing it into the window's pixel buffer
// and into a PNG file, and the whole "twirlo-cli plot" path (read and PNG).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/results.h"
#include "plot/plot.h"

namespace fs = std::filesystem;

namespace {

const fs::path& large_file() {
    static const fs::path file = [] {
        const fs::path dir = fs::temp_directory_path() / "twirlo-bench-plot";
        fs::create_directories(dir);
        results list;
        list.clear();
        const double d = 0.25, rho = 1.225;
        for (int i = 0; i < 500; ++i) {
            const double rpm = 1000 + 20.0 * i, n = rpm / 60;
            for (int k = 0; k < 1000; ++k) {
                const double v = 0.03 * k, j = v / (n * d);
                const double ct = 0.12 - 0.1 * j, cp = 0.05 - 0.02 * j;
                const double thrust = ct * rho * n * n * std::pow(d, 4);
                const double power = cp * rho * n * n * n * std::pow(d, 5);
                list.add_data(rpm, v, thrust, power / (2 * M_PI * n), power, j, thrust * v / power,
                              ct, cp, j > 1.1 ? 3 : 0);
            }
        }
        list.save_csv((dir / "large.csv").string());
        return dir / "large.csv";
    }();
    return file;
}

std::vector<tot_res> large_rows() {
    results list;
    list.load_csv(large_file().string());
    return list.records();
}

void BM_read_large_file(benchmark::State& state) {
    large_file();
    for (auto _ : state) {
        results list;
        benchmark::DoNotOptimize(list.load_csv(large_file().string()));
    }
}
BENCHMARK(BM_read_large_file)->Unit(benchmark::kMillisecond);

void BM_figure_of_large_file(benchmark::State& state) {
    const std::vector<tot_res> rows = large_rows();
    for (auto _ : state)
        benchmark::DoNotOptimize(results_figure(rows, plot_quantity::overview, plot_options()));
}
BENCHMARK(BM_figure_of_large_file)->Unit(benchmark::kMillisecond);

// The plot window's panel: 900 x 595 pixels.
void BM_render_large_file(benchmark::State& state) {
    const plot_figure f = results_figure(large_rows(), plot_quantity::overview, plot_options());
    std::vector<unsigned char> rgba;
    for (auto _ : state) benchmark::DoNotOptimize(render_plot(f, 900, 595, 0xffffff, rgba));
}
BENCHMARK(BM_render_large_file)->Unit(benchmark::kMillisecond);

void BM_plot_large_file_to_png(benchmark::State& state) {
    large_file();
    const std::string out = (large_file().parent_path() / "large.png").string();
    std::string error;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            plot_results_files({large_file().string()}, out, plot_options(), error));
}
BENCHMARK(BM_plot_large_file_to_png)->Unit(benchmark::kMillisecond);

}  // namespace
