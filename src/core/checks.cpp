// Checks of analysis results: tip Mach number, stations beyond their polar,
// failed stations by reason.
#include "core/checks.h"

#include <cmath>

#include "core/constants.h"

namespace {

// At t = t0 both factors are 1 and the result is mu0; it rises steadily with t, which the
// bisection in air_temperature relies on.
double sutherland(double t) {
    const double mu0 = 1.716e-5, t0 = 273.15, s = 110.4;
    return mu0 * std::pow(t / t0, 1.5) * (t0 + s) / (t + s);
}

}  // namespace

double air_temperature(double viscosity) {
    double lo = 150, hi = 1000;
    // Negated so that a NaN viscosity also ends here, at the lower limit.
    if (!(viscosity > sutherland(lo))) return lo;
    if (!(viscosity < sutherland(hi))) return hi;
    // A hundred halvings shrink the 850 K bracket to the resolution of a double, so no tolerance
    // is needed.
    for (int i = 0; i < 100; ++i) {  // the viscosity grows with the temperature
        const double mid = 0.5 * (lo + hi);
        (sutherland(mid) < viscosity ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

double speed_of_sound(const environment& env) {
    return std::sqrt(1.4 * 287.05 * air_temperature(env.viscosity()));
}

double tip_mach(const environment& env, double diameter) {
    // Revolutions per second times the circumference: 6000 rpm at 0.2 m gives about 62.8 m/s.
    const double tip = pi * env.rpm() / 60 * diameter;
    const double v = env.velocity();
    return std::sqrt(tip * tip + v * v) / speed_of_sound(env);
}

station_checks check_stations(propeller& prop, station_results& sta) {
    station_checks out;
    sta.rewind();
    // Both cursors advance together, pairing result and station by position; the shorter list ends
    // the walk.
    for (prop.rewind(); !prop.at_end() && !sta.at_end(); prop.next_station(), sta.next_station()) {
        const sta_res& r = sta.station();
        const int n = prop.nr_of_station();
        const int e = r.error();
        // The range test keeps any other code from indexing past the array.
        if (e >= 1 && e <= 4) ++out.failed[static_cast<std::size_t>(e)];
        if (e == station_error::reynolds_out_of_range) out.reynolds_outside.push_back(n);
        if (e == station_error::aoa_out_of_range) out.aoa_outside.push_back(n);
        if (e != station_error::none || !r.extended()) continue;
        // Answered by the extended polar: which of the two lay outside.
        const polar& pol = prop.station().foil.polar_data;
        const auto& tables = pol.tables();
        if (tables.empty()) continue;
        const double lo = tables.begin()->first, hi = std::prev(tables.end())->first;
        // A NaN Reynolds number counts as outside.
        const bool re_out = !(r.rnr() >= lo && r.rnr() <= hi);
        if (re_out) out.reynolds_outside.push_back(n);
        double cl = 0, cd = 0;
        // Holding the Reynolds number inside the tables leaves the angle to be judged alone: with
        // tables from 50000 to 200000, 30000 is looked up at 50000. A station can thus enter both
        // lists.
        if (pol.get_cl_cd(std::fmin(std::fmax(r.rnr(), lo), hi), r.aoa(), cl, cd) ==
            station_error::aoa_out_of_range)
            out.aoa_outside.push_back(n);
    }
    while (!prop.at_end()) prop.next_station();
    return out;
}
