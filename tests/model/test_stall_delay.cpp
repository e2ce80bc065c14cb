// Rotational stall delay: the factors and corrections of Snel et al. (1994)
// and Du and Selig (1998) against values worked by hand, the zero-lift angle
// read from a polar, and the models in a station's solution.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/analysis.h"
#include "core/stall_delay.h"

namespace {

const double pi = 2 * std::acos(0.0);

// cl = 0.1 (aoa + 4) up to 10 degrees, then flat at 1.4 (stalled); cd 0.02
// at zero lift, growing with the angle. Two Reynolds numbers.
polar stalling_polar() {
    polar p;
    for (double re : {5e4, 2e5})
        for (int a = -10; a <= 30; ++a)
            p.add_data(re, a, a <= 10 ? 0.1 * (a + 4) : 1.4, 0.02 + 0.001 * (a + 4) * (a + 4));
    return p;
}

}  // namespace

// By hand, for c/r 0.5, R/r 2, Lambda 1: Snel 3 (0.5)^2 = 0.75. Du and Selig:
// 1.6 * 0.5 / 0.1267 = 6.3141279; lift exponent 2 gives (1 - 0.25) / (1 + 0.25)
// = 0.6, so f_cl = (6.3141279 * 0.6 - 1) / (2 pi) = 0.4437999; drag exponent 1
// gives 1/3, f_cd = (6.3141279 / 3 - 1) / (2 pi) = 0.1758199.
TEST(StallDelay, FactorsByHand) {
    EXPECT_DOUBLE_EQ(snel_factor(0.5), 0.75);
    EXPECT_NEAR(du_selig_lift_factor(0.5, 2, 1), 0.4437999, 1e-7);
    EXPECT_NEAR(du_selig_drag_factor(0.5, 2, 1), 0.1758199, 1e-7);
    // Outboard (c/r 0.05 at R/r 10) the formula turns negative: -0.0586625.
    EXPECT_NEAR(du_selig_lift_factor(0.05, 10, 0.9), -0.0586625, 1e-7);
}

// At aoa 12, aoa0 -4: cl_inviscid = 2 pi * 16 pi / 180 = 1.7545963; with the
// polar's cl 0.9 the deficit is 0.8545963.
TEST(StallDelay, CorrectionsByHand) {
    const rotating_section sec{0.5, 2, 1};
    const struct {
        stall_delay_model model;
        double aoa, cl, cd, cl3d, cd3d;
    } cases[] = {
        // Snel: 0.9 + 0.75 * 0.8545963; drag unchanged.
        {stall_delay_model::snel, 12, 0.9, 0.1, 1.5409473, 0.1},
        // Du and Selig: 0.9 + 0.4437999 * 0.8545963; 0.1 - 0.1758199 * (0.1 - 0.02).
        {stall_delay_model::du_selig, 12, 0.9, 0.1, 1.2792697, 0.0859344},
        // Halfway through the fade (40 degrees): half of Snel's addition,
        // 0.9 + 0.5 * 0.75 * (2 pi * 44 pi / 180 - 0.9).
        {stall_delay_model::snel, 40, 0.9, 0.1, 2.3719275, 0.1},
        // Beyond the fade, below the zero-lift angle, or without a deficit:
        // nothing changes.
        {stall_delay_model::snel, 50, 0.9, 0.1, 0.9, 0.1},
        {stall_delay_model::du_selig, -6, -0.9, 0.1, -0.9, 0.1},
        {stall_delay_model::snel, 2, 0.9, 0.1, 0.9, 0.1},
        {stall_delay_model::none, 12, 0.9, 0.1, 0.9, 0.1},
    };
    for (const auto& c : cases) {
        double cl = c.cl, cd = c.cd;
        stall_delay_correct(c.model, sec, c.aoa, -4, 0.02, cl, cd);
        EXPECT_NEAR(cl, c.cl3d, 1e-7) << c.aoa;
        EXPECT_NEAR(cd, c.cd3d, 1e-7) << c.aoa;
    }
    // Du and Selig where their factors are negative: no change.
    double cl = 0.9, cd = 0.1;
    stall_delay_correct(stall_delay_model::du_selig, rotating_section{0.05, 10, 0.9}, 12, -4, 0.02,
                        cl, cd);
    EXPECT_EQ(cl, 0.9);
    EXPECT_EQ(cd, 0.1);
}

TEST(StallDelay, ZeroLiftAngleOfThePolar) {
    polar p = stalling_polar();
    p.add_data(1e6, -2, -0.1, 0.01);
    p.add_data(1e6, 0, 0.1, 0.03);
    const zero_lift z(p);
    double a0 = 0, cd0 = 0;
    z.at(5e4, a0, cd0);
    EXPECT_NEAR(a0, -4, 1e-12);
    EXPECT_NEAR(cd0, 0.02, 1e-12);
    z.at(1e6, a0, cd0);
    EXPECT_NEAR(a0, -1, 1e-12);
    EXPECT_NEAR(cd0, 0.02, 1e-12);
    z.at(6e5, a0, cd0);  // halfway between 2e5 and 1e6
    EXPECT_NEAR(a0, -2.5, 1e-12);
    z.at(1e3, a0, cd0);  // below the tables: the first
    EXPECT_NEAR(a0, -4, 1e-12);
}

// A stalled inboard station: the corrections raise its thrust; without a
// model the solution is bit for bit that of the default options, and a
// blade-angle offset is the same as a turned station.
TEST(StallDelay, InTheStationSolution) {
    const polar p = stalling_polar();
    environment env;
    env.rpm(6000);
    env.velocity(0);
    station_input st;
    st.radius = 0.03;
    st.chord = 0.02;
    st.angle = 30;
    st.blades = 2;
    st.tip_radius = 0.127;
    st.hub_radius = 0.02;
    analysis_options o;
    o.solver = solver_kind::robust;
    o.extend_polar = true;
    const sta_res plain = analysis::solve_station(p, st, env, o);
    ASSERT_EQ(plain.error(), station_error::none);
    ASSERT_GT(plain.aoa(), 10);  // stalled
    double thrust[3] = {};
    int k = 0;
    for (stall_delay_model m :
         {stall_delay_model::none, stall_delay_model::snel, stall_delay_model::du_selig}) {
        analysis_options with = o;
        with.stall_delay = m;
        const sta_res r = analysis::solve_station(p, st, env, with);
        ASSERT_EQ(r.error(), station_error::none);
        thrust[k++] = r.thrust();
    }
    EXPECT_EQ(thrust[0], plain.thrust());
    EXPECT_GT(thrust[1], 1.1 * plain.thrust());
    EXPECT_GT(thrust[2], 1.05 * plain.thrust());

    analysis_options offset = o;
    offset.pitch_offset = 1.9;
    station_input turned = st;
    turned.angle += 1.9;
    const sta_res a = analysis::solve_station(p, st, env, offset);
    const sta_res b = analysis::solve_station(p, turned, env, o);
    EXPECT_EQ(a.thrust(), b.thrust());
    EXPECT_EQ(a.torque(), b.torque());
    const std::vector<sta_res> many = analysis::solve_stations({{&p, st}}, env, offset);
    EXPECT_EQ(many[0].thrust(), b.thrust());
    analysis_options fixed;
    fixed.pitch_offset = -1;
    env.velocity(5);
    station_input less = st;
    less.angle -= 1;
    EXPECT_EQ(analysis::solve_stations({{&p, st}}, env, fixed)[0].thrust(),
              analysis::solve_station(p, less, env, analysis_options()).thrust());
}

// The bounds of the corrected coefficients over a range of angles hold every
// correction made in it: random ranges of angles, lift and drag, zero-lift
// angles and drags above their least, sections inboard and outboard (the
// lift's bound rises where the correction sets in, the drag's falls with Du
// and Selig). The zero-lift angles of the polar with a third table (as
// above) range from -4 to -1 degrees.
TEST(StallDelay, BoundsHoldEveryCorrection) {
    polar p = stalling_polar();
    p.add_data(1e6, -2, -0.1, 0.01);
    p.add_data(1e6, 0, 0.1, 0.03);
    double aoa0_lo = 0, aoa0_hi = 0, cd0_lo = 0, cd0_hi = 0;
    zero_lift(p).range(aoa0_lo, aoa0_hi, cd0_lo, cd0_hi);
    EXPECT_NEAR(aoa0_lo, -4, 1e-12);
    EXPECT_NEAR(aoa0_hi, -1, 1e-12);
    EXPECT_NEAR(cd0_lo, 0.02, 1e-12);
    EXPECT_NEAR(cd0_hi, 0.02, 1e-12);

    std::mt19937 rng(1994);
    std::uniform_real_distribution<double> u(0, 1);
    int widened = 0;
    for (stall_delay_model model : {stall_delay_model::snel, stall_delay_model::du_selig}) {
        for (int i = 0; i < 2000; ++i) {
            const rotating_section section{0.02 + 0.6 * u(rng), 1 + 9 * u(rng), 0.3 + 0.7 * u(rng)};
            const double aoa_lo = -20 + 80 * u(rng), aoa_hi = aoa_lo + 3 * u(rng);
            const double cl_lo = -1 + 2 * u(rng), cl_hi = cl_lo + 0.5 * u(rng);
            const double cd_lo = 0.01 + 0.2 * u(rng), cd_hi = cd_lo + 0.1 * u(rng);
            const double aoa0_least = -8 + 6 * u(rng), cd0_least = 0.005 + 0.05 * u(rng);
            coefficient_range c{cl_lo, cl_hi, cd_lo, cd_hi};
            stall_delay_bounds(model, section, aoa_lo, aoa_hi, aoa0_least, cd0_least, c);
            widened += c.cl_hi > cl_hi || c.cd_lo < cd_lo;
            EXPECT_EQ(c.cl_lo, cl_lo);
            EXPECT_EQ(c.cd_hi, cd_hi);
            for (int k = 0; k < 20; ++k) {
                double cl = cl_lo + (cl_hi - cl_lo) * u(rng), cd = cd_lo + (cd_hi - cd_lo) * u(rng);
                const double aoa = aoa_lo + (aoa_hi - aoa_lo) * u(rng);
                stall_delay_correct(model, section, aoa, aoa0_least + 2 * u(rng),
                                    cd0_least + 0.05 * u(rng), cl, cd);
                ASSERT_LE(cl, c.cl_hi) << i;
                ASSERT_GE(cl, c.cl_lo) << i;
                ASSERT_LE(cd, c.cd_hi) << i;
                ASSERT_GE(cd, c.cd_lo) << i;
            }
        }
    }
    EXPECT_GT(widened, 1000);  // the bounds are tested where they move
    // No model, or a section the corrections are not made for: nothing moves.
    for (const rotating_section section :
         {rotating_section{0.3, 2, 1}, rotating_section{0, 2, 1}}) {
        coefficient_range c{0.1, 0.2, 0.02, 0.03};
        const bool none = section.chord_over_radius > 0;
        stall_delay_bounds(none ? stall_delay_model::none : stall_delay_model::snel, section, 10,
                           12, -4, 0.01, c);
        EXPECT_EQ(c.cl_hi, 0.2);
        EXPECT_EQ(c.cd_lo, 0.02);
    }
}
