// Polar generation with the real XFOIL: the wall time of a job of three
// Reynolds numbers against the sum of its six XFOIL runs, each run alone.
// The two sweeps of a Reynolds number run at the same time, so the ratio
// should stay well below 1 on a machine with two or more cores; it cannot
// fall below the bound that the longer sweep of each Reynolds number sets
// (reported as "bound": sum of the longer runs over the sum of all runs).
// XFOIL draws into a window: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "polar.h"
#include "process.h"

namespace fs = std::filesystem;

namespace {

using clock_type = std::chrono::steady_clock;

const double job_reynolds[3] = {50000, 100000, 150000};

fs::path bench_directory() { return fs::temp_directory_path() / "twirlo-bench-xfoil"; }

// A fresh working directory with a NACA 4412 contour made by XFOIL itself.
bool prepare_directory() {
    const fs::path dir = bench_directory();
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!fs::create_directory(dir, ec)) return false;
    fs::current_path(dir, ec);
    std::ofstream("make_contour.xfb") << "naca 4412\nsave naca4412.dat\n\nquit\n";
    child_process xfoil;
    if (!xfoil.start("xfoil", "make_contour.xfb")) return false;
    xfoil.wait();
    return fs::exists("naca4412.dat");
}

void remove_directory() {
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(bench_directory(), ec);
}

int run_job(polar& p, double from, int steps, double to) {
    return p.create("naca4412.dat", 100, 1, 9, 100, from, steps, to, 0, 25, 15, 1);
}

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// One XFOIL run of a script, alone, in seconds.
double time_alone(const char* script) {
    auto start = clock_type::now();
    child_process xfoil;
    xfoil.start("xfoil", script);
    xfoil.wait();
    return seconds_since(start);
}

void BM_JobVersusRunsAlone(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr || !prepare_directory()) {
        state.SkipWithError("XFOIL did not run (it needs an X display: use xvfb-run)");
        remove_directory();
        return;
    }
    double job_total = 0, alone_total = 0, longer_total = 0;
    for (auto _ : state) {
        polar p;
        auto start = clock_type::now();
        if (run_job(p, job_reynolds[0], 3, job_reynolds[2]) != 0) {
            state.SkipWithError("polar generation failed");
            remove_directory();
            return;
        }
        double job = seconds_since(start);
        state.SetIterationTime(job);
        job_total += job;

        state.PauseTiming();
        for (double re : job_reynolds) {
            polar single;
            run_job(single, re, 1, re);  // leaves the two scripts of this Reynolds number
            const double pos = time_alone("xfoil_pos.xfb");
            const double neg = time_alone("xfoil_neg.xfb");
            alone_total += pos + neg;
            longer_total += std::max(pos, neg);
        }
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["job_s"] = job_total / n;
    state.counters["six_runs_alone_s"] = alone_total / n;
    state.counters["ratio"] = job_total / alone_total;
    state.counters["bound"] = longer_total / alone_total;
    remove_directory();
}

}  // namespace

BENCHMARK(BM_JobVersusRunsAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
