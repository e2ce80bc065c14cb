// The analysis options: the robust solver against the fixed-point iteration
// and against hand-solved stations, static thrust, the tip and hub loss, and
// stations beyond their polar counted as extended, not failed; the options
// reaching a batch analysis. Where the robust solver's scan starts: above
// the inflow angles where the residual is proven to keep its sign, it must
// take the root that the scan from the first angle takes - the smallest
// inflow angle with a root, also where several lie above it - and an
// analysis solving point after point must not carry a polar's bounds over to
// another polar or blade angle.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "batch/batchmodes.h"
#include "core/analysis.h"
#include "core/polar_extension.h"
#include "core/stall_delay.h"
#include "core/textio.h"
#include "test_support.h"

namespace {

const double pi = 2 * std::acos(0.0);
const double rho = 1.225, mu = 1.7894e-05;

analysis_options robust(bool tip_loss = false, bool extend = false) {
    analysis_options o;
    o.solver = solver_kind::robust;
    o.tip_loss = tip_loss;
    o.extend_polar = extend;
    return o;
}

// Three Reynolds numbers, angles -30 to 30 degrees: cl linear in the angle
// with a slope and zero-lift angle that change with the Reynolds number, cd
// growing with the square of the angle.
polar linear_polar() {
    polar p;
    const struct {
        double re, cl0, slope, cd0;
    } tables[] = {{2e4, 0.25, 0.09, 0.02}, {1e5, 0.3, 0.1, 0.012}, {5e5, 0.35, 0.105, 0.009}};
    for (const auto& t : tables)
        for (int a = -30; a <= 30; ++a)
            p.add_data(t.re, a, t.cl0 + t.slope * a, t.cd0 + 4e-4 * a * a);
    return p;
}

// cl and cd everywhere in angles -90 .. 90 and Reynolds numbers 1e3 .. 1e8.
polar flat_polar(double cl, double cd) {
    polar p;
    for (double re : {1e3, 1e8})
        for (double a : {-90.0, 90.0}) p.add_data(re, a, cl, cd);
    return p;
}

station_input station(double radius, double chord, double angle, int blades) {
    station_input s;
    s.radius = radius;
    s.chord = chord;
    s.angle = angle;
    s.blades = blades;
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
polar dip_polar(int from = -90, int to = 90) {
    polar p;
    for (double re : {1e3, 1e8})
        for (int a = from; a <= to; ++a) p.add_data(re, a, dip_cl(a), 0.015 + 2e-4 * a * a);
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

// A station result as bits: equal only when every number is the same double.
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

// Both solvers solve the same momentum equations: where the fixed-point
// iteration converges, driven to 1e-12 in both inflow factors (its default
// 1e-6 leaves up to about 1e-3 relative near zero load), the robust solver
// must land on the same state. 1e-8 relative leaves room for the iteration's
// last step (a few 1e-12 in a factor of 0.01 or more) and nothing for a
// different root or a different Reynolds number. Random stations over the
// working range, with and without the tip and hub loss; two thirds of them
// must converge in the iteration, or the comparison says little.
TEST(RobustSolver, AgreesWithTheFixedPointIterationOnRandomStations) {
    const polar pol = linear_polar();
    std::mt19937 rng(14);
    std::uniform_real_distribution<double> u(0, 1);
    int compared = 0, drawn = 0;
    for (bool tip_loss : {false, true}) {
        analysis_options fixed;
        fixed.tip_loss = tip_loss;
        for (int i = 0; i < 200; ++i) {
            ++drawn;
            const station_input s = station(0.06 + 0.4 * u(rng), 0.02 + 0.03 * u(rng),
                                            8 + 30 * u(rng), 2 + static_cast<int>(3 * u(rng)));
            const environment env(3 + 37 * u(rng), 2000 + 6000 * u(rng), rho, mu);
            const sta_res f = analysis::solve_station(pol, s, env, fixed, 1e-12);
            if (f.error() != 0) continue;
            const sta_res r = analysis::solve_station(pol, s, env, robust(tip_loss));
            ++compared;
            ASSERT_EQ(r.error(), 0) << i;
            EXPECT_LT(rel(r.thrust(), f.thrust()), 1e-8) << i << " tip loss " << tip_loss;
            EXPECT_LT(rel(r.torque(), f.torque()), 1e-8) << i << " tip loss " << tip_loss;
            EXPECT_LT(std::fabs(r.aoa() - f.aoa()), 1e-8) << i;
            EXPECT_LT(rel(r.rnr(), f.rnr()), 1e-8) << i;
            EXPECT_FALSE(r.extended());
        }
    }
    EXPECT_GT(compared, drawn * 2 / 3);
}

// Hover with constant cl and no drag, without losses: the residual
// sin^2 phi = sigma cl cos phi / 4 gives cos phi = (sqrt(s^2 + 4) - s) / 2
// with s = sigma cl / 4, the tangential momentum W = omega r / (cos phi + s);
// then T' = B q c cl cos phi, Q' = r B q c cl sin phi, and the momentum of
// hover, T' = 4 pi rho r u^2 with u = W sin phi, holds. Here: 2 blades,
// r 0.2 m, c 0.03 m, cl 0.6, 3000 rpm: sigma = 0.0477465, s = 0.00716197,
// cos phi = 0.996425, phi = 4.846 deg, W = 62.607 m/s.
TEST(RobustSolver, HoverWithConstantLiftByHand) {
    const double r = 0.2, c = 0.03, cl = 0.6, omega = 3000.0 / 60 * 2 * pi;
    const int blades = 2;
    const double sigma = blades * c / (2 * pi * r), s = sigma * cl / 4;
    const double cos_phi = (std::sqrt(s * s + 4) - s) / 2;
    const double sin_phi = std::sqrt(1 - cos_phi * cos_phi);
    const double w = omega * r / (cos_phi + s);
    const double q = 0.5 * rho * w * w * c;
    const environment hover(0, 3000, rho, mu);
    for (double angle : {10.0, 25.0}) {  // the blade angle moves only the angle of attack
        const sta_res res = analysis::solve_station(flat_polar(cl, 0), station(r, c, angle, blades),
                                                    hover, robust());
        ASSERT_EQ(res.error(), 0);
        EXPECT_NEAR(res.thrust(), blades * q * cl * cos_phi, 1e-9);
        EXPECT_NEAR(res.torque(), r * blades * q * cl * sin_phi, 1e-10);
        EXPECT_NEAR(res.aoa(), angle - std::atan2(sin_phi, cos_phi) * 180 / pi, 1e-9);
        EXPECT_NEAR(res.rnr(), rho * w * c / mu, 1e-6);
        const double u = w * sin_phi;
        EXPECT_NEAR(res.thrust(), 4 * pi * rho * r * u * u, 1e-9);
    }
    EXPECT_NEAR(w, 62.607, 1e-3);
}

// Standing still (V = 0) the fixed-point iteration divides by zero and every
// station fails; the robust solver gives finite, positive thrust and torque
// at every station, and so do the totals. Windmilling (blade angle below the
// inflow: the air drives the propeller) is solved as well.
TEST(RobustSolver, StaticThrustAndWindmilling) {
    const polar pol = linear_polar();
    const environment hover(0, 5000, rho, mu);
    for (double r : {0.08, 0.2, 0.35, 0.45}) {
        const station_input s = station(r, 0.03, 15, 2);
        EXPECT_NE(analysis::solve_station(pol, s, hover, analysis_options()).error(), 0);
        const sta_res res = analysis::solve_station(pol, s, hover, robust());
        EXPECT_EQ(res.error(), 0) << r;
        EXPECT_GT(res.thrust(), 0);
        EXPECT_GT(res.torque(), 0);
        EXPECT_TRUE(std::isfinite(res.thrust()) && std::isfinite(res.torque()));
    }
    // 40 m/s at 2000 rpm on a blade angle of 8 deg at r = 0.3 m: the
    // undisturbed inflow angle is 32.5 deg, the angle of attack deeply
    // negative; thrust and torque turn negative and the two solvers agree.
    const environment windmill(40, 2000, rho, mu);
    const station_input s = station(0.3, 0.03, 8, 2);
    const sta_res f = analysis::solve_station(pol, s, windmill, analysis_options(), 1e-12);
    const sta_res r = analysis::solve_station(pol, s, windmill, robust());
    ASSERT_EQ(f.error(), 0);
    ASSERT_EQ(r.error(), 0);
    EXPECT_LT(r.thrust(), 0);
    EXPECT_LT(r.torque(), 0);
    EXPECT_LT(rel(r.thrust(), f.thrust()), 1e-8);
    EXPECT_LT(rel(r.torque(), f.torque()), 1e-8);
}

// A station whose root lies outside its polar's table fails with the state
// next to the table on the root's side. Hovering at constant cl 0.6 the root
// lies at an inflow angle of 4.84 deg (HoverWithConstantLiftByHand), so on a
// blade angle of 45 deg at an angle of attack of 40.16 deg: above a table of
// 0 to 10 deg, below one of 42 to 44 deg.
TEST(RobustSolver, UnsolvedStationReportsTheRootsSide) {
    const struct {
        double from, to;
        bool root_above;
    } cases[] = {{0, 10, true}, {42, 44, false}};
    const environment hover(0, 3000, rho, mu);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        polar p;
        for (double re : {1e3, 1e8})
            for (double a : {c.from, c.to}) p.add_data(re, a, 0.6, 0);
        const sta_res res = analysis::solve_station(p, station(0.2, 0.03, 45, 2), hover, robust());
        EXPECT_NE(res.error(), 0);
        if (c.root_above)
            EXPECT_GT(res.aoa(), c.to);
        else
            EXPECT_LT(res.aoa(), c.from);
    }
}

// Prandtl's factor: 2/pi acos(exp(-f)) with f = B/2 (R - r)/(r sin phi) at
// the tip, B/2 (r - R_hub)/(R_hub sin phi) at the hub; 1 where both are far,
// never below the floor; stations at the tip or hub radius carry no load.
TEST(TipLoss, FactorAndTheEndsOfTheBlade) {
    const station_input mid = station(0.25, 0.03, 20, 2);  // R 0.5, hub 0.04
    const double phi = 10 * pi / 180;
    const double f_tip = 2 / pi * std::acos(std::exp(-(0.25 / (0.25 * std::sin(phi)))));
    const double f_hub = 2 / pi * std::acos(std::exp(-(0.21 / (0.04 * std::sin(phi)))));
    EXPECT_NEAR(analysis::loss_factor(mid, phi), f_tip * f_hub, 1e-15);
    EXPECT_NEAR(analysis::loss_factor(station(0.49, 0.03, 20, 3), phi),
                2 / pi * std::acos(std::exp(-(1.5 * 0.01 / (0.49 * std::sin(phi))))), 1e-12);
    EXPECT_EQ(analysis::loss_factor(station(0.5, 0.03, 20, 2), phi), analysis::loss_floor);
    EXPECT_EQ(analysis::loss_factor(station(0.04, 0.03, 20, 2), phi), analysis::loss_floor);
    EXPECT_EQ(analysis::loss_factor(station(0.6, 0.03, 20, 2), phi), analysis::loss_floor);
    EXPECT_EQ(analysis::loss_factor(station(0.499999999, 0.03, 20, 2), pi / 2),
              analysis::loss_floor);
    station_input no_hub = mid;
    no_hub.hub_radius = 0;
    EXPECT_NEAR(analysis::loss_factor(no_hub, phi), f_tip, 1e-15);

    const polar pol = linear_polar();
    const environment env(10, 3000, rho, mu);
    for (const analysis_options& o : {analysis_options(), robust()}) {
        analysis_options with_loss = o;
        with_loss.tip_loss = true;
        for (double r : {0.04, 0.5}) {
            const sta_res end =
                analysis::solve_station(pol, station(r, 0.03, 15, 2), env, with_loss);
            EXPECT_EQ(end.error(), 0);
            EXPECT_EQ(end.thrust(), 0);
            EXPECT_EQ(end.torque(), 0);
        }
        // Near the tip the loss takes load away; at mid blade hardly any.
        const station_input outer = station(0.48, 0.03, 15, 2), middle = station(0.25, 0.03, 15, 2);
        const sta_res near = analysis::solve_station(pol, outer, env, o);
        const sta_res near_lost = analysis::solve_station(pol, outer, env, with_loss);
        ASSERT_EQ(near.error(), 0);
        ASSERT_EQ(near_lost.error(), 0);
        EXPECT_LT(near_lost.thrust(), 0.9 * near.thrust());
        const sta_res inner = analysis::solve_station(pol, middle, env, o);
        const sta_res inner_lost = analysis::solve_station(pol, middle, env, with_loss);
        EXPECT_LT(inner_lost.thrust(), inner.thrust());
        EXPECT_GT(inner_lost.thrust(), 0.98 * inner.thrust());
    }
}

// A polar of angles 0 to 8 degrees only, at one Reynolds number: stations
// whose inflow lies beyond it fail without the extension (code 2 or 1) and
// are solved with it, flagged as extended, counted in the totals' extended
// count and not in errors; the results file keeps its columns. The other
// options stay as they were.
TEST(ExtendedPolar, StationsBeyondThePolarAreSolvedAndCounted) {
    scratch_dir dir;
    std::string text;
    for (int a = 0; a <= 8; ++a)
        text += "60000 " + fmt_g(a) + " " + fmt_g(0.3 + 0.1 * a) + " 0.015\n";
    write_file("n.pol", text);
    write_file("n.dat", "n\n1 0\n0 0\n1 0\n");
    write_file("n.af", "n\nn.dat\nn.pol\n");
    propeller p;
    p.clear();
    p.blades(2);
    p.diameter(0.5);
    for (double r : {0.05, 0.1, 0.15, 0.2, 0.25}) p.add_station(r, 0.03, 35 - 60 * r, 0, 0, "n.af");
    environment env(8, 4000, rho, mu);
    for (const analysis_options& o : {analysis_options(), robust()}) {
        analysis plain, extended;
        plain.options(o);
        analysis_options e = o;
        e.extend_polar = true;
        extended.options(e);
        station_results sta;
        results tot;
        tot.clear();
        plain.bet(p, env, sta);
        plain.sum_up(p, env, sta, tot);
        int failed = 0;
        for (sta.rewind(); !sta.at_end(); sta.next_station()) {
            failed += sta.station().error() != 0;
            EXPECT_FALSE(sta.station().extended());
        }
        EXPECT_GE(failed, 3);
        extended.bet(p, env, sta);
        extended.sum_up(p, env, sta, tot);
        int flagged = 0;
        for (sta.rewind(); !sta.at_end(); sta.next_station()) {
            EXPECT_EQ(sta.station().error(), 0);
            flagged += sta.station().extended();
        }
        EXPECT_GE(flagged, failed - 1);  // a station at 60000 exactly may lie inside
        tot.rewind();
        EXPECT_EQ(tot.data().errors(), failed);
        EXPECT_EQ(tot.data().extended(), 0);
        tot.next();
        EXPECT_EQ(tot.data().errors(), 0);
        EXPECT_EQ(tot.data().extended(), flagged);
        EXPECT_GT(tot.data().thrust(), 0);
        tot.save_csv("r.csv");
        const std::vector<std::string> lines = read_lines("r.csv");
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "rpm;velocity;thrust;torque;power;adv-ratio;efficiency;Ct;Cp;errors");
        EXPECT_EQ(lines[2].substr(lines[2].rfind(';')), ";0");
    }
}

// The batch's options reach every analysis it runs: at zero flight speed
// the written method leaves no thrust, the robust solver does.
TEST(BatchOptions, ReachEveryAnalysis) {
    scratch_dir dir;
    std::string text;
    for (double re : {1e3, 1e7})
        for (int a = -90; a <= 90; a += 10)
            text += fmt_g(re) + " " + fmt_g(a) + " " + fmt_g(0.3 + 0.1 * a * 0.1) + " 0.02\n";
    write_file("f.pol", text);
    write_file("f.dat", "f\n1 0\n0 0\n1 0\n");
    write_file("f.af", "f\nf.dat\nf.pol\n");
    write_file("p.prop",
               "p\n2\n0.5\n2\n\n0.1\n0.03\n20\n0\n0\nf.af\n\n0.2\n0.03\n12\n0\n0\nf.af\n");
    write_file("e.env", "1.225\n1.7894e-05\n4000\n0\n");
    batch_analysis batch;
    batch.add_job("p.prop", "e.env", "robust.csv", 4000, 1, 4000, 0, 1, 0);
    batch.goto_job(1);
    batch.save_to("written.csv");
    batch.prop_file("p.prop");
    batch.env_file("e.env");
    batch.rpm_steps(1);
    batch.velocity_from(0);
    batch.velocity_steps(1);
    batch.options(robust());
    EXPECT_EQ(batch.options(), robust());
    batch.exec();
    const std::vector<std::string> rows = read_lines("robust.csv");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].substr(rows[1].rfind(';')), ";0");
    EXPECT_NE(rows[1].substr(0, 8), "4000;0;0");  // thrust is not 0
    EXPECT_EQ(read_lines("written.csv").size(), 2u);

    batch.options(analysis_options());
    batch.exec();
    const std::vector<std::string> off = read_lines("robust.csv");
    EXPECT_EQ(off[1].substr(0, 9), "4000;0;0;");
    EXPECT_EQ(off[1].substr(off[1].rfind(';')), ";2");
}

// Stations solved together (several iterated side by side) give exactly the
// results of one-by-one solving, whatever their options, and however many
// passes each takes or how it ends: converged, beyond the polar's Reynolds
// numbers (also a polar without tables, and NaN inflow at zero speed) or
// angles, at the pass limit (tolerance 0, or a polar whose lift jumps so that
// the iteration swings about the jump), at the ends of the blade with tip
// loss. Task lists of every length up to a few cover lanes left empty.
TEST(SideBySide, SameBitsAsOneByOne) {
    polar jump;
    for (double re : {1e4, 1e7})
        for (double a : {-40.0, 4.999, 5.0, 40.0}) jump.add_data(re, a, a < 5 ? 0.1 : 1.5, 0.02);
    const polar linear = linear_polar(), none;
    std::vector<station_task> tasks;
    auto add = [&](const polar& pol, double r, double c, double angle, int blades) {
        tasks.push_back({&pol, station(r, c, angle, blades)});
    };
    for (double r : {0.04, 0.07, 0.15, 0.25, 0.35, 0.45, 0.49, 0.5}) {
        add(linear, r, 0.03, 30 - 40 * r, 2);  // converged, or beyond the polar
        add(linear, r, 0.05, 55 - 20 * r, 3);  // mostly beyond the polar's angles
        add(jump, r, 0.03, 25 - 30 * r, 2);    // converged, or swinging about the jump
    }
    add(none, 0.2, 0.03, 15, 2);
    add(linear, 0.2, 0.001, 15, 2);  // Reynolds numbers below the polar
    const environment envs[] = {environment(10, 3000, rho, mu), environment(30, 7000, rho, mu),
                                environment(0, 4000, rho, mu)};
    std::map<int, int> codes;
    int extended = 0;
    for (solver_kind solver : {solver_kind::fixed_point, solver_kind::robust})
        for (bool tip_loss : {false, true})
            for (bool extend : {false, true})
                for (double tolerance : {analysis::converged_a, 0.0}) {
                    if (solver == solver_kind::robust && tolerance == 0) continue;
                    analysis_options o;
                    o.solver = solver;
                    o.tip_loss = tip_loss;
                    o.extend_polar = extend;
                    for (const environment& env : envs)
                        for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(2),
                                              std::size_t(3), tasks.size()}) {
                            SCOPED_TRACE(testing::Message()
                                         << "solver " << int(solver) << " tip loss " << tip_loss
                                         << " extend " << extend << " tolerance " << tolerance
                                         << " V " << env.velocity() << " n " << n);
                            const std::vector<station_task> some(tasks.begin(), tasks.begin() + n);
                            const std::vector<sta_res> together =
                                analysis::solve_stations(some, env, o, tolerance);
                            ASSERT_EQ(together.size(), n);
                            for (std::size_t i = 0; i < n; ++i) {
                                const sta_res alone = analysis::solve_station(
                                    *some[i].pol, some[i].station, env, o, tolerance);
                                EXPECT_EQ(bits(together[i]), bits(alone)) << "station " << i;
                                if (n == tasks.size() && solver == solver_kind::fixed_point &&
                                    tolerance > 0) {
                                    ++codes[alone.error()];
                                    extended += alone.extended();
                                }
                            }
                        }
                }
    // The table reaches every ending, at the default tolerance already.
    for (int code : {0, 1, 2, 3}) EXPECT_GT(codes[code], 0) << code;
    EXPECT_GT(extended, 0);
}

// With coefficients that do not depend on the Reynolds number the residual
// G(phi) = omega r sin^2 phi - V sin phi cos phi
//          - sigma/4 (omega r (cl cos phi - cd sin phi) + V (cl sin phi + cd cos phi))
// can be sampled here directly. Over random stations, those where it has
// several roots between 0 and 90 degrees (each in a scan step of its own,
// 2.5 degrees) must be solved at the smallest, found here by sampling every
// 0.01 degree and bisection: on a polar of -90 to 90 degrees, also with the
// extended polar (the same coefficients there), and on one of -10 to 20
// degrees with the extended polar (Viterna-Corrigan beyond); and with the
// stall delay's corrections (a residual that may jump where the correction
// sets in: the sign change is taken there as well).
TEST(RobustStart, TakesTheSmallestOfSeveralRoots) {
    analysis_options extended = robust();
    extended.extend_polar = true;
    auto delayed = [](analysis_options o, stall_delay_model model) {
        o.stall_delay = model;
        return o;
    };
    const polar whole = dip_polar(), part = dip_polar(-10, 20);
    const struct {
        const polar& pol;
        analysis_options options;
    } cases[] = {{whole, robust()},
                 {whole, extended},
                 {part, extended},
                 {whole, delayed(robust(), stall_delay_model::snel)},
                 {whole, delayed(robust(), stall_delay_model::du_selig)},
                 {part, delayed(extended, stall_delay_model::snel)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.options.stall_delay));
        const zero_lift zero(c.pol);
        std::mt19937 rng(27);
        std::uniform_real_distribution<double> u(0, 1);
        int several = 0, solved = 0;
        for (int i = 0; i < 400; ++i) {
            const station_input s =
                station(0.05 + 0.3 * u(rng), 0.02 + 0.1 * u(rng), 15 + 40 * u(rng), 2);
            const environment env(1 + 20 * u(rng), 2000 + 6000 * u(rng), rho, mu);
            const double vt = env.rpm() / 60 * 2 * pi * s.radius, v = env.velocity();
            const double sigma = s.blades * s.chord / (2 * pi * s.radius);
            const double omega_r = env.rpm() / 60 * 2 * pi * s.tip_radius;
            const rotating_section rotating{s.chord / s.radius, s.tip_radius / s.radius,
                                            omega_r / std::sqrt(v * v + omega_r * omega_r)};
            auto g = [&](double phi) {
                double cl = 0, cd = 0, aoa0 = 0, cd0 = 0;
                bool beyond = false;
                const double aoa = s.angle - phi * 180 / pi;
                EXPECT_EQ(extended_cl_cd(c.pol, 1e5, aoa, s.cd_max, cl, cd, beyond), 0);
                zero.at(1e5, aoa0, cd0);
                stall_delay_correct(c.options.stall_delay, rotating, aoa, aoa0, cd0, cl, cd);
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
            if (roots.empty() || (roots.size() > 1 && roots[1] - roots[0] < 2.5 * pi / 180))
                continue;
            ++solved;
            several += roots.size() > 1;
            const sta_res r = analysis::solve_station(c.pol, s, env, c.options);
            ASSERT_EQ(r.error(), 0) << i;
            EXPECT_NEAR((s.angle - r.aoa()) * pi / 180, roots[0], 1e-9)
                << i << " roots " << roots.size() << " extended " << c.options.extend_polar;
        }
        EXPECT_GT(solved, 200);
        // The rule is tested where it chooses. (The stall delay fills most of
        // the polar's dip, so few stations, if any, keep several roots; the
        // root is still checked at every station.)
        if (c.options.stall_delay == stall_delay_model::none) {
            EXPECT_GT(several, 20);
        }
    }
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
            station(0.06 + 0.4 * u(rng), 0.02 + 0.03 * u(rng), 16 + 30 * u(rng), 2);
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
                                          prop.station().angle(), 2);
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
