// An electric motor on its supply, and the operating point at which it drives
// a propeller: the rpm where the motor's shaft torque equals the propeller's
// torque from the analysis.
//
// The motor is the three-constant DC motor (M. Drela, "First-Order DC
// Electric Motor Model", MIT Aero & Astro, 2007): with the speed constant Kv,
// the winding resistance R and the no-load current I0, at shaft speed omega
// (rad/s) and terminal voltage U
//   current          I = (U - omega/Kv) / R        (Kv in rad/s per volt)
//   shaft torque     Q = (I - I0) / Kv
//   shaft power      Q omega,   electric power U I.
// The supply is a battery of voltage Ub behind a series resistance Rs
// (battery and controller) and a throttle t, the fraction of the battery
// voltage that reaches the motor (an ideal speed controller): the motor sees
// the source voltage Us = t Ub less the drop over Rs, so that
//   I = (Us - omega/Kv) / (R + Rs),   U = Us - I Rs,
// and the supply delivers Us I.
#ifndef TWIRLO_MOTOR_H
#define TWIRLO_MOTOR_H

#include <string>
#include <vector>

#include "core/analysis.h"
#include "core/environment.h"
#include "core/propeller.h"
#include "core/results.h"
#include "core/savefile.h"

// The motor's constants, as its motor file (.mot) holds them.
struct motor {
    std::string name = "not set";
    double kv = 1000;              // speed constant, rpm per volt
    double resistance = 0.1;       // winding resistance R, ohm
    double no_load_current = 0.5;  // I0, A
    double max_current = 0;        // Imax, A; 0: no limit

    bool operator==(const motor& o) const {
        return name == o.name && kv == o.kv && resistance == o.resistance &&
               no_load_current == o.no_load_current && max_current == o.max_current;
    }
};

// What is wrong with a motor file or a motor's values.
enum class motor_error : int {
    none = 0,
    no_file = 1,               // the file cannot be read
    missing_value,             // fewer than the name and four numbers
    not_a_number,              // a value line holds no finite number (or more than one)
    kv_not_positive,           // Kv <= 0
    resistance_not_positive,   // R <= 0
    no_load_current_negative,  // I0 < 0
    max_current_negative,      // Imax < 0
    name_not_one_line,         // the name holds a line end (saving only)
};

// The problem in words, for messages ("" for none).
std::string motor_error_text(motor_error e);

// Whether the motor's values make a motor of the model.
motor_error check_motor(const motor& m);

// The motor file: the name, then Kv, R, I0 and Imax, one per line, written
// with "%g". Lines after the fifth are ignored. A file that is refused
// leaves m as it was.
motor_error load_motor(const std::string& filename, motor& m);
// Refuses (writing nothing) a motor that check_motor refuses, with
// not_written standing for that; otherwise the atomic save's result.
save_status save_motor(const std::string& filename, const motor& m);
std::string motor_file_text(const motor& m);

// The battery and what lies between it and the motor.
struct supply {
    double volts = 11.1;    // battery voltage Ub, V
    double resistance = 0;  // battery and controller in series, Rs, ohm
    double throttle = 1;    // fraction of Ub reaching the motor, (0, 1]
};

enum class supply_error : int {
    none = 0,
    volts_not_positive,
    resistance_negative,
    throttle_out_of_range,  // not in (0, 1]
};

std::string supply_error_text(supply_error e);
supply_error check_supply(const supply& s);

// The motor on its supply at one shaft speed.
struct motor_state {
    double rpm = 0;
    double voltage = 0;         // at the motor's terminals, V
    double current = 0;         // A
    double torque = 0;          // shaft torque, N m
    double shaft_power = 0;     // W
    double electric_power = 0;  // delivered by the supply (Us I), W
    double efficiency = 0;      // shaft power over U I
};

motor_state motor_at(const motor& m, const supply& s, double rpm);
// The speed at which the shaft torque is 0 (the current is I0); 0 or less
// when the supply cannot even turn the unloaded motor.
double no_load_rpm(const motor& m, const supply& s);

// How a match ended.
enum class match_outcome : int {
    matched = 0,
    // The propeller needs more torque than the motor gives at every rpm where
    // it can be analysed: the balance lies below them, in blades stalled
    // beyond their polars.
    motor_too_weak,
    // The motor gives more torque than the propeller takes up to the no-load
    // speed: the air drives the propeller faster than the motor would turn.
    motor_too_strong,
    // The analysis fails at every rpm up to the no-load speed, or where the
    // balance lies.
    analysis_failed,
    // The propeller's torque jumps across the motor's (stations failing on
    // one side): no rpm balances them within the tolerance.
    torque_jump,
    // The supply does not turn the motor at all (no-load speed <= 0).
    motor_cannot_turn,
    // Bad inputs: the motor's or the supply's values (see their checks).
    bad_motor,
    bad_supply,
};

std::string match_outcome_text(match_outcome o);
// The outcome's name for programs ("matched", "motor_too_weak", ... as the
// enumerators are spelt).
const char* match_outcome_name(match_outcome o);

// One operating point of motor and propeller.
struct match_point {
    match_outcome outcome = match_outcome::analysis_failed;
    double velocity = 0;  // m/s
    motor_state motor;    // at the matched rpm (motor.rpm)
    tot_res propeller;    // the analysis at the matched rpm
    double balance = 0;   // (motor torque - propeller torque) / motor torque
    double prop_efficiency = 0;
    double total_efficiency = 0;  // thrust power over the supply's power
    double grams_per_watt = 0;    // thrust (as mass, g) per watt of the supply
    bool over_limit = false;      // the current exceeds Imax (Imax > 0)
    // Without a match: the rpm range where the analysis gave a torque (both
    // 0 when nowhere), and the no-load speed.
    double analysed_from = 0, analysed_to = 0;
    double no_load = 0;
};

// The relative difference of the two torques that a matched point keeps at
// most.
constexpr double match_tolerance = 1e-4;
// How many speeds the search looks at first, evenly up to the no-load speed.
constexpr int match_scan_points = 32;

// The operating point at flight velocity `velocity` with the environment's
// density and viscosity (its rpm and velocity are not used). Speeds from 0
// (not included) up to the no-load speed are scanned; the first change from
// more motor torque to more propeller torque between two analysed speeds
// with no failed speed between them is solved with a bracketing root finder
// (TOMS Algorithm 748 from Boost.Math), which cannot lose a balance once it
// is bracketed; failed speeds between the two sides are looked at closer.
// The rpm is then rounded to the six digits that results are written with,
// and the point is the analysis at that rpm.
match_point match_motor(const propeller& prop, const environment& env, const motor& m,
                        const supply& s, const analysis_options& options, double velocity);

// The same with the polars the propeller's stations hold now, none reloaded
// from its file: a station whose flag in `loaded` (one per station, hub to
// tip) is false fails with error 4, as in analysis::bet.
match_point match_motor(const propeller& prop, const std::vector<char>& loaded,
                        const environment& env, const motor& m, const supply& s,
                        const analysis_options& options, double velocity);

// The same at each velocity, in their order, on up to `workers` threads
// (0: one per core).
std::vector<match_point> match_motor(const propeller& prop, const environment& env, const motor& m,
                                     const supply& s, const analysis_options& options,
                                     const std::vector<double>& velocities, int workers = 1);

// Grams of thrust per watt: thrust over the standard gravity, in g.
constexpr double standard_gravity = 9.80665;  // m/s^2

#endif
