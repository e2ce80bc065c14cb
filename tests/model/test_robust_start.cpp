// Where the robust solver's scan starts: above the inflow angles where the
// residual is proven to keep its sign, it must take the root that the scan
// from the first angle takes - the smallest inflow angle with a root, also
// where several lie above it - and an analysis solving point after point must
// not carry a polar's bounds over to another polar or blade angle.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/analysis.h"

namespace {

const double pi = 2 * std::acos(0.0);
const double rho = 1.225, mu = 1.7894e-05;

analysis_options robust() {
    analysis_options o;
    o.solver = solver_kind::robust;
    return o;
}

station_input station(double radius, double chord, double angle) {
    station_input s;
    s.radius = radius;
    s.chord = chord;
    s.angle = angle;
    s.blades = 2;
    s.tip_radius = 0.5;
    s.hub_radius = 0.04;
    return s;
}

// The same lift and drag at every Reynolds number (1e3 to 1e8), angles -90 to
// 90 degrees: lift rises to a stall at 12 degrees, falls to -0.2 at 18 and
// rises again steeply, so that the residual can change sign several times.
double dip_cl(double a) {
    if (a <= 12) return 0.2 + 0.09 * a;
    if (a <= 18) return 1.28 - (a - 12) * (1.28 + 0.2) / 6;
    return -0.2 + 0.12 * (a - 18);
}
polar dip_polar() {
    polar p;
    for (double re : {1e3, 1e8})
        for (int a = -90; a <= 90; ++a) p.add_data(re, a, dip_cl(a), 0.015 + 2e-4 * a * a);
    return p;
}

// Lift linear in the angle, with a slope and zero-lift angle that change with
// the Reynolds number, and only from -6 to 14 degrees: stations of large blade
// angles have no coefficients at small inflow angles.
polar narrow_polar() {
    polar p;
    const struct {
        double re, cl0, slope;
    } tables[] = {{2e4, 0.25, 0.09}, {1e5, 0.3, 0.1}, {5e5, 0.35, 0.105}};
    for (const auto& t : tables)
        for (int a = -6; a <= 14; ++a)
            p.add_data(t.re, a, t.cl0 + t.slope * a, 0.012 + 4e-4 * a * a);
    return p;
}

std::array<std::uint64_t, 7> bits(const sta_res& r) {
    std::array<std::uint64_t, 7> b{};
    const double v[] = {r.thrust(), r.torque(), r.rnr(), r.aoa(), r.cl()};
    std::memcpy(b.data(), v, sizeof v);
    b[5] = static_cast<std::uint64_t>(r.error());
    b[6] = r.extended();
    return b;
}

double rel(double x, double y) { return std::fabs(x - y) / std::fmax(std::fabs(y), 1e-300); }

}  // namespace

// With coefficients that do not depend on the Reynolds number the residual
// G(phi) = omega r sin^2 phi - V sin phi cos phi
//          - sigma/4 (omega r (cl cos phi - cd sin phi) + V (cl sin phi + cd cos phi))
// can be sampled here directly. Over random stations, those where it has
// several roots between 0 and 90 degrees (each in a scan step of its own,
// 2.5 degrees) must be solved at the smallest, found here by sampling every
// 0.01 degree and bisection; also with the extended polar (the same
// coefficients over these angles).
TEST(RobustStart, TakesTheSmallestOfSeveralRoots) {
    const polar pol = dip_polar();
    std::mt19937 rng(27);
    std::uniform_real_distribution<double> u(0, 1);
    analysis_options extended = robust();
    extended.extend_polar = true;
    int several = 0, solved = 0;
    for (int i = 0; i < 400; ++i) {
        const station_input s =
            station(0.05 + 0.3 * u(rng), 0.02 + 0.1 * u(rng), 15 + 40 * u(rng));
        const environment env(1 + 20 * u(rng), 2000 + 6000 * u(rng), rho, mu);
        const double vt = env.rpm() / 60 * 2 * pi * s.radius, v = env.velocity();
        const double sigma = s.blades * s.chord / (2 * pi * s.radius);
        auto g = [&](double phi) {
            double cl = 0, cd = 0;
            EXPECT_EQ(pol.get_cl_cd(1e5, s.angle - phi * 180 / pi, cl, cd), 0);
            const double sn = std::sin(phi), cs = std::cos(phi);
            return vt * sn * sn - v * sn * cs -
                   0.25 * sigma * (vt * (cl * cs - cd * sn) + v * (cl * sn + cd * cs));
        };
        std::vector<double> roots;
        double prev = 1e-6, g_prev = g(prev);
        for (int k = 1; k <= 9000; ++k) {
            const double phi = k * 0.01 * pi / 180, g_phi = g(phi);
            if ((g_prev < 0) != (g_phi < 0)) {
                double lo = prev, hi = phi;
                for (int b = 0; b < 60; ++b) {
                    const double mid = 0.5 * (lo + hi);
                    ((g(mid) < 0) == (g_prev < 0) ? lo : hi) = mid;
                }
                roots.push_back(0.5 * (lo + hi));
            }
            prev = phi;
            g_prev = g_phi;
        }
        if (roots.empty() || (roots.size() > 1 && roots[1] - roots[0] < 2.5 * pi / 180)) continue;
        ++solved;
        several += roots.size() > 1;
        for (const analysis_options& o : {robust(), extended}) {
            const sta_res r = analysis::solve_station(pol, s, env, o);
            ASSERT_EQ(r.error(), 0) << i;
            EXPECT_NEAR((s.angle - r.aoa()) * pi / 180, roots[0], 1e-9)
                << i << " roots " << roots.size() << " extended " << o.extend_polar;
        }
    }
    EXPECT_GT(solved, 200);
    EXPECT_GT(several, 20);  // the rule is tested where it chooses
}

// Stations whose small inflow angles lie beyond the polar (the scan starts
// in a gap, or above one, or must bisect for its edge): where the fixed-point
// iteration converges, driven to 1e-12, the robust solver lands on its state
// (as on the wider polar of the robust solver's own tests).
TEST(RobustStart, StationsBeyondThePolarAtSmallInflow) {
    const polar pol = narrow_polar();
    std::mt19937 rng(72);
    std::uniform_real_distribution<double> u(0, 1);
    int compared = 0;
    for (int i = 0; i < 300; ++i) {
        const station_input s =
            station(0.06 + 0.4 * u(rng), 0.02 + 0.03 * u(rng), 16 + 30 * u(rng));
        const environment env(3 + 37 * u(rng), 2000 + 6000 * u(rng), rho, mu);
        const sta_res f = analysis::solve_station(pol, s, env, analysis_options(), 1e-12);
        if (f.error() != 0) continue;
        const sta_res r = analysis::solve_station(pol, s, env, robust());
        ++compared;
        ASSERT_EQ(r.error(), 0) << i;
        EXPECT_LT(rel(r.thrust(), f.thrust()), 1e-8) << i;
        EXPECT_LT(rel(r.torque(), f.torque()), 1e-8) << i;
        EXPECT_LT(std::fabs(r.aoa() - f.aoa()), 1e-8) << i;
    }
    EXPECT_GT(compared, 60);
}

// An analysis keeps what the scan learnt of each station's polar from one
// operating point to the next. Its results are those of each station solved
// alone, bit for bit, along a sweep, and still after the station's polar is
// replaced, emptied and refilled in place, or its blade angle is turned: a
// polar whose lift is nearly gone has its root far below where the first
// polar's bounds would let the scan start.
TEST(RobustStart, AnalysisFollowsItsPolarsAndBladeAngles) {
    const polar strong = dip_polar(), narrow = narrow_polar();
    polar weak;
    for (double re : {1e3, 1e8})
        for (int a = -90; a <= 90; a += 5) weak.add_data(re, a, 0.02, 0.01);
    propeller prop;
    prop.clear();
    prop.blades(2);
    prop.diameter(1.0);
    for (double r : {0.1, 0.2, 0.3, 0.4}) prop.add_station(r, 0.04, 40 - 60 * r, 0, 0, "x.af");
    const std::vector<char> loaded(4, 1);
    analysis solver;
    solver.options(robust());
    auto set_polar = [&](const polar& p) {
        for (prop.rewind(); !prop.at_end(); prop.next_station()) prop.station().foil.polar_data = p;
    };
    auto check = [&](const char* what, double offset) {
        analysis_options o = robust();
        o.pitch_offset = offset;
        solver.options(o);
        for (double v : {2.0, 8.0, 20.0}) {
            const environment env(v, 5000, rho, mu);
            station_results sta;
            solver.bet(prop, env, sta, loaded);
            sta.rewind();
            int n = 0;
            for (prop.rewind(); !prop.at_end(); prop.next_station(), sta.next_station(), ++n) {
                ASSERT_FALSE(sta.at_end());
                station_input s = station(prop.station_radius(), prop.station().chord(),
                                          prop.station().angle());
                s.tip_radius = 0.5;
                s.hub_radius = 0.1;
                const sta_res alone =
                    analysis::solve_station(prop.station().foil.polar_data, s, env, o);
                EXPECT_EQ(bits(sta.station()), bits(alone))
                    << what << " V " << v << " station " << n;
            }
        }
    };
    set_polar(strong);
    check("first polar", 0);
    set_polar(weak);
    check("replaced", 0);
    set_polar(strong);
    check("back", 0);
    for (prop.rewind(); !prop.at_end(); prop.next_station()) {
        polar& p = prop.station().foil.polar_data;
        p.clear();
        for (double re : {1e3, 1e8})
            for (int a = -90; a <= 90; a += 5) p.add_data(re, a, 0.02, 0.01);
    }
    check("refilled in place", 0);
    set_polar(narrow);
    check("narrow", 0);
    check("turned", 7.5);
    check("turned back", 0);
}
