// The International Standard Atmosphere up to 20 km: the troposphere and the
// lower stratosphere, with the dynamic viscosity of air by Sutherland's law.
// It gives an operating point its density and viscosity from an altitude,
// optionally at another temperature than the standard one.
#ifndef TWIRLO_ATMOSPHERE_H
#define TWIRLO_ATMOSPHERE_H

// The air at one altitude.
struct air_state {
    double temperature = 0;  // K
    double pressure = 0;     // Pa
    double density = 0;      // kg/m^3
    double viscosity = 0;    // N*s/m^2 (Pa*s)
};

enum class atmosphere_error {
    none,
    altitude_out_of_range,     // outside isa_lowest_altitude ... isa_highest_altitude
    temperature_not_positive,  // the resulting absolute temperature is 0 K or less
    not_finite,                // an input is no finite number
};

// Geopotential altitudes the model covers, in metres: from the bottom of the
// standard's tables to the top of the isothermal layer.
constexpr double isa_lowest_altitude = -5000;
constexpr double isa_highest_altitude = 20000;

// How the temperature departs from the standard's at the altitude.
struct temperature_choice {
    enum kind_t { standard, offset, absolute } kind = standard;
    double value = 0;  // offset: K (or degrees Celsius) added; absolute: K
};

// The standard atmosphere at the geopotential altitude (m). With a
// temperature other than the standard one the pressure stays the
// standard's at that altitude; density follows from the gas law and the
// viscosity from Sutherland's law at the temperature used.
atmosphere_error standard_atmosphere(double altitude, const temperature_choice& temperature,
                                     air_state& air);

// Dynamic viscosity of air (N*s/m^2) at the absolute temperature T (K), by
// Sutherland's law.
double sutherland_viscosity(double temperature);

#endif
