// analyse: operating points of a propeller, one or arrays of them, computed
// as twirlo-cli's analyse and batch compute them (analysis::bet and
// sum_up), on every core with the interpreter released.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/analysis.h"
#include "core/batchjobs.h"
#include "core/environment.h"
#include "core/parallel.h"
#include "core/results.h"
#include "python/bindings.h"
#include "python/model.h"

namespace twirlo_python {

namespace {

using in_array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The station table of an analysis: where the stations are (one row per
// station) and their results (the points' shape, then one per station).
struct station_table {
    py::array radius, chord, angle;
    // Shape of the points with the station count appended: points of shape (3, 4) on 10 stations
    // give (3, 4, 10).
    py::array thrust, torque, reynolds, aoa, cl, error, extended;
};

// The totals of the points, each array of the points' shape.
struct analysis_result {
    py::array rpm, velocity, thrust, torque, power, adv_ratio, efficiency, ct, cp, errors, extended;
    py::object stations = py::none();
};

// numpy leaves the memory of a new array unset, so each element has to be written before Python
// sees it. The layout is C order, which lets compute_points address a point by one flat index.
template <class T>
py::array_t<T> new_array(const std::vector<py::ssize_t>& shape) {
    return py::array_t<T>(shape);
}

// Where one point's results go: pointers into the output arrays.
struct outputs {
    // Borrowed memory: the arrays that own it belong to analyse and must outlive the run. Indexed
    // by the flat point number, whatever the number of dimensions.
    double *thrust, *torque, *power, *adv_ratio, *efficiency, *ct, *cp;
    std::int32_t *errors, *extended;
    // Station results, point-major; null when not asked for.
    double *s_thrust = nullptr, *s_torque = nullptr, *s_reynolds = nullptr, *s_aoa = nullptr,
           *s_cl = nullptr;
    std::int32_t* s_error = nullptr;
    bool* s_extended = nullptr;
};

// Computes points `from` .. `to`-1 on a propeller and solver of their own.
void compute_points(const py_propeller& model, const environment& base,
                    const analysis_options& options, const double* rpm, const double* velocity,
                    std::size_t from, std::size_t to, const outputs& out) {
    // Private copies: env is changed for each point below, while model and base are shared with
    // chunks running at the same time on other threads.
    propeller prop(model.prop);
    environment env(base);
    analysis solver;
    solver.options(options);
    station_results sta;
    results res;
    const std::size_t ns = static_cast<std::size_t>(prop.stations());
    // i numbers the point within the whole run, not within the chunk, so results land at their
    // final place and chunks with separate ranges write separate elements without a lock.
    for (std::size_t i = from; i < to; ++i) {
        env.rpm(rpm[i]);
        env.velocity(velocity[i]);
        // The totals are read after a rewind to the start of res, so res must hold this point
        // alone.
        res.clear();
        // The order matters: bet computes the stations into sta from the rpm and velocity just
        // set, and sum_up condenses them into the totals in res.
        solver.bet(prop, env, sta, model.loaded);
        solver.sum_up(prop, env, sta, res);
        res.rewind();
        const tot_res& t = res.data();
        out.thrust[i] = t.thrust();
        out.torque[i] = t.torque();
        out.power[i] = t.power();
        out.adv_ratio[i] = t.adv_ratio();
        out.efficiency[i] = t.eff();
        out.ct[i] = t.ct();
        out.cp[i] = t.cp();
        out.errors[i] = t.errors();
        out.extended[i] = t.extended();
        // s_thrust stands for the whole set of station pointers: analyse sets them together or
        // leaves them null.
        if (out.s_thrust == nullptr) continue;
        // The stations of point i start at i * ns: with 10 stations, point 3 fills elements 30 to
        // 39. This relies on sta holding exactly ns stations, the number the arrays were sized
        // for.
        std::size_t k = i * ns;
        for (sta.rewind(); !sta.at_end(); sta.next_station(), ++k) {
            const sta_res& s = sta.station();
            out.s_thrust[k] = s.thrust();
            out.s_torque[k] = s.torque();
            out.s_reynolds[k] = s.rnr();
            out.s_aoa[k] = s.aoa();
            out.s_cl[k] = s.cl();
            out.s_error[k] = s.error();
            out.s_extended[k] = s.extended();
        }
    }
}

// Brings rpm and velocity to one shape, allocates the output arrays while the interpreter is held,
// then lets the workers fill them through raw pointers.
analysis_result analyse(const py_propeller& model, std::optional<environment> env_given,
                        py::object rpm, py::object velocity, const std::string& solver,
                        bool tip_loss, bool extend_polar, bool with_stations, int jobs) {
    const analysis_options options = read_options(solver, tip_loss, extend_polar);
    if (model.prop.stations() == 0) throw py::value_error("the propeller holds no station");
    const environment env = env_given ? *env_given : environment();
    // Made a Python number, so that a missing value broadcasts like a given one. With both missing
    // the shape is () and there is one point, that of env.
    if (rpm.is_none()) rpm = py::float_(env.rpm());
    if (velocity.is_none()) velocity = py::float_(env.velocity());

    // The points: rpm and velocity broadcast against each other.
    py::module_ np = py::module_::import("numpy");
    // numpy raises here when the shapes do not fit each other. rpm of shape (3, 1) and velocity of
    // shape (4,) both become (3, 4): 12 points, where point 5 takes rpm row 1 and velocity column
    // 1, counted from 0.
    py::tuple both = np.attr("broadcast_arrays")(np.attr("asarray")(rpm, "float64"),
                                                 np.attr("asarray")(velocity, "float64"));
    // A broadcast array may repeat one stored value through a zero stride. in_array forces
    // contiguous C order, and the plain indexing rpm[i] and velocity[i] in compute_points depends
    // on it.
    const in_array rpms = in_array::ensure(both[0]);
    const in_array velocities = in_array::ensure(both[1]);
    // Empty for 0-d input, whose size() is still 1; station_shape then has the station count as
    // its one dimension.
    std::vector<py::ssize_t> shape(rpms.shape(), rpms.shape() + rpms.ndim());
    const std::size_t n = static_cast<std::size_t>(rpms.size());
    const py::ssize_t ns = model.prop.stations();
    std::vector<py::ssize_t> station_shape = shape;
    station_shape.push_back(ns);

    analysis_result r;
    // np.array copies. rpms may be the caller's own array when nothing had to be converted, and
    // the result must not change when the caller writes to that array later.
    r.rpm = np.attr("array")(rpms);
    r.velocity = np.attr("array")(velocities);
    auto thrust = new_array<double>(shape), torque = new_array<double>(shape),
         power = new_array<double>(shape), adv_ratio = new_array<double>(shape),
         efficiency = new_array<double>(shape), ct = new_array<double>(shape),
         cp = new_array<double>(shape);
    auto errors = new_array<std::int32_t>(shape), extended = new_array<std::int32_t>(shape);
    outputs out{thrust.mutable_data(),    torque.mutable_data(),     power.mutable_data(),
                adv_ratio.mutable_data(), efficiency.mutable_data(), ct.mutable_data(),
                cp.mutable_data(),        errors.mutable_data(),     extended.mutable_data()};
    station_table table;
    if (with_stations) {
        auto s_thrust = new_array<double>(station_shape),
             s_torque = new_array<double>(station_shape),
             s_reynolds = new_array<double>(station_shape),
             s_aoa = new_array<double>(station_shape), s_cl = new_array<double>(station_shape);
        auto s_error = new_array<std::int32_t>(station_shape);
        auto s_extended = new_array<bool>(station_shape);
        out.s_thrust = s_thrust.mutable_data();
        out.s_torque = s_torque.mutable_data();
        out.s_reynolds = s_reynolds.mutable_data();
        out.s_aoa = s_aoa.mutable_data();
        out.s_cl = s_cl.mutable_data();
        out.s_error = s_error.mutable_data();
        out.s_extended = s_extended.mutable_data();
        // table shares the arrays instead of copying them. That keeps the memory behind the
        // pointers in out alive after this block ends, and the values the workers write later show
        // up in table.
        table.thrust = s_thrust;
        table.torque = s_torque;
        table.reynolds = s_reynolds;
        table.aoa = s_aoa;
        table.cl = s_cl;
        table.error = s_error;
        table.extended = s_extended;
        py_propeller geometry(model);
        py::object prop = py::cast(geometry);
        table.radius = prop.attr("radius");
        table.chord = prop.attr("chord");
        table.angle = prop.attr("angle");
    }

    // Points go out in chunks, each chunk on a propeller and solver of its
    // own; many more chunks than workers, so that the workers end together.
    const int workers = jobs > 0 ? jobs : default_workers();
    // At most one chunk per point, so no chunk is empty: 4 workers get 64 chunks for 1000 points,
    // but 10 chunks for 10 points.
    const std::size_t chunks = std::min<std::size_t>(n, static_cast<std::size_t>(workers) * 16);
    const double* rp = rpms.data();
    const double* vp = velocities.data();
    // compute_points does not look at the cancel flag, so a chunk that has begun runs to its end.
    run_cancellable([&](const cancel_flag& cancel) {
        parallel_for(
            chunks, workers,
            [&](std::size_t c) {
                // The integer division makes neighbouring chunks share a bound and the last one
                // end at n. For n = 100 and 64 chunks, chunk 0 takes point 0, chunk 1 takes points
                // 1 and 2, and chunk 63 takes points 98 and 99.
                compute_points(model, env, options, rp, vp, n * c / chunks, n * (c + 1) / chunks,
                               out);
            },
            &cancel);
    });

    // These assignments share the filled arrays and copy no data.
    r.thrust = thrust;
    r.torque = torque;
    r.power = power;
    r.adv_ratio = adv_ratio;
    r.efficiency = efficiency;
    r.ct = ct;
    r.cp = cp;
    r.errors = errors;
    r.extended = extended;
    if (with_stations) r.stations = py::cast(table);
    return r;
}

// Zero or negative steps still yield one value. grid_value gets steps as given, not n, so it has
// to cope with fewer than 2 itself; grid(0, 10, 5) gives 5 values from 0 to 10.
py::array_t<double> grid(double from, double to, int steps) {
    const int n = steps < 1 ? 1 : steps;
    py::array_t<double> a(n);
    for (int k = 0; k < n; ++k) a.mutable_data()[k] = grid_value(from, to, steps, k);
    return a;
}

}  // namespace

// Used by the batch binding too, so both accept the same solver names. The match is exact,
// capitals included; other text raises ValueError.
analysis_options read_options(const std::string& solver, bool tip_loss, bool extend_polar) {
    analysis_options o;
    if (solver == "robust")
        o.solver = solver_kind::robust;
    else if (solver == "fixed-point")
        o.solver = solver_kind::fixed_point;
    else
        throw py::value_error("invalid solver \"" + solver + "\": robust or fixed-point");
    o.tip_loss = tip_loss;
    o.extend_polar = extend_polar;
    return o;
}

void bind_analyse(py::module_& m) {
    py::class_<station_table>(m, "StationTable",
                              "The blade stations of an analysis, hub to tip. radius, chord "
                              "and angle have one\nvalue per station; the results have the "
                              "shape of the points, then one per station.")
        .def_readonly("radius", &station_table::radius, "m")
        .def_readonly("chord", &station_table::chord, "m")
        .def_readonly("angle", &station_table::angle, "blade angle, deg")
        .def_readonly("thrust", &station_table::thrust, "thrust per metre of radius, N/m")
        .def_readonly("torque", &station_table::torque, "torque per metre of radius, N*m/m")
        .def_readonly("reynolds", &station_table::reynolds, "Reynolds number")
        .def_readonly("aoa", &station_table::aoa, "angle of attack, deg")
        .def_readonly("cl", &station_table::cl, "lift coefficient")
        .def_readonly("error", &station_table::error,
                      "error code: 0 none, 1 Reynolds number outside the polar, 2 angle of\n"
                      "attack outside the polar, 3 too many iterations, 4 polar not loaded")
        .def_readonly("extended", &station_table::extended,
                      "the coefficients came from beyond the polar (extend_polar)");

    // shape is read from thrust, which can stand for every total because analyse gives them one
    // common shape.
    py::class_<analysis_result>(m, "Analysis",
                                "The totals of the analysed points, each an array of the points' "
                                "shape (0-d for\none point), as the results file has them; "
                                "stations: the StationTable (None\nwhen not asked for).")
        .def_readonly("rpm", &analysis_result::rpm)
        .def_readonly("velocity", &analysis_result::velocity, "m/s")
        .def_readonly("thrust", &analysis_result::thrust, "N")
        .def_readonly("torque", &analysis_result::torque, "N*m")
        .def_readonly("power", &analysis_result::power, "W")
        .def_readonly("adv_ratio", &analysis_result::adv_ratio, "advance ratio J = v / (n d)")
        .def_readonly("efficiency", &analysis_result::efficiency)
        .def_readonly("ct", &analysis_result::ct, "thrust coefficient")
        .def_readonly("cp", &analysis_result::cp, "power coefficient")
        .def_readonly("errors", &analysis_result::errors, "the number of failed stations")
        .def_readonly("extended", &analysis_result::extended,
                      "the number of stations whose coefficients came from beyond their polar")
        .def_readonly("stations", &analysis_result::stations)
        .def_property_readonly("shape",
                               [](const analysis_result& r) { return r.thrust.attr("shape"); })
        .def("__repr__", [](const analysis_result& r) {
            return "<twirlo.Analysis of shape " +
                   py::repr(r.thrust.attr("shape")).cast<std::string>() + ">";
        });

    // prop, env, rpm and velocity may be given by position, the rest by keyword. None for env, rpm
    // or velocity is replaced inside analyse.
    m.def("analyse", &analyse, py::arg("prop"), py::arg("env") = py::none(),
          py::arg("rpm") = py::none(), py::arg("velocity") = py::none(), py::kw_only(),
          py::arg("solver") = "fixed-point", py::arg("tip_loss") = false,
          py::arg("extend_polar") = false, py::arg("stations") = true, py::arg("jobs") = 0,
          R"(Analyses the propeller at operating points.

env: density and viscosity (and the rpm and velocity not given); the
default Environment() when None. rpm and velocity: numbers or arrays,
broadcast against each other (numpy rules); each point is computed as
twirlo-cli analyse computes it, with the same numbers to the last bit.
solver ("fixed-point" or "robust"), tip_loss and extend_polar: the
analysis options. stations: also return the station table. jobs: threads
(0: one per core). The interpreter is released while the points are
computed; Ctrl-C stops the computation (KeyboardInterrupt).
Failed stations are data (errors, stations.error), not exceptions.)");
    m.def("grid", &grid, py::arg("start"), py::arg("stop"), py::arg("steps"),
          "The steps values from start to stop, both included, as a batch job's grid has\n"
          "them (start alone for fewer than 2 steps).");
}

}  // namespace twirlo_python
