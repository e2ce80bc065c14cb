// design: the propeller of minimum induced loss for a thrust or a shaft power
// at one operating point, designed as twirlo-cli design designs it
// (design_propeller), with its report.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/design.h"
#include "core/environment.h"
#include "python/bindings.h"
#include "python/model.h"

namespace twirlo_python {

namespace {

// The report of a design and, when designed, its propeller.
struct design_result {
    std::string status;   // design_status_name
    std::string message;  // design_message
    int station = 0;      // the station (1 = hub) the outcome is about; 0: none
    int passes = 0;
    double zeta = 0, thrust = 0, torque = 0, power = 0, advance_ratio = 0, efficiency = 0, ct = 0,
           cp = 0;
    py::dict stations;
    std::string text;  // the report as twirlo-cli design prints it
    py::object propeller = py::none();
};

// The station table of the report: one array per value, hub to tip.
py::dict station_table(const design_report& r) {
    using field = double design_station::*;
    // Pairs each dict key with a pointer to the station member it shows, so one loop can fill all
    // the columns. The keys enter the dict in this order, and a value added here also needs a word
    // in the help text of the stations property below.
    const std::pair<const char*, field> fields[] = {{"radius", &design_station::radius},
                                                    {"chord", &design_station::chord},
                                                    {"angle", &design_station::angle},
                                                    {"phi", &design_station::phi},
                                                    {"aoa", &design_station::aoa},
                                                    {"cl", &design_station::cl},
                                                    {"cd", &design_station::cd},
                                                    {"reynolds", &design_station::reynolds},
                                                    {"loss_factor", &design_station::loss_factor},
                                                    {"thrust", &design_station::thrust},
                                                    {"torque", &design_station::torque}};
    py::dict d;
    for (const auto& [name, member] : fields) {
        std::vector<double> v;
        for (const design_station& s : r.stations) v.push_back(s.*member);
        d[name] = to_array(v);
    }
    return d;
}

// The design cl: a number, "best", or pairs (r/R, cl); or a cl file.
void read_cl(const py::object& cl, const std::optional<std::string>& cl_file, design_input& in) {
    // True in both wrong cases: with neither given it compares true with true, with both given
    // false with false. None for cl therefore means not given.
    if (cl.is_none() == !cl_file.has_value()) throw py::value_error("give one of cl and cl_file");
    if (cl_file) {
        int line = 0;
        in.cl_kind = design_cl_kind::per_radius;
        // The return value tells the failures apart: 1 for a file that could not be read, another
        // nonzero value for text that is not a list of pairs. In the second case line holds the
        // line at fault, or 0 when there is none to name.
        const int read = read_cl_list(*cl_file, in.cl_at, line);
        if (read == 1) raise_read_error("cl file", *cl_file);
        if (read != 0) {
            const std::string reason =
                (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) +
                "each line two numbers, r/R and cl, r/R ascending";
            raise_file_error("the cl file \"" + *cl_file + "\" " + reason, *cl_file, reason);
        }
    } else if (py::isinstance<py::str>(cl)) {
        // Text is settled before the conversion to an array below, so a number written as text,
        // such as "0.7", is refused here and not turned into a constant.
        if (cl.cast<std::string>() != "best")
            throw py::value_error("invalid cl \"" + cl.cast<std::string>() +
                                  "\": a number, \"best\" or pairs (r/R, cl)");
        in.cl_kind = design_cl_kind::best;
    } else {
        // ensure gives an empty handle, with the Python error cleared, when the object does not
        // convert, so pairs has to be tested before its shape is asked for. A plain number such as
        // 0.7 becomes an array of no dimensions and is the constant case.
        const in_array pairs = in_array::ensure(cl);
        if (pairs && pairs.ndim() == 0) {
            in.cl_kind = design_cl_kind::constant;
            in.cl = *pairs.data();
            return;
        }
        // [(0.3, 0.8), (0.9, 0.6)] has shape (2, 2) and passes; a lone pair (0.3, 0.8) has one
        // dimension and is refused, as is an empty list.
        if (!pairs || pairs.ndim() != 2 || pairs.shape(1) != 2)
            throw py::value_error("cl: a number, \"best\" or pairs (r/R, cl) of shape (n, 2)");
        in.cl_kind = design_cl_kind::per_radius;
        for (py::ssize_t k = 0; k < pairs.shape(0); ++k)
            in.cl_at.emplace_back(pairs.at(k, 0), pairs.at(k, 1));
    }
}

// Works in three steps: arguments and files are turned into a design_input, design_propeller
// computes on it, and its report becomes a design_result. The blades, the name and the choice of
// thrust or power are checked before a file is opened; the ranges that design_propeller judges
// come back later as bad_input.
design_result design(const std::string& airfoil_file, int blades, double diameter, double rpm,
                     double velocity, std::optional<double> thrust, std::optional<double> power,
                     const py::object& cl, const std::optional<std::string>& cl_file,
                     std::optional<double> hub, int stations, bool loss, const std::string& name,
                     std::optional<environment> env, std::optional<double> density,
                     std::optional<double> viscosity, bool check) {
    design_input in;
    // Equal flags mean that both or neither was given. Past this test exactly one is set, which
    // the choice of target below relies on.
    if (thrust.has_value() == power.has_value())
        throw py::value_error("give one of thrust and power");
    if (blades < 1 || blades > 99) throw py::value_error("invalid blades: from 1 to 99");
    in.blades = blades;
    in.diameter = diameter;
    // A diameter of 0.254 without a hub gives 0.15 * 0.254 = 0.0381 m. An explicit hub of 0 is
    // kept, since the optional is tested and not its value.
    in.hub_diameter = hub ? *hub : 0.15 * diameter;
    in.rpm = rpm;
    in.velocity = velocity;
    in.target = thrust ? design_target::thrust : design_target::power;
    if (thrust) in.thrust = *thrust;
    if (power) in.power = *power;
    in.stations = stations;
    in.loss = loss;
    in.name = name;
    if (name.find_first_of("\r\n") != std::string::npos)
        throw py::value_error("the name must be one line");
    // The order sets the precedence: first the air of env, then density and viscosity, each on its
    // own, over it; what neither sets keeps the value design_input starts with. An env of density
    // 1.0 with density=1.1 gives 1.1 and the viscosity of env. The rpm and velocity of env are not
    // used.
    if (env) {
        in.density = env->density();
        in.viscosity = env->viscosity();
    }
    if (density) in.density = *density;
    if (viscosity) in.viscosity = *viscosity;
    read_cl(cl, cl_file, in);
    in.airfoil_file = airfoil_file;
    std::string polar_file;
    // polar_file comes back as the polar's name, which the second message needs. Only not_opened
    // is blamed on the airfoil file itself; the other failures are put down to the polar it names.
    const int loaded = design_polar(airfoil_file, in.pol, polar_file);
    if (loaded == airfoil_load::not_opened) raise_read_error("airfoil file", airfoil_file);
    if (loaded != airfoil_load::loaded)
        raise_read_error("polar file (named in \"" + airfoil_file + "\")", polar_file);

    design_report report;
    {
        // Other Python threads can run during the computation, so nothing inside this scope may
        // touch a Python object. It closes before the status is looked at, since building results
        // and exceptions needs the interpreter again.
        py::gil_scoped_release free;
        report = design_propeller(in);
    }
    // Bad input raises ValueError even with check=False; the other failing statuses are outcomes
    // of a design and go through check below.
    if (report.status == design_status::bad_input) throw py::value_error(design_message(report));

    design_result r;
    r.status = design_status_name(report.status);
    r.message = design_message(report);
    r.station = report.station;
    r.passes = report.passes;
    r.zeta = report.zeta;
    r.thrust = report.thrust;
    r.torque = report.torque;
    r.power = report.power;
    r.advance_ratio = report.advance_ratio;
    r.efficiency = report.efficiency;
    r.ct = report.ct;
    r.cp = report.cp;
    r.stations = station_table(report);
    if (report.status == design_status::designed) {
        r.text = design_report_text(report);
        r.propeller = py::cast(with_polars(designed_propeller(in, report)));
    } else if (check) {
        // The exception carries the whole report: py::cast copies r into a Design object, and the
        // arguments follow the order message, report, status of DesignError.__init__.
        // error_already_set takes up the Python error set just before it, so those two lines
        // belong together.
        const std::string message = "no propeller designed: " + r.message;
        py::object error = exception_class("DesignError")(message, py::cast(r), r.status);
        PyErr_SetObject(exception_class("DesignError").ptr(), error.ptr());
        throw py::error_already_set();
    }
    return r;
}

}  // namespace

// The class is registered before the function, so that the function's signature text can name
// Design as its return type.
void bind_design(py::module_& m) {
    py::class_<design_result>(
        m, "Design",
        "The report of a design: status (\"designed\" or why not, as twirlo-cli design\n"
        "--json names it), message, the totals at the design point and the stations;\n"
        "propeller: the designed Propeller (None when not designed).")
        .def_readonly("status", &design_result::status,
                      "designed, static_design, no_polar, cl_unattainable,\n"
                      "reynolds_out_of_range, thrust_unattainable, chord_too_large or\n"
                      "no_convergence")
        .def_readonly("message", &design_result::message, "the status in words")
        .def_readonly("station", &design_result::station,
                      "the station (1 = hub) the status is about; 0: none")
        .def_readonly("passes", &design_result::passes,
                      "passes of the displacement velocity iteration")
        .def_readonly("zeta", &design_result::zeta, "displacement velocity ratio v'/V")
        .def_readonly("thrust", &design_result::thrust, "N")
        .def_readonly("torque", &design_result::torque, "N*m")
        .def_readonly("power", &design_result::power, "shaft power, W")
        .def_readonly("advance_ratio", &design_result::advance_ratio)
        .def_readonly("efficiency", &design_result::efficiency)
        .def_readonly("ct", &design_result::ct, "thrust coefficient")
        .def_readonly("cp", &design_result::cp, "power coefficient")
        .def_readonly("stations", &design_result::stations,
                      "the stations, hub to tip, as a dict of arrays: radius [m], chord [m],\n"
                      "angle [deg], phi [deg], aoa [deg], cl, cd, reynolds, loss_factor,\n"
                      "thrust [N/m] and torque [N*m/m] (all blades)")
        .def_readonly("text", &design_result::text,
                      "the report as twirlo-cli design prints it (\"\" when not designed)")
        .def_readonly("propeller", &design_result::propeller)
        .def("__repr__", [](const design_result& r) { return "<twirlo.Design " + r.status + ">"; });

    // Arguments reach design() by position, so this list has to keep the order of its parameters;
    // kw_only makes those after airfoil keyword arguments for the Python caller. A default of None
    // arrives as an empty optional, or for cl as the None that read_cl tests.
    m.def("design", &design, py::arg("airfoil"), py::kw_only(), py::arg("blades"),
          py::arg("diameter"), py::arg("rpm"), py::arg("velocity"), py::arg("thrust") = py::none(),
          py::arg("power") = py::none(), py::arg("cl") = py::none(),
          py::arg("cl_file") = py::none(), py::arg("hub") = py::none(), py::arg("stations") = 25,
          py::arg("loss") = true, py::arg("name") = "MIL design", py::arg("env") = py::none(),
          py::arg("density") = py::none(), py::arg("viscosity") = py::none(),
          py::arg("check") = true,
          R"(Designs the blade of minimum induced loss (Adkins and Liebeck, 1994) that
gives the thrust [N] or takes the shaft power [W] at rpm and the flight speed
velocity [m/s] (above 0), as twirlo-cli design does, with the airfoil file
`airfoil` at every station. Give one of thrust and power, and one of cl (a
design lift coefficient, "best": the largest cl/cd of the polar at each
station's Reynolds number, or pairs (r/R, cl) interpolated linearly) and
cl_file (lines "r/R cl"). hub: hub diameter [m] (0.15 diameter when None);
stations: 5 to 500; loss: Prandtl's tip and hub loss factor. Density and
viscosity: of env, else 1.225 and 1.7894e-05, unless given.
Returns a Design whose propeller is the designed Propeller (not saved).
Raises FileError when the airfoil, its polar or the cl file cannot be read,
ValueError for values out of range, and DesignError (with the Design as
report) when the requirement cannot be met, unless check=False.)");
}

}  // namespace twirlo_python
