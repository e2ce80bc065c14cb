// What the analysis options cost per station: the fixed-point iteration and
// the robust solver, alone and with the tip loss and the extended polar, over
// a grid of 4000-7000 rpm and 0-12 m/s on a 10-inch blade of 20 stations
// whose polar (in memory) ends at -8 and 16 degrees.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/analysis.h"

namespace {

polar section() {
    polar p;
    for (double re : {2e4, 6e4, 1.2e5, 2.4e5})
        for (int a = -8; a <= 16; ++a) {
            const double cl = 0.4 + 0.1 * a - (a > 10 ? 0.06 * (a - 10) * (a - 10) : 0);
            p.add_data(re, a, cl, 0.01 + 2e4 / (re * 100) + 1e-4 * a * a);
        }
    return p;
}

void BM_options(benchmark::State& state) {
    const polar pol = section();
    analysis_options options;
    const int kind = static_cast<int>(state.range(0));
    options.solver = kind == 0 ? solver_kind::fixed_point : solver_kind::robust;
    options.extend_polar = kind >= 2;
    options.tip_loss = kind == 3;
    std::vector<station_input> stations;
    for (int k = 0; k < 20; ++k) {
        station_input s;
        s.radius = 0.127 * (0.15 + 0.85 * k / 19);
        s.chord = 0.127 * (0.11 + 0.1 * std::sin(3.1 * k / 19));
        s.angle = 35 - 26 * k / 19.0;
        s.blades = 2;
        s.tip_radius = 0.127;
        s.hub_radius = 0.127 * 0.15;
        s.cd_max = 1.2;
        stations.push_back(s);
    }
    long solved = 0, errors = 0;
    for (auto _ : state) {
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 12; ++j) {
                const environment env(j, 4000 + 300 * i, 1.225, 1.7894e-05);
                for (const station_input& s : stations) {
                    const sta_res r = analysis::solve_station(pol, s, env, options);
                    errors += r.error() != 0;
                    ++solved;
                }
            }
    }
    state.counters["per_station"] = benchmark::Counter(
        static_cast<double>(solved), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["failed_share"] = static_cast<double>(errors) / static_cast<double>(solved);
}
// 0: fixed point, 1: robust, 2: robust and extended polar, 3: all three.
BENCHMARK(BM_options)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
