// What makes an analysis result doubtful: a tip Mach number at which the
// incompressible polars no longer hold, stations whose Reynolds number or
// angle of attack lies outside their polar's table (also those the extended
// polar answered), and failed stations by reason. The front ends turn these
// into messages.
#ifndef TWIRLO_CHECKS_H
#define TWIRLO_CHECKS_H

#include <array>
#include <vector>

#include "core/environment.h"
#include "core/propeller.h"
#include "core/results.h"

// The air temperature (K) that the environment's viscosity gives by
// Sutherland's law, mu = 1.716e-5 (T / 273.15)^1.5 (273.15 + 110.4) / (T + 110.4)
// (W. Sutherland, "The viscosity of gases and molecular force", Philosophical
// Magazine 36, 1893; constants as in F. M. White, "Viscous Fluid Flow", 2006),
// limited to 150 .. 1000 K; 288.15 K for the default 1.7894e-5.
double air_temperature(double viscosity);
// The speed of sound at that temperature, sqrt(1.4 * 287.05 * T), m/s.
double speed_of_sound(const environment& env);
// The Mach number of the blade tip's helical speed, sqrt((pi n D)^2 + V^2) / a.
double tip_mach(const environment& env, double diameter);
// Above this the sections' compressibility matters and the polars do not hold.
constexpr double tip_mach_limit = 0.7;

struct station_checks {
    // Stations (numbered from 1 at the hub) whose Reynolds number, or angle
    // of attack, lies outside their polar's table: failed ones and those the
    // extended polar answered.
    std::vector<int> reynolds_outside;
    std::vector<int> aoa_outside;
    // Failed stations by their error code (index: station_error code; 0 unused).
    std::array<int, 5> failed{};
    int failed_total() const { return failed[1] + failed[2] + failed[3] + failed[4]; }
};

// The checks of an analysis's station results against the propeller's
// stations and the polars that the analysis loaded into them. Leaves the
// propeller's cursor on its end.
station_checks check_stations(propeller& prop, station_results& sta);

#endif
