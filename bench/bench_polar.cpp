// Speed of the polar lookup and of loading a polar file, on a polar of 10
// Reynolds numbers with 41 angles each, as XFOIL runs typically deliver.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "polar.h"

namespace {

constexpr int rnr_count = 10;
constexpr int aoa_count = 41;

double rnr_of(int i) { return 50000.0 + 50000.0 * i; }
double aoa_of(int j) { return -10.0 + 0.5 * j; }

polar make_polar() {
    polar p;
    for (int i = 0; i < rnr_count; ++i)
        for (int j = 0; j < aoa_count; ++j) {
            const double a = aoa_of(j);
            p.add_data(rnr_of(i), a, 0.2 + 0.1 * a + 1e-7 * i, 0.008 + 0.0004 * a * a);
        }
    return p;
}

// Requests between the tabulated points, spread over the whole table.
std::vector<std::pair<double, double>> make_requests() {
    std::vector<std::pair<double, double>> req;
    for (int k = 0; k < 997; ++k) {
        const double fr = std::fmod(k * 0.618034, 1.0);
        const double fa = std::fmod(k * 0.414214, 1.0);
        req.emplace_back(rnr_of(0) + fr * (rnr_of(rnr_count - 1) - rnr_of(0)),
                         aoa_of(0) + fa * (aoa_of(aoa_count - 1) - aoa_of(0)));
    }
    return req;
}

void BM_polar_get_cl_cd(benchmark::State& state) {
    const polar p = make_polar();
    const auto req = make_requests();
    std::size_t k = 0;
    double cl = 0, cd = 0;
    for (auto _ : state) {
        const auto& [re, aoa] = req[k];
        benchmark::DoNotOptimize(p.get_cl_cd(re, aoa, cl, cd));
        benchmark::DoNotOptimize(cl);
        benchmark::DoNotOptimize(cd);
        if (++k == req.size()) k = 0;
    }
}
BENCHMARK(BM_polar_get_cl_cd);

void BM_polar_load(benchmark::State& state) {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("twirlo-bench-" + std::to_string(getpid()) + ".pol"))
                                 .string();
    make_polar().save(file);
    for (auto _ : state) {
        polar p;  // a new polar converts the whole text
        benchmark::DoNotOptimize(p.load(file));
    }
    state.counters["lines/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * rnr_count * aoa_count, benchmark::Counter::kIsRate);
    std::filesystem::remove(file);
}
BENCHMARK(BM_polar_load);

// Loading the file that the polar was last loaded from, unchanged: the file
// is read, its text compared, nothing converted.
void BM_polar_reload_same_text(benchmark::State& state) {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("twirlo-bench-same-" + std::to_string(getpid()) + ".pol"))
                                 .string();
    make_polar().save(file);
    polar p;
    for (auto _ : state) benchmark::DoNotOptimize(p.load(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_polar_reload_same_text);

}  // namespace
