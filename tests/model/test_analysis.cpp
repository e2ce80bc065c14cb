// Blade element solver and totals: stations solved by hand, every way out of
// the iteration, the convergence test, and the trapezoid summation with its
// derived values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/analysis.h"
#include "core/textio.h"
#include "test_support.h"

namespace {

const double pi = 2 * std::acos(0.0);

// The test station and operating point used throughout: 2 blades, radius
// 0.2 m, chord 0.03 m, blade angle 25 deg; 3000 rpm, 10 m/s, sea-level air.
const int blades = 2;
const double radius = 0.2, chord = 0.03, blade_angle = 25;
const double rho = 1.225, mu = 1.7894e-05, rpm = 3000, vel = 10;
const double omega = rpm / 60 * 2 * pi;

environment test_env(double velocity = vel) { return environment(velocity, rpm, rho, mu); }

struct polar_row {
    double re, aoa, cl, cd;
};

void write_polar(const std::string& name, const std::vector<polar_row>& rows) {
    std::string text;
    for (const polar_row& r : rows)
        text += fmt_g(r.re) + " " + fmt_g(r.aoa) + " " + fmt_g(r.cl) + " " + fmt_g(r.cd) + "\n";
    write_file(name, text);
}

// cl and cd everywhere inside the given Reynolds number and angle ranges.
void write_flat_polar(const std::string& name, double cl, double cd, double re_lo = 1e3,
                      double re_hi = 1e8, double aoa_lo = -90, double aoa_hi = 90) {
    write_polar(name, {{re_lo, aoa_lo, cl, cd},
                       {re_lo, aoa_hi, cl, cd},
                       {re_hi, aoa_lo, cl, cd},
                       {re_hi, aoa_hi, cl, cd}});
}

// <name>.af naming the coordinates file foil.dat and the polar <name>.pol.
std::string write_airfoil(const std::string& name) {
    write_file("foil.dat", "foil\n1 0\n0 0\n1 0\n");
    write_file(name + ".af", name + "\nfoil.dat\n" + name + ".pol\n");
    return name + ".af";
}

// A propeller with the test station at each radius, using the airfoils named.
propeller test_propeller(const std::vector<std::pair<double, std::string>>& stations) {
    propeller p;
    p.clear();
    p.blades(blades);
    for (const auto& s : stations) p.add_station(s.first, chord, blade_angle, 0, 0, s.second);
    return p;
}

std::vector<sta_res> solve(propeller& p, double velocity = vel) {
    environment env = test_env(velocity);
    station_results sta;
    sta.add_sta_res(1, 1, 1, 1, 1, 1);  // an earlier run's result must go
    analysis().bet(p, env, sta);
    std::vector<sta_res> out;
    for (sta.rewind(); !sta.at_end(); sta.next_station()) out.push_back(sta.station());
    return out;
}

// The inflow state (a, b) of the test station: inflow angle, local speed,
// angle of attack and Reynolds number, straight from the velocity triangle.
struct inflow {
    double phi, w, aoa, re;
};

inflow state(double a, double b) {
    const double v0 = vel * (1 + a), v2 = omega * radius * (1 - b);
    const double phi = std::atan2(v0, v2);
    const double w = std::sqrt(v0 * v0 + v2 * v2);
    return {phi, w, blade_angle - phi * 180 / pi, rho * w * chord / mu};
}

// The coefficients that take the state (a, b) to (a_next, b_next) in one
// pass. The averaging updates need T' = (2 a_next - a) 4 pi rho r V^2 (1 + a)
// and Q' = (2 b_next - b) 4 pi rho r^3 V (1 + a) omega; cl and cd follow by
// turning (T', Q'/r) back through the inflow angle:
//   cl = (T' cos phi + Q'/r sin phi) / (B q),  cd = (Q'/r cos phi - T' sin phi) / (B q).
struct coefficients {
    double cl, cd, thrust, torque;
};

coefficients designed(double a, double b, double a_next, double b_next) {
    const inflow s = state(a, b);
    const double t = (2 * a_next - a) * 4 * pi * rho * radius * vel * vel * (1 + a);
    const double q =
        (2 * b_next - b) * 4 * pi * rho * radius * radius * radius * vel * (1 + a) * omega;
    const double bq = blades * 0.5 * rho * s.w * s.w * chord;
    return {(t * std::cos(s.phi) + q / radius * std::sin(s.phi)) / bq,
            (q / radius * std::cos(s.phi) - t * std::sin(s.phi)) / bq, t, q};
}

}  // namespace

// A polar with constant cl and cd makes the fixed point (a*, b*) of the
// updates known in closed form: the coefficients that map (a*, b*) onto
// itself (designed above). Solved there, the station must report the
// thrust and torque that the momentum balance at (a*, b*) demands, and the
// angle of attack and Reynolds number of that inflow.
// Tolerance: the polar file keeps six significant digits (relative change
// of cl and cd below 1e-6) and the iteration stops with both factors moving
// by less than 1e-6 per pass while contracting by about one half per pass,
// so it stands within about 1e-6 of the fixed point: 1e-4 relative is ample,
// yet a convergence test on a of 0.05 (stopping after two passes) misses by
// far more.
TEST(Solver, StationOfKnownFixedPoint) {
    scratch_dir dir;
    const struct { double a, b; } cases[] = {{0.25, 0.01}, {0.15, 0.005}};
    for (const auto& c : cases) {
        const coefficients k = designed(c.a, c.b, c.a, c.b);
        write_flat_polar("fp.pol", k.cl, k.cd);
        propeller p = test_propeller({{radius, write_airfoil("fp")}});
        const std::vector<sta_res> res = solve(p);
        const inflow s = state(c.a, c.b);
        ASSERT_EQ(res.size(), 1u);
        EXPECT_EQ(res[0].error(), 0);
        EXPECT_NEAR(res[0].thrust(), k.thrust, 1e-4 * k.thrust) << c.a;
        EXPECT_NEAR(res[0].torque(), k.torque, 1e-4 * k.torque) << c.a;
        EXPECT_NEAR(res[0].aoa(), s.aoa, 1e-4 * s.aoa);
        EXPECT_NEAR(res[0].rnr(), s.re, 1e-4 * s.re);
        EXPECT_NEAR(res[0].cl(), k.cl, 1e-6);
    }
}

// The convergence test takes the angular factor in: here a polar holds the
// thrust fixed (a settles at 0.2 within 17 passes) while it flips the torque
// between two plateaus, so that b swaps between 0.03 and 0.05 for ever. A
// test on a alone would report convergence; the station must end with 3.
TEST(Solver, SwirlThatNeverSettlesIsNotConverged) {
    scratch_dir dir;
    const double a = 0.2, b1 = 0.03, b2 = 0.05;
    const coefficients k1 = designed(a, b1, a, b2);  // higher angle of attack
    const coefficients k2 = designed(a, b2, a, b1);
    const double step = 0.5 * (state(a, b1).aoa + state(a, b2).aoa);
    write_polar("cyc.pol", {{1e3, -90, k2.cl, k2.cd},
                            {1e3, step - 0.005, k2.cl, k2.cd},
                            {1e3, step + 0.005, k1.cl, k1.cd},
                            {1e3, 90, k1.cl, k1.cd},
                            {1e8, -90, k2.cl, k2.cd},
                            {1e8, step - 0.005, k2.cl, k2.cd},
                            {1e8, step + 0.005, k1.cl, k1.cd},
                            {1e8, 90, k1.cl, k1.cd}});
    propeller p = test_propeller({{radius, write_airfoil("cyc")}});
    const std::vector<sta_res> res = solve(p);
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(res[0].error(), 3);
    EXPECT_NEAR(res[0].thrust(), k1.thrust, 1e-3 * k1.thrust);  // the same in both phases
}

// Pass 1 starts from a = 0.1, b = 0.04; with the flat polar cl 0.5, cd 0.02
// pass 2 starts from the averaged update. Windows of the polar around the
// inflow of pass 1 make the lookup fail in pass 1 or in pass 2, in either
// dimension. The station then keeps T', Q' and cl of the last complete pass
// (zero when there is none) with Re and aoa of the failing pass.
TEST(Solver, FailedLookupEndsTheIteration) {
    scratch_dir dir;
    const double cl = 0.5, cd = 0.02;
    const inflow s1 = state(0.1, 0.04);  // aoa 14.6648, Re 125923
    const double q1 = 0.5 * rho * s1.w * s1.w * chord;
    const double t1 = blades * q1 * (cl * std::cos(s1.phi) - cd * std::sin(s1.phi));
    const double m1 = radius * blades * q1 * (cl * std::sin(s1.phi) + cd * std::cos(s1.phi));
    const double b2 = 0.5 * (0.04 + m1 / (4 * pi * rho * std::pow(radius, 3) * vel * 1.1 * omega));
    const double a2 = 0.5 * (0.1 + t1 / (4 * pi * rho * radius * vel * vel * 1.1));
    const inflow s2 = state(a2, b2);  // aoa 14.3871, Re 128195
    ASSERT_LT(s2.aoa, 14.5);
    ASSERT_GT(s2.re, 127000);

    const struct {
        double re_lo, re_hi, aoa_lo, aoa_hi;
        int error, pass;
    } cases[] = {
        {1e3, 1e8, 15, 20, 2, 1},        // angle of pass 1 below the table
        {1e6, 1e7, -90, 90, 1, 1},       // Reynolds number of pass 1 below the table
        {1e3, 1e8, 14.5, 15, 2, 2},      // pass 1 inside, pass 2 below 14.5 deg
        {1.2e5, 1.27e5, -90, 90, 1, 2},  // pass 1 inside, pass 2 above 127000
    };
    for (const auto& c : cases) {
        write_flat_polar("win.pol", cl, cd, c.re_lo, c.re_hi, c.aoa_lo, c.aoa_hi);
        propeller p = test_propeller({{radius, write_airfoil("win")}});
        const std::vector<sta_res> res = solve(p);
        ASSERT_EQ(res.size(), 1u);
        const sta_res& r = res[0];
        const inflow& failing = c.pass == 1 ? s1 : s2;
        EXPECT_EQ(r.error(), c.error);
        EXPECT_NEAR(r.aoa(), failing.aoa, 1e-9);
        EXPECT_NEAR(r.rnr(), failing.re, 1e-6);
        EXPECT_NEAR(r.thrust(), c.pass == 1 ? 0 : t1, 1e-9) << c.pass;
        EXPECT_NEAR(r.torque(), c.pass == 1 ? 0 : m1, 1e-9);
        EXPECT_EQ(r.cl(), c.pass == 1 ? 0 : cl);
    }
}

// A steep step of cl from -1 to +1 at 15 deg (cd 0) makes the station jump
// between two states for ever: pass 1 (aoa 14.66 deg) lies below the step,
// its negative thrust drives a down and with it the inflow angle, so pass 2
// lies above the step, and so on: odd passes below (aoa near 13.97 deg), even
// passes above (near 16.75 deg). The pass limit ends the station with error
// 3: Re, aoa and cl from the lookup of pass 1001 (below the step, cl -1) and
// thrust from pass 1000 (above it: T' = B q cl cos phi > 0).
TEST(Solver, OscillationEndsAtThePassLimit) {
    scratch_dir dir;
    write_polar("osc.pol", {{1e3, -90, -1, 0},
                            {1e3, 14.995, -1, 0},
                            {1e3, 15.005, 1, 0},
                            {1e3, 90, 1, 0},
                            {1e8, -90, -1, 0},
                            {1e8, 14.995, -1, 0},
                            {1e8, 15.005, 1, 0},
                            {1e8, 90, 1, 0}});
    propeller p = test_propeller({{radius, write_airfoil("osc")}});
    const std::vector<sta_res> res = solve(p);
    ASSERT_EQ(res.size(), 1u);
    const sta_res& r = res[0];
    EXPECT_EQ(r.error(), 3);
    EXPECT_EQ(r.cl(), -1);
    EXPECT_NEAR(r.aoa(), 13.97, 0.01);
    EXPECT_GT(r.thrust(), 0);
}

// Missing polar file in the middle: zeros and error 4 there, its neighbours
// solved as if alone. Flight velocity 0: no station converges.
TEST(Solver, MissingPolarFileAndStandstill) {
    scratch_dir dir;
    write_flat_polar("good.pol", 0.5, 0.02);
    const std::string good = write_airfoil("good");
    const std::string bad = write_airfoil("gone");  // gone.pol is never written
    propeller single = test_propeller({{0.15, good}});
    const sta_res alone = solve(single)[0];
    propeller p = test_propeller({{0.3, good}, {0.15, good}, {0.2, bad}});
    const std::vector<sta_res> res = solve(p);
    ASSERT_EQ(res.size(), 3u);
    EXPECT_EQ(res[0].error(), 0);
    EXPECT_EQ(res[0].thrust(), alone.thrust());
    EXPECT_EQ(res[0].rnr(), alone.rnr());
    const sta_res& m = res[1];
    EXPECT_EQ(m.error(), 4);
    EXPECT_EQ(m.thrust(), 0);
    EXPECT_EQ(m.torque(), 0);
    EXPECT_EQ(m.rnr(), 0);
    EXPECT_EQ(m.aoa(), 0);
    EXPECT_EQ(m.cl(), 0);
    EXPECT_EQ(res[2].error(), 0);
    EXPECT_GT(res[2].thrust(), res[0].thrust());  // further out, faster
    EXPECT_EQ(p.at_end(), 1);

    for (const sta_res& r : solve(p, 0)) EXPECT_NE(r.error(), 0);
}

// Every run reads the polar files again: an edit between two runs reaches
// every station that names the file, whatever the stations held before.
TEST(Solver, EditedPolarFileTakesEffectAtTheNextRun) {
    scratch_dir dir;
    write_flat_polar("e.pol", 0.5, 0.02);
    propeller p = test_propeller({{0.15, write_airfoil("e")}, {0.2, "e.af"}, {0.25, "e.af"}});
    for (const sta_res& r : solve(p)) EXPECT_EQ(r.cl(), 0.5);
    write_flat_polar("e.pol", 0.6, 0.02);
    p.goto_station(2);
    p.station().foil.polar_data.clear();
    for (const sta_res& r : solve(p)) {
        EXPECT_EQ(r.error(), 0);
        EXPECT_EQ(r.cl(), 0.6);
    }
    for (p.rewind(); !p.at_end(); p.next_station()) {
        double cl = 0, cd = 0;
        EXPECT_EQ(p.station().foil.polar_data.get_cl_cd(1e5, 0, cl, cd), 0);
        EXPECT_EQ(cl, 0.6);
    }
}

// ---- totals ----

namespace {

struct station_in {
    double radius, thrust, torque;
    int error;
};

tot_res sum(const std::vector<station_in>& stations, double velocity = 10, double speed = 3000,
            double diameter = 1) {
    propeller p;
    p.clear();
    p.diameter(diameter);
    station_results sta;
    for (const station_in& s : stations) {
        p.add_station(s.radius, 0.01, 0, 0, 0, "not set");
        sta.add_sta_res(s.thrust, s.torque, 0, 0, 0, s.error);
    }
    environment env(velocity, speed, 1.225, 1.7894e-05);
    results tot;  // starts with one all-zero record; the totals are appended
    analysis().sum_up(p, env, sta, tot);
    EXPECT_EQ(tot.size(), 2);
    tot.rewind();
    tot.next();
    return tot.data();
}

}  // namespace

// Stations at 0.1 and 0.5 m with 10 and 30 N/m, 1 and 3 N m/m: the interval
// of 0.4 m takes the mean of two good ends, the value of its good end when
// the other failed, and nothing when both failed.
TEST(Totals, TrapezoidWithFailedEnds) {
    const struct {
        int inner, outer;
        double thrust, torque;
        int errors;
    } cases[] = {
        {0, 0, 8, 0.8, 0},   // 0.4 (10 + 30) / 2
        {0, 2, 4, 0.4, 1},   // 0.4 * 10
        {4, 0, 12, 1.2, 1},  // 0.4 * 30; error 4 counts like any other
        {1, 3, 0, 0, 2},
    };
    for (const auto& c : cases) {
        const tot_res t = sum({{0.1, 10, 1, c.inner}, {0.5, 30, 3, c.outer}});
        EXPECT_NEAR(t.thrust(), c.thrust, 1e-12) << c.inner << c.outer;
        EXPECT_NEAR(t.torque(), c.torque, 1e-12);
        EXPECT_EQ(t.errors(), c.errors);
    }
}

// 3000 rpm: n = 50 1/s, omega = 100 pi; D = 1 m, V = 10 m/s, rho = 1.225.
TEST(Totals, DerivedValues) {
    const tot_res t = sum({{0.1, 10, 1, 0}, {0.5, 30, 3, 0}});
    EXPECT_EQ(t.rpm(), 3000);
    EXPECT_EQ(t.velocity(), 10);
    EXPECT_NEAR(t.power(), 2 * pi * 50 * 0.8, 1e-9);  // 251.327
    EXPECT_NEAR(t.power(), 251.327, 1e-3);
    EXPECT_NEAR(t.adv_ratio(), 0.2, 1e-15);
    EXPECT_NEAR(t.eff(), 8 * 10 / (80 * pi), 1e-12);
    EXPECT_NEAR(t.ct(), 8 / (1.225 * 2500), 1e-15);
    EXPECT_NEAR(t.cp(), 80 * pi / (1.225 * 125000), 1e-15);

    // A diameter of 0.5 m doubles J and scales the coefficients by D^4, D^5.
    const tot_res half = sum({{0.1, 10, 1, 0}, {0.5, 30, 3, 0}}, 10, 3000, 0.5);
    EXPECT_NEAR(half.adv_ratio(), 0.4, 1e-15);
    EXPECT_NEAR(half.ct(), 16 * t.ct(), 1e-12);
    EXPECT_NEAR(half.cp(), 32 * t.cp(), 1e-12);
}

TEST(Totals, DegenerateInputs) {
    const tot_res single = sum({{0.2, 10, 1, 2}});
    EXPECT_EQ(single.thrust(), 0);
    EXPECT_EQ(single.torque(), 0);
    EXPECT_EQ(single.power(), 0);
    EXPECT_TRUE(std::isnan(single.eff()));
    EXPECT_NEAR(single.adv_ratio(), 0.2, 1e-15);
    EXPECT_EQ(single.errors(), 1);

    const tot_res none = sum({});
    EXPECT_EQ(none.thrust(), 0);
    EXPECT_EQ(none.errors(), 0);

    const tot_res still = sum({{0.1, 10, 1, 0}, {0.5, 30, 3, 0}}, 10, 0);
    EXPECT_TRUE(std::isinf(still.adv_ratio()));
    EXPECT_FALSE(std::isfinite(still.ct()));
    EXPECT_EQ(still.thrust(), 8);
}

// The walk stops at the shorter of the two lists.
TEST(Totals, MoreStationsThanResults) {
    propeller p;
    p.clear();
    for (double r : {0.1, 0.5, 0.9}) p.add_station(r, 0.01, 0, 0, 0, "not set");
    station_results sta;
    sta.add_sta_res(10, 1, 0, 0, 0, 0);
    sta.add_sta_res(30, 3, 0, 0, 0, 0);
    environment env;
    results tot;
    tot.clear();
    analysis().sum_up(p, env, sta, tot);
    tot.rewind();
    EXPECT_NEAR(tot.data().thrust(), 8, 1e-12);
}
