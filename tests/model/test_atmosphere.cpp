// The International Standard Atmosphere against the published table values
// of ICAO Doc 7488/3 (1993), by geopotential altitude (the same as ISO
// 2533:1975 and the U.S. Standard Atmosphere 1976 below 32 km). The tables
// give four to five significant digits: the tolerances are half a unit of
// the last digit printed there.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/atmosphere.h"

namespace {

struct isa_row {
    double altitude;     // m
    double temperature;  // K
    double pressure;     // Pa
    double density;      // kg/m^3
    double viscosity;    // N*s/m^2
};

const isa_row published[] = {
    {0, 288.15, 101325, 1.2250, 1.7894e-5},       {1000, 281.65, 89874.6, 1.1116, 1.7578e-5},
    {5000, 255.65, 54019.9, 0.73612, 1.6281e-5},  {11000, 216.65, 22632.1, 0.36392, 1.4216e-5},
    {15000, 216.65, 12044.6, 0.19367, 1.4216e-5},
};

TEST(Atmosphere, PublishedTableValues) {
    for (const isa_row& row : published) {
        SCOPED_TRACE(row.altitude);
        air_state air;
        ASSERT_EQ(atmosphere_error::none, standard_atmosphere(row.altitude, {}, air));
        EXPECT_NEAR(row.temperature, air.temperature, 0.005);
        EXPECT_NEAR(row.pressure, air.pressure, 0.1);
        EXPECT_NEAR(row.density, air.density, row.density < 1 ? 0.000005 : 0.00005);
        EXPECT_NEAR(row.viscosity, air.viscosity, 0.00005e-5);
    }
}

// Sea level is the environment's default operating air.
TEST(Atmosphere, SeaLevelIsTheDefaultEnvironment) {
    air_state air;
    ASSERT_EQ(atmosphere_error::none, standard_atmosphere(0, {}, air));
    EXPECT_NEAR(1.225, air.density, 5e-5);
    EXPECT_NEAR(1.7894e-05, air.viscosity, 5e-10);
}

// Another temperature keeps the standard pressure of the altitude: ISA+15 at
// sea level is 303.15 K, density p0/(R T) = 1.16439, and the same as 303.15 K
// given absolutely.
TEST(Atmosphere, TemperatureOffsetAndAbsolute) {
    air_state warm, absolute;
    ASSERT_EQ(atmosphere_error::none,
              standard_atmosphere(0, {temperature_choice::offset, 15}, warm));
    ASSERT_EQ(atmosphere_error::none,
              standard_atmosphere(0, {temperature_choice::absolute, 303.15}, absolute));
    EXPECT_NEAR(303.15, warm.temperature, 1e-9);
    EXPECT_NEAR(101325, warm.pressure, 1e-6);
    EXPECT_NEAR(1.16439, warm.density, 5e-6);
    EXPECT_DOUBLE_EQ(warm.density, absolute.density);
    EXPECT_DOUBLE_EQ(warm.viscosity, absolute.viscosity);
    EXPECT_GT(warm.viscosity, 1.7894e-5);  // gases grow more viscous when warmer
}

TEST(Atmosphere, RefusesWhatItDoesNotCover) {
    air_state air;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(atmosphere_error::altitude_out_of_range, standard_atmosphere(20001, {}, air));
    EXPECT_EQ(atmosphere_error::altitude_out_of_range, standard_atmosphere(-5001, {}, air));
    EXPECT_EQ(atmosphere_error::not_finite, standard_atmosphere(nan, {}, air));
    EXPECT_EQ(atmosphere_error::temperature_not_positive,
              standard_atmosphere(0, {temperature_choice::offset, -288.15}, air));
    EXPECT_EQ(atmosphere_error::temperature_not_positive,
              standard_atmosphere(0, {temperature_choice::absolute, 0}, air));
}

// Sutherland's law at its reference point and against a value of the
// table at 216.65 K.
TEST(Atmosphere, Sutherland) {
    EXPECT_NEAR(1.7894e-5, sutherland_viscosity(288.15), 5e-10);
    EXPECT_NEAR(1.4216e-5, sutherland_viscosity(216.65), 5e-10);
}

}  // namespace
