// Coefficients beyond a polar's table: the table itself untouched, the
// Viterna-Corrigan continuation and the flat plate by hand, continuity all
// round the circle, the nearest Reynolds number, and what stays a failure.
#include <gtest/gtest.h>

#include <cmath>

#include "core/polar.h"
#include "core/polar_extension.h"

namespace {

const double cd_max = 1.2;

// Two Reynolds numbers; 100000 from -10 to 20 degrees, ending in cl 1.2, cd
// 0.05 at 20 and starting with cl -0.5, cd 0.03 at -10; 200000 from -5 to
// 15 degrees.
polar two_tables() {
    polar p;
    for (int a = -10; a <= 20; ++a) {
        const double cl = a == -10 ? -0.5 : a == 20 ? 1.2 : 0.3 + 0.08 * a;
        const double cd = a == -10 ? 0.03 : a == 20 ? 0.05 : 0.012 + 0.0001 * a * a;
        p.add_data(1e5, a, cl, cd);
    }
    for (int a = -5; a <= 15; ++a) p.add_data(2e5, a, 0.35 + 0.09 * a, 0.01 + 0.0001 * a * a);
    return p;
}

struct lookup {
    int code;
    double cl, cd;
    bool extended;
};

lookup at(const polar& p, double re, double aoa) {
    lookup r{0, -7, -7, false};
    r.code = extended_cl_cd(p, re, aoa, cd_max, r.cl, r.cd, r.extended);
    return r;
}

}  // namespace

TEST(PolarExtension, InsideTheTableItIsTheTable) {
    const polar p = two_tables();
    for (double re : {1e5, 1.3e5, 2e5})
        for (double a : {-5.0, -2.5, 0.0, 7.25, 15.0}) {
            double cl = 0, cd = 0;
            ASSERT_EQ(p.get_cl_cd(re, a, cl, cd), 0);
            const lookup r = at(p, re, a);
            EXPECT_EQ(r.code, 0);
            EXPECT_FALSE(r.extended);
            EXPECT_EQ(r.cl, cl);
            EXPECT_EQ(r.cd, cd);
        }
}

// Hand values (Viterna and Corrigan fitted to the last point, cd_max 1.2):
// at 45 deg from (20, 1.2, 0.05): A2 = 0.315413, B2 = -0.0961744, so cl =
// 0.6 + A2 cos^2/sin = 0.823030 and cd = 0.6 + B2 cos = 0.531995. At -40
// deg, mirrored from (-10, -0.5, 0.03): cl -0.639070, cd 0.491000. The flat
// plate: cl 0 and cd cd_max at +-90; at 135 deg cl = 1.2 sin cos = -0.6 and
// cd = 1.2 sin^2 + 0.03 cos^2 = 0.615 (0.03, the smaller end drag, at 180).
TEST(PolarExtension, ViternaCorriganAndTheFlatPlate) {
    const polar p = two_tables();
    const struct {
        double aoa, cl, cd;
    } cases[] = {
        {45, 0.823030, 0.531995},
        {-40, -0.639070, 0.491000},
        {90, 0, 1.2},
        {-90, 0, 1.2},
        {135, -0.6, 0.615},
        {180, 0, 0.03},
        {-180, 0, 0.03},
        {225, 0.6, 0.615},  // = -135 degrees
    };
    for (const auto& c : cases) {
        const lookup r = at(p, 1e5, c.aoa);
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(r.extended);
        EXPECT_NEAR(r.cl, c.cl, 1e-6) << c.aoa;
        EXPECT_NEAR(r.cd, c.cd, 1e-6) << c.aoa;
    }
}

// Walking the whole circle in steps of 0.01 degree at several Reynolds
// numbers (inside, between and beyond the tables), no step of cl or cd is
// larger than the table's own steepest slope allows (0.62 per degree, from
// 19 to 20 degrees: 0.0062 a step): the continuation joins the table and
// itself without jumps. The drag stays positive.
TEST(PolarExtension, ContinuousAllRound) {
    const polar p = two_tables();
    for (double re : {5e4, 1e5, 1.5e5, 2e5, 1e6}) {
        lookup prev = at(p, re, -180);
        for (int i = 1; i <= 36000; ++i) {
            const double a = -180 + i * 0.01;
            const lookup r = at(p, re, a);
            ASSERT_EQ(r.code, 0);
            EXPECT_LT(std::fabs(r.cl - prev.cl), 0.0063) << re << " " << a;
            EXPECT_LT(std::fabs(r.cd - prev.cd), 0.0063) << re << " " << a;
            EXPECT_GT(r.cd, 0) << re << " " << a;
            prev = r;
        }
    }
}

// Reynolds numbers beyond the tables take the nearest table; between two
// tables an angle beyond one of them continues that one and interpolates.
TEST(PolarExtension, NearestReynoldsNumber) {
    const polar p = two_tables();
    const lookup low = at(p, 10, 5), high = at(p, 1e9, 5);
    EXPECT_TRUE(low.extended && high.extended);
    EXPECT_NEAR(low.cl, 0.7, 1e-12);
    EXPECT_NEAR(high.cl, 0.8, 1e-12);
    const lookup beyond_upper = at(p, 1.5e5, 18);  // 200000 ends at 15
    const lookup lower_table = at(p, 1e5, 18), upper_table = at(p, 2e5, 18);
    EXPECT_TRUE(beyond_upper.extended);
    EXPECT_FALSE(lower_table.extended);
    EXPECT_NEAR(beyond_upper.cl, 0.5 * (lower_table.cl + upper_table.cl), 1e-12);
    EXPECT_NEAR(beyond_upper.cd, 0.5 * (lower_table.cd + upper_table.cd), 1e-12);
}

TEST(PolarExtension, WhatStillFails) {
    const polar p = two_tables();
    const lookup nan_angle = at(p, 1e5, std::nan(""));
    EXPECT_EQ(nan_angle.code, 2);
    EXPECT_EQ(nan_angle.cl, -7);
    EXPECT_EQ(at(p, std::nan(""), 5).code, 1);
    EXPECT_EQ(at(p, INFINITY, 5).code, 1);
    EXPECT_EQ(at(polar(), 1e5, 5).code, 1);
    // A single entry: both sides continue from it.
    polar one;
    one.add_data(1e5, 4, 0.7, 0.02);
    EXPECT_EQ(at(one, 3e5, 4).cl, 0.7);
    EXPECT_NEAR(at(one, 1e5, 90).cd, cd_max, 1e-12);
    EXPECT_NEAR(at(one, 1e5, -90).cd, cd_max, 1e-12);
}

TEST(PolarExtension, BroadsideDrag) {
    EXPECT_NEAR(broadside_drag(6), 1.218, 1e-12);
    EXPECT_NEAR(broadside_drag(50), 2.01, 1e-12);
    EXPECT_EQ(broadside_drag(51), 2.01);
    EXPECT_EQ(broadside_drag(INFINITY), 2.01);
}

// A table that starts or ends at 0 degrees: just outside it the coefficients
// continue from the table's end point (the continuation leaves the end
// angle's value unchanged in the limit), whichever side of 0 the table lies.
TEST(PolarExtension, ContinuousWhereTheTableEndsAtZero) {
    const struct {
        const char* what;
        double from, to;  // the table's angles
        double outside;   // an angle just outside it, next to 0
    } cases[] = {
        {"table starting at 0", 0, 10, -0.01},
        {"table ending at 0", -10, 0, 0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        polar p;
        for (double a = c.from; a <= c.to; a += 1) p.add_data(1e5, a, 0.4 + 0.1 * a, 0.01);
        const lookup r = at(p, 1e5, c.outside);
        ASSERT_EQ(r.code, 0);
        EXPECT_TRUE(r.extended);
        EXPECT_NEAR(r.cl, 0.4, 1e-3);
        EXPECT_NEAR(r.cd, 0.01, 1e-3);
    }
}
