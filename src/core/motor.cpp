// The three-constant DC motor on its supply, its motor file (.mot), and the
// matching of motor and propeller torque.
#include "core/motor.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include <boost/math/tools/toms748_solve.hpp>

#include "core/constants.h"
#include "core/parallel.h"
#include "core/textio.h"

// ---------------------------------------------------------------------------
// The motor and its file

std::string motor_error_text(motor_error e) {
    // The switch has no default case, so a compiler that checks enum switches can point out an
    // error code added without its text. The return after it catches values outside the enum.
    switch (e) {
    case motor_error::none:
        return "";
    case motor_error::no_file:
        return "the file cannot be read";
    case motor_error::missing_value:
        return "it ends before the name and the four values (Kv, R, I0, Imax)";
    case motor_error::not_a_number:
        return "a value line holds no finite number";
    case motor_error::kv_not_positive:
        return "Kv must be greater than 0";
    case motor_error::resistance_not_positive:
        return "the resistance R must be greater than 0";
    case motor_error::no_load_current_negative:
        return "the no-load current I0 must not be negative";
    case motor_error::max_current_negative:
        return "the maximum current must not be negative (0: no limit)";
    case motor_error::name_not_one_line:
        return "the name must be one line";
    }
    return "unknown problem";
}

// The order of the checks matters: once all four numbers are known to be finite, the comparisons
// below need not think of nan or infinity. A no-load current of 0 passes, and so does a maximum
// current of 0, which means no limit. R above 0 is what later keeps the current formula in
// motor_at from dividing by 0.
motor_error check_motor(const motor& m) {
    const double values[] = {m.kv, m.resistance, m.no_load_current, m.max_current};
    for (const double v : values) {
        if (!std::isfinite(v)) return motor_error::not_a_number;
    }
    if (!(m.kv > 0)) return motor_error::kv_not_positive;
    if (!(m.resistance > 0)) return motor_error::resistance_not_positive;
    if (m.no_load_current < 0) return motor_error::no_load_current_negative;
    if (m.max_current < 0) return motor_error::max_current_negative;
    // The name takes exactly one line of the motor file. A line break in it would push the four
    // values down, and load_motor would read part of the name as Kv.
    if (m.name.find_first_of("\r\n") != std::string::npos) return motor_error::name_not_one_line;
    return motor_error::none;
}

std::string motor_file_text(const motor& m) {
    return m.name + '\n' + fmt_g(m.kv) + '\n' + fmt_g(m.resistance) + '\n' +
           fmt_g(m.no_load_current) + '\n' + fmt_g(m.max_current) + '\n';
}

// The check comes before the file is opened for writing, so a motor that load_motor would refuse
// does not replace a good file.
save_status save_motor(const std::string& filename, const motor& m) {
    if (check_motor(m) != motor_error::none) return save_status::not_written;
    return save_text(filename, motor_file_text(m));
}

namespace {

// A line that holds one finite number and nothing else but white space.
bool one_number(std::string_view line, double& value) {
    const char* p = line.data();
    const char* const end = p + line.size();
    // scan_double moves p past the number, and the loop after it then skips blanks, including the
    // '\r' of files with Windows line ends. Anything left over, as in "920 rpm", makes p stop
    // short of end and the line is refused.
    if (!scan_double(p, end, value) || !std::isfinite(value)) return false;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    return p == end;
}

}  // namespace

motor_error load_motor(const std::string& filename, motor& m) {
    std::string text;
    if (!load_text(filename, text)) return motor_error::no_file;
    text_lines lines(text);
    std::string_view line;
    // Values are gathered here and copied to m only after check_motor accepts them, so the
    // caller's motor is unchanged on every error return.
    motor read;
    if (!lines.next(line)) return motor_error::missing_value;
    read.name = std::string(line);
    // Pointers to the four fields in the order of their lines. Lines after the fifth are not
    // looked at.
    double* const fields[] = {&read.kv, &read.resistance, &read.no_load_current, &read.max_current};
    for (double* field : fields) {
        if (!lines.next(line)) return motor_error::missing_value;
        if (!one_number(line, *field)) return motor_error::not_a_number;
    }
    const motor_error e = check_motor(read);
    if (e != motor_error::none) return e;
    m = read;
    return motor_error::none;
}

// ---------------------------------------------------------------------------
// The supply and the motor's state

std::string supply_error_text(supply_error e) {
    switch (e) {
    case supply_error::none:
        return "";
    case supply_error::volts_not_positive:
        return "the battery voltage must be a number greater than 0";
    case supply_error::resistance_negative:
        return "the battery resistance must be a number not below 0";
    case supply_error::throttle_out_of_range:
        return "the throttle must be a number greater than 0 and at most 1";
    }
    return "unknown problem";
}

supply_error check_supply(const supply& s) {
    // The comparisons are negated so that nan, which fails every comparison, is refused too.
    if (!(s.volts > 0) || !std::isfinite(s.volts)) return supply_error::volts_not_positive;
    if (!(s.resistance >= 0) || !std::isfinite(s.resistance))
        return supply_error::resistance_negative;
    // No finiteness test is needed here: nan fails both comparisons and infinity fails the upper
    // one. Throttle 0 is excluded because the source voltage would be 0.
    if (!(s.throttle > 0 && s.throttle <= 1)) return supply_error::throttle_out_of_range;
    return supply_error::none;
}

namespace {

// The throttle acts as a plain factor on the battery voltage: 12 V at throttle 0.5 drives the
// motor like 6 V. The battery resistance is not scaled.
double source_volts(const supply& s) { return s.volts * s.throttle; }

// Kv in rad/s per volt.
double kv_si(const motor& m) { return m.kv * 2 * pi / 60; }

}  // namespace

// Expects values that passed check_motor and check_supply. Example: Kv 1000, R 0.1, I0 1, a 10 V
// battery of 0.1 ohm at full throttle, 8000 rpm. The back voltage is 8 V, the current (10 - 8) /
// 0.2 = 10 A, the motor's voltage 9 V, the torque 9 / 104.7 = 0.086 Nm and the shaft power 72 W.
motor_state motor_at(const motor& m, const supply& s, double rpm) {
    motor_state st;
    st.rpm = rpm;
    const double us = source_volts(s);
    // omega / Kv with omega in rad/s and Kv in rad/s per volt is rpm / Kv in
    // rpm per volt: the back voltage.
    const double back = rpm / m.kv;
    st.current = (us - back) / (m.resistance + s.resistance);
    st.voltage = us - st.current * s.resistance;
    // In SI units the torque per ampere is 1 / Kv. Only the current above the no-load current
    // gives torque, so the torque turns negative beyond the no-load speed.
    st.torque = (st.current - m.no_load_current) / kv_si(m);
    st.shaft_power = st.torque * rpm * 2 * pi / 60;
    // Power drawn from the source, the loss in the battery resistance included, while the
    // efficiency below is taken at the motor's own terminals. In the example above that is 100 W
    // from the source, but 72 / 90 = 0.8 for the motor.
    st.electric_power = us * st.current;
    st.efficiency = st.shaft_power / (st.voltage * st.current);
    return st;
}

// The speed at which motor_at gives exactly the no-load current, hence torque 0. For Kv 1000, 10
// V, 1 A and 0.2 ohm in total it is 1000 * (10 - 0.2) = 9800 rpm. It is 0 or negative when the
// source cannot drive the no-load current through the resistances; match_with tests for that.
double no_load_rpm(const motor& m, const supply& s) {
    return m.kv * (source_volts(s) - m.no_load_current * (m.resistance + s.resistance));
}

// ---------------------------------------------------------------------------
// Matching

std::string match_outcome_text(match_outcome o) {
    switch (o) {
    case match_outcome::matched:
        return "matched";
    case match_outcome::motor_too_weak:
        return "no operating point: the motor is too weak, the propeller needs more torque "
               "than the motor gives at every rpm where it can be analysed";
    case match_outcome::motor_too_strong:
        return "no operating point: the motor is too strong for the propeller here, it gives "
               "more torque than the propeller takes up to the no-load speed";
    case match_outcome::analysis_failed:
        return "no operating point: the propeller's analysis fails where the torques could "
               "balance";
    case match_outcome::torque_jump:
        return "no operating point: the propeller's torque jumps across the motor's (stations "
               "fail on one side)";
    case match_outcome::motor_cannot_turn:
        return "no operating point: the supply does not even turn the unloaded motor "
               "(no-load speed 0)";
    case match_outcome::bad_motor:
        return "no operating point: the motor's values are not those of a motor";
    case match_outcome::bad_supply:
        return "no operating point: the supply's values are not usable";
    }
    return "unknown outcome";
}

// The enumerator's own spelling, a fixed word in contrast to the sentences of match_outcome_text.
// The pointers are to string literals and stay valid.
const char* match_outcome_name(match_outcome o) {
    switch (o) {
    case match_outcome::matched:
        return "matched";
    case match_outcome::motor_too_weak:
        return "motor_too_weak";
    case match_outcome::motor_too_strong:
        return "motor_too_strong";
    case match_outcome::analysis_failed:
        return "analysis_failed";
    case match_outcome::torque_jump:
        return "torque_jump";
    case match_outcome::motor_cannot_turn:
        return "motor_cannot_turn";
    case match_outcome::bad_motor:
        return "bad_motor";
    case match_outcome::bad_supply:
        return "bad_supply";
    }
    return "unknown";
}

namespace {

// The propeller's analysis at one rpm, as analyse makes it: with the polars
// reloaded from their files, or (given `loaded`) with those the stations hold.
class propeller_torque {
public:
    // Velocity and options are set once here; at() then changes only the rpm. The object keeps its
    // own propeller and environment, but merely points to `loaded`, which must outlive it.
    propeller_torque(const propeller& prop, const environment& env, const analysis_options& options,
                     double velocity, const std::vector<char>* loaded)
        : prop_(prop), env_(env), loaded_(loaded) {
        env_.velocity(velocity);
        solver_.options(options);
    }

    // The totals at rpm; false where the analysis gives no torque (every
    // station failed, or a value that is not finite).
    bool at(double rpm, tot_res& r) {
        env_.rpm(rpm);
        if (loaded_ == nullptr) {
            r = solver_.totals(prop_, env_);
        } else {
            // The same totals in separate steps, because the flags in `loaded` have to be handed
            // to bet. bet must run before sum_up, which adds up the station results it filled in.
            station_results sta;
            results tot;
            tot.clear();
            solver_.bet(prop_, env_, sta, *loaded_);
            solver_.sum_up(prop_, env_, sta, tot);
            tot.rewind();
            r = tot.data();
        }
        // Some failed stations are accepted: with 10 stations, 9 errors still count as a torque
        // and 10 do not. The torque can therefore jump between two speeds at which different
        // stations fail. r is overwritten even when the result is false.
        return std::isfinite(r.torque()) && std::isfinite(r.thrust()) &&
               r.errors() < prop_.stations();
    }

private:
    propeller prop_;
    environment env_;
    const std::vector<char>* loaded_;
    analysis solver_;
};

// One speed looked at: whether the analysis gave a torque there, and motor
// torque less propeller torque.
struct sample {
    double rpm = 0;
    bool usable = false;
    // Above 0 the motor would speed the propeller up, below 0 it would slow down. It stays 0 for
    // an unusable speed, so test usable first.
    double excess = 0;
};

// The rpm as results are written: six significant digits.
double as_written(double rpm) { return to_double(fmt_g(rpm)); }

// Thrown out of the root finder's callback, which can return only a number and so has no other way
// to report a failed analysis.
struct failed_analysis {
    double rpm;
};

}  // namespace

namespace {

// Works in stages: check the inputs, scan up to the no-load speed for a bracket lo..hi, narrow it
// to a root, then judge the point at the rounded rpm. Each early return leaves the reason in
// outcome, with whatever was already known, such as no_load, still filled in.
match_point match_with(const propeller& prop, const std::vector<char>* loaded,
                       const environment& env, const motor& m, const supply& s,
                       const analysis_options& options, double velocity) {
    match_point point;
    point.velocity = velocity;
    if (check_motor(m) != motor_error::none) {
        point.outcome = match_outcome::bad_motor;
        return point;
    }
    if (check_supply(s) != supply_error::none) {
        point.outcome = match_outcome::bad_supply;
        return point;
    }
    point.no_load = no_load_rpm(m, s);
    if (!(point.no_load > 0)) {
        point.outcome = match_outcome::motor_cannot_turn;
        return point;
    }

    propeller_torque prop_torque(prop, env, options, velocity, loaded);
    tot_res r;
    auto look = [&](double rpm) {
        sample x;
        x.rpm = rpm;
        x.usable = prop_torque.at(rpm, r);
        if (x.usable) {
            x.excess = motor_at(m, s, rpm).torque - r.torque();
            // An analysed_to of 0 means that no speed has been analysed yet; it is unambiguous
            // because the speeds looked at are above 0.
            if (point.analysed_to == 0 || rpm < point.analysed_from) point.analysed_from = rpm;
            if (rpm > point.analysed_to) point.analysed_to = rpm;
        }
        return x;
    };

    // The scan: the first change from more motor torque to more propeller
    // torque. Below the lowest speed the motor's torque is its stall torque
    // and the propeller's tends to 0 (or below, windmilling), so a scan that
    // starts with more propeller torque looks further down for the change.
    sample lo, hi;
    bool bracketed = false, across_gap = false;
    sample prev, first;
    bool have_prev = false, have_first = false, gap = false;
    for (int i = 1; i <= match_scan_points && !bracketed && !across_gap; ++i) {
        const sample cur = look(point.no_load * i / match_scan_points);
        if (!cur.usable) {
            // Failures before the first usable speed do not count as a gap, as there is no earlier
            // sample to form a bracket with.
            gap = have_prev;
            continue;
        }
        if (!have_first) first = cur, have_first = true;
        // Only for the lowest scan speed: at a later i, the speeds below have already been tried
        // and failed. Twenty halvings go down to about a millionth of that speed, for example 240,
        // 120, 60 rpm and so on.
        if (!have_prev && cur.excess < 0 && i == 1) {
            // Halve the speed until the motor's torque exceeds the propeller's.
            sample below = cur;
            for (int k = 0; k < 20; ++k) {
                const sample x = look(below.rpm / 2);
                if (!x.usable) break;
                if (x.excess >= 0) {
                    lo = x;
                    hi = below;
                    bracketed = true;
                    break;
                }
                below = x;
            }
            if (bracketed) break;
        }
        // Only the change from surplus to deficit counts. There the balance is stable: a little
        // slower and the motor pulls the speed up, a little faster and the propeller brakes it.
        // The opposite change is passed over.
        if (have_prev && prev.excess >= 0 && cur.excess < 0) {
            if (gap) {
                across_gap = true;
                lo = prev;
                hi = cur;
            } else {
                lo = prev;
                hi = cur;
                bracketed = true;
            }
        }
        if (cur.excess == 0) {
            // Equal ends mark an exact hit, and the root finder is skipped for them.
            lo = hi = cur;
            bracketed = true;
        }
        prev = cur;
        have_prev = true;
        gap = false;
    }

    if (across_gap) {
        // Failed speeds lie between the two sides: look closer, for two
        // analysed speeds next to each other on either side of the balance.
        sample near = lo;
        // True while no failed speed lies between near and cur. Without it, the same gap would be
        // accepted as a bracket and the solver would run into the failing speeds.
        bool next_to = true;
        for (int i = 1; i <= match_scan_points && !bracketed; ++i) {
            const sample cur = look(lo.rpm + (hi.rpm - lo.rpm) * i / match_scan_points);
            if (!cur.usable) {
                next_to = false;
                continue;
            }
            if (next_to && near.excess >= 0 && cur.excess < 0) {
                lo = near;
                hi = cur;
                bracketed = true;
            }
            near = cur;
            next_to = true;
        }
    }

    if (!bracketed) {
        // The order of the tests decides the outcome. A scan that ended at the no-load speed with
        // surplus left means the propeller takes no torque there, since the motor's own torque is
        // 0 at that speed. If the last usable speed is lower, the analysis failed above it and
        // nothing can be said of the balance.
        if (!have_first || across_gap)
            point.outcome = match_outcome::analysis_failed;
        else if (first.excess < 0)
            point.outcome = match_outcome::motor_too_weak;
        else if (prev.rpm == point.no_load)
            point.outcome = match_outcome::motor_too_strong;
        else  // above the analysed speeds
            point.outcome = match_outcome::analysis_failed;
        return point;
    }

    double root = lo.rpm;
    if (lo.rpm != hi.rpm) {
        auto excess = [&](double rpm) {
            const sample x = look(rpm);
            if (!x.usable) throw failed_analysis{rpm};
            return x.excess;
        };
        try {
            // Both a limit and a result: the solver takes it as the most evaluations allowed and
            // writes back the number used. It needs excesses of opposite sign, or 0, at the two
            // ends, which the bracketing above provides. The tolerance of 40 bits is about twelve
            // digits, far finer than the six that as_written keeps.
            std::uintmax_t passes = 100;
            const std::pair<double, double> found = boost::math::tools::toms748_solve(
                excess, lo.rpm, hi.rpm, lo.excess, hi.excess,
                boost::math::tools::eps_tolerance<double>(40), passes);
            root = 0.5 * (found.first + found.second);
        } catch (const failed_analysis&) {
            point.outcome = match_outcome::analysis_failed;
            return point;
        }
    }

    // The point is the one at the rpm as it is written.
    const double rpm = as_written(root);
    // Calls the analysis directly instead of look, so this last evaluation fills point.propeller
    // and leaves the analysed range as it was.
    if (!prop_torque.at(rpm, point.propeller)) {
        point.outcome = match_outcome::analysis_failed;
        return point;
    }
    point.motor = motor_at(m, s, rpm);
    const double qm = point.motor.torque, qp = point.propeller.torque();
    const double scale = std::fmax(std::fabs(qm), std::fabs(qp));
    // The difference as a fraction of the larger torque: 0.100 against 0.099 Nm gives 0.01. When
    // both are 0 they balance, and the division is avoided.
    point.balance = scale > 0 ? (qm - qp) / scale : 0;
    // At a jump the solver closes in on the step, where the excess changes sign without passing
    // through 0, so a narrow bracket alone proves no balance. The negated comparison also turns
    // away nan.
    if (!(std::fabs(point.balance) <= match_tolerance)) {
        point.outcome = match_outcome::torque_jump;
        return point;
    }
    point.outcome = match_outcome::matched;
    const double thrust = point.propeller.thrust();
    point.prop_efficiency = point.propeller.eff();
    // Useful thrust power over the power drawn from the source, battery loss included. At velocity
    // 0 it is 0 whatever the thrust; grams_per_watt still tells setups apart there: 5 N from 100 W
    // is about 5.1 g/W.
    point.total_efficiency = thrust * velocity / point.motor.electric_power;
    point.grams_per_watt = thrust / standard_gravity * 1000 / point.motor.electric_power;
    // Only a flag: a point above the current limit still counts as matched.
    point.over_limit = m.max_current > 0 && point.motor.current > m.max_current;
    return point;
}

}  // namespace

// Without flags for loaded polars, every speed looked at reloads them from their files.
match_point match_motor(const propeller& prop, const environment& env, const motor& m,
                        const supply& s, const analysis_options& options, double velocity) {
    return match_with(prop, nullptr, env, m, s, options, velocity);
}

// For callers whose stations already hold their polars: the files are not read again at each
// speed. `loaded` is passed on as a pointer and must not change during the call.
match_point match_motor(const propeller& prop, const std::vector<char>& loaded,
                        const environment& env, const motor& m, const supply& s,
                        const analysis_options& options, double velocity) {
    return match_with(prop, &loaded, env, m, s, options, velocity);
}

std::vector<match_point> match_motor(const propeller& prop, const environment& env, const motor& m,
                                     const supply& s, const analysis_options& options,
                                     const std::vector<double>& velocities, int workers) {
    // Sized before the threads start, so each one writes only its own element and nothing is
    // reallocated. points[i] belongs to velocities[i] whatever the order in which the workers
    // finish.
    std::vector<match_point> points(velocities.size());
    parallel_for(velocities.size(), workers, [&](std::size_t i) {
        points[i] = match_motor(prop, env, m, s, options, velocities[i]);
    });
    return points;
}
