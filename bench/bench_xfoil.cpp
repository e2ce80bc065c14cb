// Polar generation with the real XFOIL: the sample batch polar
// (data/batch_polar/samples.bp, three airfoils of 13 Reynolds numbers each,
// 78 XFOIL runs) on a pool of one worker per core against the same runs one
// after another (one worker). The time is the pool's; the counters give both
// wall times, their ratio (the pool cannot go below 1 / cores) and whether the
// polars the pool made are byte for byte the committed sample polars.
// The batch starts its own X server (Xvfb) for XFOIL.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "batch/batchmodes.h"
#include "core/parallel.h"

namespace fs = std::filesystem;

namespace {

using clock_type = std::chrono::steady_clock;

const fs::path data_dir = fs::path(TWIRLO_SOURCE_DIR) / "data";

std::string read_whole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A copy of the sample working directory without its polars, as the working
// directory for the object's lifetime.
class sample_copy {
public:
    explicit sample_copy(const std::string& name) {
        dir_ = fs::temp_directory_path() / name;
        std::error_code ec;
        fs::remove_all(dir_, ec);
        fs::create_directories(dir_);
        fs::copy(data_dir / "airfoils", dir_ / "airfoils", fs::copy_options::recursive);
        fs::copy(data_dir / "batch_polar", dir_ / "batch_polar", fs::copy_options::recursive);
        fs::create_directories(dir_ / "polars");
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    ~sample_copy() {
        std::error_code ec;
        fs::current_path(previous_, ec);
        fs::remove_all(dir_, ec);
    }
    sample_copy(const sample_copy&) = delete;
    sample_copy& operator=(const sample_copy&) = delete;

private:
    fs::path dir_;
    fs::path previous_;
};

// Runs the sample batch on `workers` workers in a fresh copy; returns the
// wall time in seconds, or a negative value when a job did not complete.
// `identical` tells whether every polar equals the committed one.
double run_samples(int workers, bool& identical) {
    sample_copy copy("twirlo-bench-xfoil-" + std::to_string(workers));
    batch_polar batch;
    if (batch.load("./batch_polar/samples.bp") != 0) return -1;
    batch.workers(workers);
    const auto start = clock_type::now();
    const int result = batch.exec();
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    identical = true;
    for (int n = 1; batch.goto_job(n) == 0; ++n) {
        const std::string file = batch.save_to();
        identical = identical && read_whole(file) == read_whole(data_dir / file);
    }
    return result == batch_complete ? seconds : -1;
}

void BM_SamplesPoolVersusOneByOne(benchmark::State& state) {
    double pool_total = 0, alone_total = 0;
    bool all_identical = true;
    for (auto _ : state) {
        bool identical_pool = false, identical_alone = false;
        const double alone = run_samples(1, identical_alone);
        const double pool = run_samples(0, identical_pool);
        if (alone < 0 || pool < 0) {
            state.SkipWithError("the sample batch did not complete (is xfoil installed?)");
            return;
        }
        state.SetIterationTime(pool);
        pool_total += pool;
        alone_total += alone;
        all_identical = all_identical && identical_pool && identical_alone;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["workers"] = default_workers();
    state.counters["one_by_one_s"] = alone_total / n;
    state.counters["pool_s"] = pool_total / n;
    state.counters["ratio"] = pool_total / alone_total;
    state.counters["identical"] = all_identical ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_SamplesPoolVersusOneByOne)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
