// Speed of the polar lookup, of loading a polar file and of its number
// reader, on a polar of 10 Reynolds numbers with 41 angles each, as XFOIL
// runs typically deliver.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/filecache.h"
#include "core/polar.h"
#include "core/textio.h"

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

// The example polar saved in the temporary directory under the name given.
std::string saved_polar(const std::string& name) {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("twirlo-bench-" + name + "-" + std::to_string(getpid()) + ".pol"))
                                 .string();
    make_polar().save(file);
    return file;
}

// Files read and converted: the benchmark cycles through more polar files
// than the cache keeps, so that every load reads and converts its file.
void BM_polar_load(benchmark::State& state) {
    const std::size_t files = file_store::max_files + 36;
    file_store store;
    std::vector<std::string> names;
    for (std::size_t k = 0; k < files; ++k) names.push_back(saved_polar(std::to_string(k)));
    std::size_t k = 0;
    for (auto _ : state) {
        polar loaded;
        benchmark::DoNotOptimize(loaded.load(names[k], store));
        if (++k == files) k = 0;
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * rnr_count * aoa_count,
                           benchmark::Counter::kIsRate);
    for (const std::string& name : names) std::filesystem::remove(name);
}
BENCHMARK(BM_polar_load);

// Loading a file that is unchanged since it was last read: one stat, and the
// tables read then are taken.
void BM_polar_reload_unchanged(benchmark::State& state) {
    const std::string file = saved_polar("same");
    while (!file_settled(file)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    file_store files;
    polar p;
    for (auto _ : state) benchmark::DoNotOptimize(p.load(file, files));
    std::filesystem::remove(file);
}
BENCHMARK(BM_polar_reload_unchanged);

// The number reader alone over the text of a polar file.
void BM_scan_polar_numbers(benchmark::State& state) {
    const std::string file = saved_polar("text");
    std::string text;
    load_text(file, text);
    std::filesystem::remove(file);
    for (auto _ : state) {
        const char* p = text.data();
        const char* const end = p + text.size();
        double v = 0, sum = 0;
        while (scan_double(p, end, v)) sum += v;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["numbers/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * rnr_count * aoa_count * 4,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_scan_polar_numbers);

}  // namespace
