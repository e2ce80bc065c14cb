// Checks of doubtful analysis results: the air's temperature and speed of
// sound behind the tip Mach number, and the stations outside their polar's
// table counted and named, failed or answered by the extended polar.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "core/analysis.h"
#include "core/checks.h"
#include "test_support.h"

namespace fs = std::filesystem;

// Sutherland's law gives 1.7894e-5 N s/m^2 at 288.15 K (the standard
// atmosphere at sea level), where the speed of sound is 340.29 m/s;
// 1.8462e-5 at 300 K (tables of air: 1.846e-5).
TEST(Checks, TemperatureAndSpeedOfSound) {
    EXPECT_NEAR(air_temperature(1.7894e-5), 288.15, 0.05);
    EXPECT_NEAR(air_temperature(1.8462e-5), 300, 0.1);
    EXPECT_EQ(air_temperature(0), 150);
    EXPECT_EQ(air_temperature(1), 1000);
    environment env;  // 1.225 kg/m^3, 1.7894e-5, 3000 rpm, 10 m/s
    EXPECT_NEAR(speed_of_sound(env), 340.29, 0.02);
    // Tip: pi * 50/s * 0.5 m = 78.54 m/s; with 10 m/s 79.17 m/s.
    EXPECT_NEAR(tip_mach(env, 0.5), 79.17 / 340.29, 1e-4);
}

// The sample propeller at standstill: the written method fails at every
// station, beyond the polar's Reynolds numbers near the tip and its angles
// near the hub; with the robust solver and the extended polar nothing fails,
// and the stations the extension answered are named all the same.
TEST(Checks, StationsOutsideTheirPolar) {
    const fs::path previous = fs::current_path();
    fs::current_path(source_dir() + "/data");
    propeller prop("./propellers/sample_10x6.prop");
    environment env("./environments/sample.env");
    env.velocity(0);
    analysis a;
    station_results sta;
    a.bet(prop, env, sta);
    const station_checks plain = check_stations(prop, sta);
    EXPECT_EQ(plain.failed_total(), 12);
    EXPECT_EQ(plain.failed[station_error::reynolds_out_of_range], 7);
    EXPECT_EQ(plain.failed[station_error::aoa_out_of_range], 5);
    EXPECT_EQ(plain.aoa_outside, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(plain.reynolds_outside, (std::vector<int>{6, 7, 8, 9, 10, 11, 12}));
    EXPECT_TRUE(prop.at_end());

    analysis_options o;
    o.solver = solver_kind::robust;
    o.extend_polar = true;
    a.options(o);
    env.rpm(40000);
    a.bet(prop, env, sta);
    const station_checks ext = check_stations(prop, sta);
    EXPECT_EQ(ext.failed_total(), 0);
    EXPECT_EQ(ext.aoa_outside, (std::vector<int>{1, 2}));
    EXPECT_EQ(ext.reynolds_outside, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    fs::current_path(previous);
}
