// Motor and match: an electric motor on its battery, and the operating points
// at which it drives a propeller, found as twirlo-cli match finds them
// (match_motor), on every core with the interpreter released.
#include <pybind11/numpy.h>
#include <pybind11/operators.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/environment.h"
#include "core/motor.h"
#include "core/parallel.h"
#include "core/textio.h"
#include "python/bindings.h"
#include "python/model.h"

namespace twirlo_python {

namespace {

// ---- Motor ----

// Raises ValueError when the values make no motor of the model.
void check(const motor& m) {
    const motor_error e = check_motor(m);
    if (e != motor_error::none) throw py::value_error("invalid motor: " + motor_error_text(e));
}

// Behind both Motor(file) and Motor.load. The motor is filled in place by load_motor and handed
// out when the result is motor_error::none; other results go to one of the raising helpers.
motor load(const std::string& file) {
    motor m;
    const motor_error e = load_motor(file, m);
    // Tested before the general case below, whose condition is also true for no_file; in the other
    // order a file that could not be opened would be reported as one that is no motor file.
    if (e == motor_error::no_file) raise_read_error("motor file", file);
    // The reason is passed twice: inside the full sentence and, as the last argument, by itself.
    if (e != motor_error::none)
        raise_file_error("the motor file \"" + file + "\" is no motor file: " + motor_error_text(e),
                         file, motor_error_text(e));
    return m;
}

// Behind the constructor that takes values. The fields are set one by one and checked together at
// the end, so Python gets a Motor from here only if check accepts the whole set.
motor make(const std::string& name, double kv, double resistance, double no_load_current,
           double max_current) {
    motor m;
    m.name = name;
    m.kv = kv;
    m.resistance = resistance;
    m.no_load_current = no_load_current;
    m.max_current = max_current;
    check(m);
    return m;
}

// The fields are bound read-write and assigning one runs no check, so a Motor that was valid when
// made can later hold, say, resistance = 0. That is why save, no_load_rpm and match each call
// check again before using the motor; a new method that computes with these values needs the same
// call.
void bind_motor_class(py::module_& m) {
    // pybind11 tries constructors in the order they are registered, so a single string goes to
    // load: Motor("abc") opens a file named abc, while Motor(name="abc"), Motor("abc", 900.0) and
    // Motor() reach make. Registering make first would turn Motor("abc") into a default motor with
    // that name.
    py::class_<motor>(m, "Motor",
                      "An electric motor of three constants: speed constant kv [rpm/V], winding\n"
                      "resistance [ohm], no-load current [A], and the largest current it takes\n"
                      "[A] (0: no limit); a motor file (.mot).")
        .def(py::init(&load), py::arg("file"),
             "Loads a motor file; raises FileError when it cannot be read or holds no motor.")
        .def(py::init(&make), py::arg("name") = "not set", py::arg("kv") = 1000.0,
             py::arg("resistance") = 0.1, py::arg("no_load_current") = 0.5,
             py::arg("max_current") = 0.0,
             "A motor of these values; raises ValueError for values of no motor (kv or\n"
             "resistance not above 0, a current below 0).")
        .def_static("load", &load, py::arg("file"),
                    "Loads a motor file; raises FileError when it cannot be read or holds no "
                    "motor.")
        .def(
            "save",
            [](const motor& mo, const std::string& file) {
                // Runs before save_motor, so values that make no motor raise ValueError before
                // writing starts and leave an existing file as it was.
                check(mo);
                const save_status r = save_motor(file, mo);
                if (r != save_status::saved) raise_write_error("motor file", file, to_result(r));
            },
            py::arg("file"),
            "Writes the motor file (atomically); raises ValueError for values of no motor\n"
            "and FileError when the file cannot be written.")
        .def_readwrite("name", &motor::name)
        .def_readwrite("kv", &motor::kv, "speed constant, rpm per volt")
        .def_readwrite("resistance", &motor::resistance, "winding resistance, ohm")
        .def_readwrite("no_load_current", &motor::no_load_current, "A")
        .def_readwrite("max_current", &motor::max_current, "A; 0: no limit")
        .def(
            "no_load_rpm",
            [](const motor& mo, double volts, double throttle, double battery_resistance) {
                check(mo);
                // The supply takes battery resistance second and throttle third, the reverse of
                // the Python arguments. All three are doubles, so a swap would compile: volts
                // 11.1, throttle 0.5 and battery_resistance 0.02 must become {11.1, 0.02, 0.5}.
                return no_load_rpm(mo, supply{volts, battery_resistance, throttle});
            },
            py::arg("volts"), py::arg("throttle") = 1.0, py::arg("battery_resistance") = 0.0,
            "The speed at which the unloaded motor turns on the supply (0 or less: it does\n"
            "not turn).")
        .def(py::self == py::self)
        .def("__copy__", [](const motor& mo) { return mo; })
        .def("__deepcopy__", [](const motor& mo, py::dict) { return mo; })
        .def("__repr__", [](const motor& mo) {
            // Python's own repr quotes and escapes the name and writes the floats so that they
            // read back unchanged. A default motor gives Motor(name='not set', kv=1000.0,
            // resistance=0.1, no_load_current=0.5, max_current=0.0), which is itself a valid call
            // of the constructor taking values.
            return "Motor(name=" + py::repr(py::str(mo.name)).cast<std::string>() +
                   ", kv=" + py::repr(py::float_(mo.kv)).cast<std::string>() +
                   ", resistance=" + py::repr(py::float_(mo.resistance)).cast<std::string>() +
                   ", no_load_current=" +
                   py::repr(py::float_(mo.no_load_current)).cast<std::string>() +
                   ", max_current=" + py::repr(py::float_(mo.max_current)).cast<std::string>() +
                   ")";
        });
}

// ---- match ----

// The operating points, each array of the velocities' shape.
struct match_result {
    // The untyped py::array lets text, bool, int32 and double arrays be members of the same kind;
    // match picks each element type when it builds the array.
    py::array velocity, matched, outcome, message;
    py::array rpm, thrust, torque, shaft_power, voltage, current, electric_power, motor_efficiency,
        prop_efficiency, total_efficiency, grams_per_watt, over_limit, failed_stations, balance,
        analysed_from, analysed_to;
    // A single number, not an array: it depends on the motor and the supply, which are the same
    // for every velocity.
    double no_load_rpm = 0;
};

// Works in three stages: the arguments are checked and turned into C++ values, the points are
// computed in parallel with the interpreter released, and the NumPy arrays are built once it is
// held again. Bad arguments therefore raise before any analysis starts, while a velocity without a
// match ends up as an outcome in the result.
match_result match(const py_propeller& model, const motor& mo, std::optional<environment> env_given,
                   py::object velocity, double volts, double throttle, double battery_resistance,
                   const std::string& solver, bool tip_loss, bool extend_polar, int jobs) {
    const analysis_options options = read_options(solver, tip_loss, extend_polar);
    check(mo);
    // Same field order as in no_load_rpm above: volts, battery resistance, throttle.
    const supply su{volts, battery_resistance, throttle};
    const supply_error se = check_supply(su);
    if (se != supply_error::none) throw py::value_error("invalid supply: " + supply_error_text(se));
    if (model.prop.stations() == 0) throw py::value_error("the propeller holds no station");
    const environment env = env_given ? *env_given : environment();
    // Becomes a plain Python float, so a missing velocity takes the same path as a single number
    // and gives 0-d results.
    if (velocity.is_none()) velocity = py::float_(env.velocity());

    py::module_ np = py::module_::import("numpy");
    // np.array copies, so the velocity kept in the result does not change when the caller later
    // edits the input. It may keep a column-major layout; in_array then forces row-major order,
    // which the flat index i below relies on. For shape (2, 3), i = 4 is row 1, column 1 in the
    // input and in each result array.
    const in_array velocities = in_array::ensure(np.attr("array")(velocity, "float64"));
    // A single number has no dimensions: the shape is empty but size() is 1, so one point is
    // computed. An empty array gives n = 0; the loops below do nothing and the results are empty
    // arrays of that shape.
    const std::vector<py::ssize_t> shape(velocities.shape(),
                                         velocities.shape() + velocities.ndim());
    const std::size_t n = static_cast<std::size_t>(velocities.size());
    // Fetched while the interpreter is held, so the worker threads read plain doubles without
    // calling Python. The pointer stays valid because velocities lives until the function returns.
    const double* vp = velocities.data();

    // Sized before the threads start: each index writes its own element, so no lock is needed and
    // the results keep the order of the velocities.
    std::vector<match_point> points(n);
    // Zero and negative job counts both mean the default number of workers.
    const int workers = jobs > 0 ? jobs : default_workers();
    // The code inside must not touch Python objects, since the interpreter is released while it
    // runs. The cancel flag is handed on to parallel_for so that an interrupt can end the loop
    // early.
    run_cancellable([&](const cancel_flag& cancel) {
        parallel_for(
            n, workers,
            [&](std::size_t i) {
                points[i] = match_motor(model.prop, model.loaded, env, mo, su, options, vp[i]);
            },
            &cancel);
    });

    // One array per value; NaN (false, 0) where no point was matched.
    auto values = [&](auto value) {
        // A new array on each call. The accessor passed in is called for matched points alone, so
        // it need not cope with a point that has no result.
        py::array_t<double> a(shape);
        double* out = a.mutable_data();
        for (std::size_t i = 0; i < n; ++i)
            out[i] = points[i].outcome == match_outcome::matched ? value(points[i]) : NAN;
        return a;
    };
    match_result r;
    r.velocity = velocities;
    // bool and int32 have no NaN, so unmatched points get false and 0 here. A 0 in failed_stations
    // means that no station failed only where matched is true.
    py::array_t<bool> matched(shape), over_limit(shape);
    py::array_t<std::int32_t> failed(shape);
    py::list names, texts;
    for (std::size_t i = 0; i < n; ++i) {
        const match_point& p = points[i];
        const bool ok = p.outcome == match_outcome::matched;
        matched.mutable_data()[i] = ok;
        over_limit.mutable_data()[i] = ok && p.over_limit;
        failed.mutable_data()[i] = ok ? p.propeller.errors() : 0;
        names.append(match_outcome_name(p.outcome));
        texts.append(match_outcome_text(p.outcome));
    }
    // The shape as a Python tuple for reshape. The empty tuple of a single velocity turns the
    // one-element text array into a 0-d one, in line with the numeric arrays.
    py::tuple reshape = py::cast(shape);
    r.matched = matched;
    r.over_limit = over_limit;
    r.failed_stations = failed;
    // Built flat and then reshaped, because the list was filled by flat index. The type "U"
    // without a length lets NumPy choose the width of the longest string, so a longer outcome name
    // needs no change here.
    r.outcome = np.attr("array")(names, "U").attr("reshape")(reshape);
    r.message = np.attr("array")(texts, "U").attr("reshape")(reshape);
    r.rpm = values([](const match_point& p) { return p.motor.rpm; });
    r.thrust = values([](const match_point& p) { return p.propeller.thrust(); });
    // Torque, like thrust and shaft power, is read from the propeller's analysis and not from the
    // motor; balance below tells how far the two torques are apart.
    r.torque = values([](const match_point& p) { return p.propeller.torque(); });
    r.shaft_power = values([](const match_point& p) { return p.propeller.power(); });
    r.voltage = values([](const match_point& p) { return p.motor.voltage; });
    r.current = values([](const match_point& p) { return p.motor.current; });
    r.electric_power = values([](const match_point& p) { return p.motor.electric_power; });
    r.motor_efficiency = values([](const match_point& p) { return p.motor.efficiency; });
    r.prop_efficiency = values([](const match_point& p) { return p.prop_efficiency; });
    r.total_efficiency = values([](const match_point& p) { return p.total_efficiency; });
    r.grams_per_watt = values([](const match_point& p) { return p.grams_per_watt; });
    r.balance = values([](const match_point& p) { return p.balance; });
    // Where the analysis gave a torque: told for the points without a match.
    py::array_t<double> from(shape), to(shape);
    for (std::size_t i = 0; i < n; ++i) {
        // analysed_to of 0 marks a point where no speed gave a torque; both ends then become NaN.
        // These two arrays do not go through values(), which would blank them for unmatched
        // points: a motor too weak at one velocity has rpm NaN but still shows the range of speeds
        // analysed.
        const bool any = points[i].analysed_to > 0;
        from.mutable_data()[i] = any ? points[i].analysed_from : NAN;
        to.mutable_data()[i] = any ? points[i].analysed_to : NAN;
    }
    r.analysed_from = from;
    r.analysed_to = to;
    r.no_load_rpm = no_load_rpm(mo, su);
    return r;
}

void bind_match(py::module_& m) {
    // No constructor is bound, so scripts get a Match from match() and cannot create one.
    // Read-only applies to the attributes: they cannot be replaced, but the arrays they return are
    // ordinary NumPy arrays.
    py::class_<match_result>(
        m, "Match",
        "The operating points of a motor driving a propeller, each array of the\n"
        "velocities' shape (0-d for one). Where no point was found (matched false) the\n"
        "numbers are nan, over_limit false and failed_stations 0; outcome names why.")
        .def_readonly("velocity", &match_result::velocity, "flight velocity, m/s")
        .def_readonly("matched", &match_result::matched, "whether an operating point was found")
        .def_readonly("outcome", &match_result::outcome,
                      "how the search ended: matched, motor_too_weak, motor_too_strong,\n"
                      "analysis_failed, torque_jump or motor_cannot_turn")
        .def_readonly("message", &match_result::message, "the outcome in words")
        .def_readonly("rpm", &match_result::rpm, "the matched speed, rpm (six digits)")
        .def_readonly("thrust", &match_result::thrust, "N")
        .def_readonly("torque", &match_result::torque, "the propeller's torque, N*m")
        .def_readonly("shaft_power", &match_result::shaft_power, "the propeller's power, W")
        .def_readonly("voltage", &match_result::voltage, "at the motor's terminals, V")
        .def_readonly("current", &match_result::current, "A")
        .def_readonly("electric_power", &match_result::electric_power, "drawn from the supply, W")
        .def_readonly("motor_efficiency", &match_result::motor_efficiency)
        .def_readonly("prop_efficiency", &match_result::prop_efficiency)
        .def_readonly("total_efficiency", &match_result::total_efficiency,
                      "thrust power over electric power")
        .def_readonly("grams_per_watt", &match_result::grams_per_watt,
                      "thrust as mass [g] per electric watt")
        .def_readonly("over_limit", &match_result::over_limit,
                      "the current exceeds the motor's max_current")
        .def_readonly("failed_stations", &match_result::failed_stations,
                      "stations whose analysis failed at the point")
        .def_readonly("balance", &match_result::balance,
                      "(motor torque - propeller torque) / the larger, at the point")
        .def_readonly("analysed_from", &match_result::analysed_from,
                      "the lowest rpm at which the analysis gave a torque (nan: none)")
        .def_readonly("analysed_to", &match_result::analysed_to,
                      "the highest rpm at which the analysis gave a torque (nan: none)")
        .def_readonly("no_load_rpm", &match_result::no_load_rpm,
                      "the speed of the unloaded motor on the supply")
        .def_property_readonly("shape",
                               [](const match_result& r) { return r.velocity.attr("shape"); })
        .def("__repr__", [](const match_result& r) {
            return "<twirlo.Match of shape " +
                   py::repr(r.velocity.attr("shape")).cast<std::string>() + ">";
        });

    // Everything from volts on is keyword-only, so volts can be required although env and velocity
    // before it have defaults: match(prop, motor, volts=11.1). It also keeps the neighbouring
    // numbers volts, throttle and battery_resistance from being mixed up by position.
    m.def("match", &match, py::arg("prop"), py::arg("motor"), py::arg("env") = py::none(),
          py::arg("velocity") = py::none(), py::kw_only(), py::arg("volts"),
          py::arg("throttle") = 1.0, py::arg("battery_resistance") = 0.0,
          py::arg("solver") = "fixed-point", py::arg("tip_loss") = false,
          py::arg("extend_polar") = false, py::arg("jobs") = 0,
          R"(The operating points at which the motor, on a battery of `volts`, drives the
propeller: the rpm where the motor's torque equals the propeller's torque
from the analysis, as twirlo-cli match finds it, with the same numbers.

env: density and viscosity (and the velocity when not given); the default
Environment() when None. velocity: a number or an array of flight
velocities [m/s]. throttle: the fraction of the battery voltage reaching
the motor, (0, 1]; battery_resistance: battery and controller in series
[ohm]. solver, tip_loss and extend_polar: the analysis options. jobs:
threads (0: one per core). The interpreter is released meanwhile; Ctrl-C
stops (KeyboardInterrupt). Raises ValueError for values of no motor or
supply; a velocity without operating point is data (matched, outcome).)");
}

}  // namespace

void bind_motor(py::module_& m) {
    // Motor is registered before match is defined, so that the signature pybind11 writes into the
    // help text of match shows the Python name and not the C++ type.
    bind_motor_class(m);
    bind_match(m);
}

}  // namespace twirlo_python
