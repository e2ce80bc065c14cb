// The International Standard Atmosphere of ICAO Doc 7488/3, "Manual of the
// ICAO Standard Atmosphere (extended to 80 kilometres)", 3rd edition, 1993,
// identical in these layers to ISO 2533:1975 "Standard Atmosphere":
//   - sea level: T0 = 288.15 K, p0 = 101325 Pa, g0 = 9.80665 m/s^2,
//     R = 287.05287 J/(kg*K) (specific gas constant of dry air);
//   - troposphere, geopotential altitude H from -5 km to 11 km: the
//     temperature falls by 6.5 K per km, T = T0 - 0.0065 H, and
//     p = p0 (T/T0)^(g0/(R*0.0065));
//   - lower stratosphere, 11 km to 20 km: isothermal at 216.65 K,
//     p = p11 exp(-g0 (H - 11000) / (R * 216.65)).
// Density from the gas law rho = p / (R T). Viscosity by Sutherland's law
// (W. Sutherland, "The viscosity of gases and molecular force",
// Philosophical Magazine, series 5, vol. 36, 1893, pp. 507-531) with the
// constants the ICAO manual uses: mu = beta_s T^(3/2) / (T + S),
// beta_s = 1.458e-6 kg/(m*s*K^(1/2)), S = 110.4 K.
#include "core/atmosphere.h"

#include <cmath>

namespace {

constexpr double sea_level_temperature = 288.15;  // K
constexpr double sea_level_pressure = 101325;     // Pa
constexpr double gravity = 9.80665;               // m/s^2
constexpr double gas_constant = 287.05287;        // J/(kg*K)
constexpr double lapse_rate = 0.0065;             // K/m, troposphere
constexpr double tropopause = 11000;              // m
constexpr double tropopause_temperature = sea_level_temperature - lapse_rate * tropopause;
constexpr double sutherland_beta = 1.458e-6;  // kg/(m*s*K^0.5)
constexpr double sutherland_s = 110.4;        // K

// Standard temperature and pressure at the geopotential altitude.
void standard_layers(double altitude, double& temperature, double& pressure) {
    const double exponent = gravity / (gas_constant * lapse_rate);
    if (altitude <= tropopause) {
        temperature = sea_level_temperature - lapse_rate * altitude;
        pressure = sea_level_pressure * std::pow(temperature / sea_level_temperature, exponent);
        return;
    }
    const double p11 =
        sea_level_pressure * std::pow(tropopause_temperature / sea_level_temperature, exponent);
    temperature = tropopause_temperature;
    pressure = p11 * std::exp(-gravity * (altitude - tropopause) /
                              (gas_constant * tropopause_temperature));
}

}  // namespace

double sutherland_viscosity(double temperature) {
    return sutherland_beta * std::pow(temperature, 1.5) / (temperature + sutherland_s);
}

atmosphere_error standard_atmosphere(double altitude, const temperature_choice& temperature,
                                     air_state& air) {
    if (!std::isfinite(altitude) || !std::isfinite(temperature.value))
        return atmosphere_error::not_finite;
    if (altitude < isa_lowest_altitude || altitude > isa_highest_altitude)
        return atmosphere_error::altitude_out_of_range;
    double t = 0, p = 0;
    standard_layers(altitude, t, p);
    if (temperature.kind == temperature_choice::offset) t += temperature.value;
    if (temperature.kind == temperature_choice::absolute) t = temperature.value;
    if (!(t > 0)) return atmosphere_error::temperature_not_positive;
    air.temperature = t;
    air.pressure = p;
    air.density = p / (gas_constant * t);
    air.viscosity = sutherland_viscosity(t);
    return atmosphere_error::none;
}
