// Designing a propeller: the blade of minimum induced loss for a required
// thrust or shaft power at one operating point (C. N. Adkins and
// R. H. Liebeck, "Design of optimum propellers", Journal of Propulsion and
// Power 10(5), 1994), and reshaping an existing blade for another diameter
// or pitch.
#ifndef TWIRLO_DESIGN_H
#define TWIRLO_DESIGN_H

#include <string>
#include <utility>
#include <vector>

#include "core/airfoil.h"
#include "core/polar.h"
#include "core/propeller.h"

// How the design lift coefficient of the stations is chosen.
enum class design_cl_kind {
    constant,    // one value for every station
    per_radius,  // a list over r/R, interpolated linearly, its end values beyond its ends
    best         // where the polar's cl/cd is largest at the station's Reynolds number
};

// What the design is asked to deliver.
enum class design_target { thrust, power };

struct design_input {
    std::string name = "MIL design";
    int blades = 2;
    double diameter = 0;      // m
    double hub_diameter = 0;  // m; the innermost station stands at half of it
    double rpm = 0;
    double velocity = 0;  // m/s; a design needs a flight speed
    double density = 1.225;
    double viscosity = 1.7894e-05;
    design_target target = design_target::thrust;
    double thrust = 0;         // N, when the thrust is given
    double power = 0;          // W, when the shaft power is given
    std::string airfoil_file;  // named at every station of the designed propeller
    polar pol;                 // the polar of that airfoil
    design_cl_kind cl_kind = design_cl_kind::constant;
    double cl = 0.5;                               // constant
    std::vector<std::pair<double, double>> cl_at;  // per_radius: (r/R, cl), r/R ascending
    int stations = 25;
    // Prandtl's tip and hub loss factor, as the analysis applies it with tip
    // loss on; off, the stations carry the load of an infinite blade count.
    bool loss = true;
};

// How a design ended; every outcome but `designed` writes no propeller.
enum class design_status {
    designed,
    static_design,          // no flight speed: the method needs one
    bad_input,              // a value outside its range (detail names it)
    no_polar,               // the airfoil's polar holds no table
    cl_unattainable,        // the polar does not reach the design cl at a station
    reynolds_out_of_range,  // a station's Reynolds number lies outside the polar
    thrust_unattainable,    // no displacement velocity gives the thrust
    chord_too_large,        // a chord beyond the blade radius, or blades that overlap
    no_convergence          // the displacement velocity did not settle
};

// One station of a design.
struct design_station {
    double radius = 0;  // m
    double chord = 0;   // m
    double angle = 0;   // blade angle, degrees
    double phi = 0;     // inflow angle, degrees
    double aoa = 0;     // degrees
    double cl = 0;
    double cd = 0;
    double reynolds = 0;
    double loss_factor = 1;
    double thrust = 0;  // N/m, all blades
    double torque = 0;  // N m/m, all blades
};

struct design_report {
    design_status status = design_status::bad_input;
    std::string detail;  // what was wrong, for the outcomes other than designed
    int station = 0;     // the station (1 = hub) an outcome is about; 0: none
    int passes = 0;      // passes of the displacement velocity iteration
    double zeta = 0;     // displacement velocity ratio v'/V
    double thrust = 0, torque = 0, power = 0;
    double advance_ratio = 0, efficiency = 0, ct = 0, cp = 0;
    std::vector<design_station> stations;  // hub to tip
};

// The design. The station radii are spaced by the cosine rule between the hub
// and the tip (close where the load changes fast), held to the six digits
// that the propeller file keeps, so that the file's propeller is the one
// designed. Thrust and power are the trapezoid sums of the station loads over
// the stations, as the analysis sums them.
design_report design_propeller(const design_input& in);

// The polar that a design with the airfoil file uses: the one of the polar
// file the airfoil file names (as the analysis reads it; the coordinates
// file is not needed). Returns an airfoil_load code: loaded, not_opened (the
// airfoil file) or no_polar; polar_file is the polar file's name when the
// airfoil file was read.
int design_polar(const std::string& airfoil_file, polar& pol, std::string& polar_file);

// The designed propeller: chord and blade angle per station, the airfoil file
// at every station. Only for a report whose status is designed.
propeller designed_propeller(const design_input& in, const design_report& report);

// The outcome in words, for the front ends, and its name ("designed",
// "static_design", ... as the enumerators are spelt).
std::string design_message(const design_report& report);
const char* design_status_name(design_status status);
// The report of a design as text: the totals, one per line, then the table
// of the stations.
std::string design_report_text(const design_report& report);

// The design lift coefficients of a list over r/R read from a text file: one
// "r/R cl" pair per line, "#" starts a comment. Returns 0, 1 when the file
// cannot be read, 2 when a line is no pair or r/R does not ascend (line set
// to its number).
int read_cl_list(const std::string& filename, std::vector<std::pair<double, double>>& list,
                 int& line);

// Reshaping an existing blade.
struct reshape_input {
    double diameter = 0;  // new diameter, m; 0 keeps it
    enum class pitch_change { none, pitch, offset } change = pitch_change::none;
    double pitch = 0;         // m, geometric pitch at 0.75 R
    double angle_offset = 0;  // degrees, added to every station
};

enum class reshape_status {
    reshaped,
    bad_input,       // a diameter or pitch that is not positive
    no_stations,     // the propeller has no station
    no_pitch_at_075  // 0.75 R lies outside the stations, or the pitch there is not positive
};

// Scales radii, chords and offsets with the new diameter, then either scales
// every station's geometric pitch (2 pi r tan angle) so that the pitch at
// 0.75 R (linear between the stations) becomes the given one, or adds the
// angle to every station. The propeller is unchanged unless reshaped.
reshape_status reshape_propeller(propeller& prop, const reshape_input& in);

std::string reshape_message(reshape_status status);
const char* reshape_status_name(reshape_status status);

// The geometric pitch at 0.75 R, linear in the radius between the stations;
// false when 0.75 R lies outside them.
bool pitch_at_075(propeller& prop, double& pitch);

#endif
