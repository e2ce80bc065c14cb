// Environment, Polar, Airfoil and Propeller: the model's objects, loaded from
// and saved to their files, or built from arrays.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

#include "core/analysis.h"
#include "core/environment.h"
#include "core/polar.h"
#include "python/bindings.h"
#include "python/model.h"

namespace twirlo_python {

// Turns an argument into a vector of its own, so later changes to the caller's array do not reach
// the model. A plain number (no dimensions) and a table (two) are refused with `what` in the
// message; an empty array gives an empty vector. Reading size() values in a row from data() needs
// in_array to hold them contiguously.
std::vector<double> values_of(const in_array& a, const char* what) {
    if (a.ndim() != 1) throw py::value_error(std::string(what) + " must be one-dimensional");
    return std::vector<double>(a.data(), a.data() + a.size());
}

// Gives Python a new array with its own copy of the values, so writing into a returned array
// changes no model object.
py::array_t<double> to_array(const std::vector<double>& v) {
    py::array_t<double> a(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), a.mutable_data());
    return a;
}

// Copies the propeller, then has load_polars read the stations' polars and note in loaded which
// stations have one. The propeller carries a current station that a walk over the stations moves,
// so it is set back to the first before it is handed out.
py_propeller with_polars(const propeller& prop) {
    py_propeller p;
    p.prop = prop;
    analysis::load_polars(p.prop, p.loaded);
    p.prop.rewind();
    return p;
}

namespace {

// ---- Environment ----

environment load_environment(const std::string& file) {
    environment env;
    if (env.load(file) != 0) raise_read_error("environment file", file);
    return env;
}

void bind_environment(py::module_& m) {
    py::class_<environment>(m, "Environment",
                            "The operating point: air density [kg/m^3], dynamic viscosity "
                            "[N*s/m^2],\nrotational speed [rpm] and flight velocity [m/s]; "
                            "an environment file (.env).")
        .def(py::init([](double density, double viscosity, double rpm, double velocity) {
                 // The C++ constructor takes velocity and rpm first, Python density and viscosity.
                 // All four are doubles, so the compiler would not notice a mixed-up order.
                 return environment(velocity, rpm, density, viscosity);
             }),
             py::arg("density") = 1.225, py::arg("viscosity") = 1.7894e-05, py::arg("rpm") = 3000.0,
             py::arg("velocity") = 10.0)
        .def(py::init(&load_environment), py::arg("file"),
             "Loads an environment file; raises FileError when it cannot be read.")
        .def_static("load", &load_environment, py::arg("file"),
                    "Loads an environment file; raises FileError when it cannot be read.")
        .def_property(
            "density", py::overload_cast<>(&environment::density, py::const_),
            [](environment& e, double v) { e.density(v); }, "kg/m^3")
        .def_property(
            "viscosity", py::overload_cast<>(&environment::viscosity, py::const_),
            [](environment& e, double v) { e.viscosity(v); }, "N*s/m^2")
        .def_property(
            "rpm", py::overload_cast<>(&environment::rpm, py::const_),
            [](environment& e, double v) { e.rpm(v); }, "revolutions per minute")
        .def_property(
            "velocity", py::overload_cast<>(&environment::velocity, py::const_),
            [](environment& e, double v) { e.velocity(v); }, "m/s")
        .def(
            "save",
            [](const environment& e, const std::string& file) {
                // The code is handed on because raise_write_error words a file that could not be
                // made differently from one whose writing failed.
                const int r = e.save(file);
                if (r != 0) raise_write_error("environment file", file, r);
            },
            py::arg("file"), "Writes the environment file (atomically); raises FileError.")
        .def("__copy__", [](const environment& e) { return e; })
        .def("__deepcopy__", [](const environment& e, py::dict) { return e; })
        .def("__repr__", [](const environment& e) {
            // Python's own repr of a float gives the shortest text that reads back as the same
            // number: 1.7894e-05, where std::to_string would give 0.000018.
            return "Environment(density=" + py::repr(py::float_(e.density())).cast<std::string>() +
                   ", viscosity=" + py::repr(py::float_(e.viscosity())).cast<std::string>() +
                   ", rpm=" + py::repr(py::float_(e.rpm())).cast<std::string>() +
                   ", velocity=" + py::repr(py::float_(e.velocity())).cast<std::string>() + ")";
        });
}

// ---- Polar ----

polar load_polar(const std::string& file) {
    polar p;
    if (p.load(file) != 0) raise_read_error("polar file", file);
    return p;
}

// Adds the entries one by one to an empty polar. The lengths are compared with that of re first,
// so the loop can index the four vectors with one i; empty arrays give an empty polar.
polar polar_from_arrays(const in_array& re, const in_array& aoa, const in_array& cl,
                        const in_array& cd) {
    const std::vector<double> r = values_of(re, "re"), a = values_of(aoa, "aoa"),
                              l = values_of(cl, "cl"), d = values_of(cd, "cd");
    if (a.size() != r.size() || l.size() != r.size() || d.size() != r.size())
        throw py::value_error("re, aoa, cl and cd must have the same length");
    polar p;
    // Reynolds number and angle are what the tables are ordered by, and nan has no place in an
    // order, so it is refused for these two; cl and cd are not tested. The entry number in the
    // message counts from 0. A failing add_data reaches Python as MemoryError.
    for (std::size_t i = 0; i < r.size(); ++i)
        if (std::isnan(r[i]) || std::isnan(a[i]))
            throw py::value_error("a Reynolds number or angle of attack is not a number (entry " +
                                  std::to_string(i) + ")");
        else if (p.add_data(r[i], a[i], l[i], d[i]) != 0)
            throw std::bad_alloc();
    return p;
}

// Flattens the two levels, tables by Reynolds number and entries by angle, into four arrays of
// equal length. Two tables of three angles each give six rows, with each Reynolds number repeated
// three times. The arrays have the form that Polar(re, aoa, cl, cd) takes.
py::dict polar_table(const polar& p) {
    std::vector<double> re, aoa, cl, cd;
    for (const auto& [r, table] : p.tables())
        for (const auto& [a, values] : table.entries()) {
            re.push_back(r);
            aoa.push_back(a);
            cl.push_back(values.cl());
            cd.push_back(values.cd());
        }
    py::dict d;
    d["re"] = to_array(re);
    d["aoa"] = to_array(aoa);
    d["cl"] = to_array(cl);
    d["cd"] = to_array(cd);
    return d;
}

// Sums over the tables, as they need not hold the same angles: tables of 40 and 25 entries give
// 65.
std::size_t polar_entries(const polar& p) {
    std::size_t n = 0;
    for (const auto& item : p.tables()) n += item.second.entries().size();
    return n;
}

void bind_polar(py::module_& m) {
    py::class_<polar>(m, "Polar",
                      "Lift and drag coefficients over the angle of attack [deg] at several "
                      "Reynolds\nnumbers, interpolated linearly in both; a polar file (.pol).")
        .def(py::init<>(), "An empty polar.")
        .def(py::init(&load_polar), py::arg("file"),
             "Loads a polar file; raises FileError when it cannot be read.")
        .def(py::init(&polar_from_arrays), py::arg("re"), py::arg("aoa"), py::arg("cl"),
             py::arg("cd"),
             "A polar of the entries (re[i], aoa[i], cl[i], cd[i]); an entry whose Reynolds "
             "number\nand angle are there already keeps the first values.")
        .def_static("load", &load_polar, py::arg("file"),
                    "Loads a polar file; raises FileError when it cannot be read.")
        .def(
            "save",
            [](polar& p, const std::string& file) {
                const int r = p.save(file);
                if (r != 0) raise_write_error("polar file", file, r);
            },
            py::arg("file"), "Writes the polar file (atomically); raises FileError.")
        .def(
            "coefficients",
            [](const polar& p, double re, double aoa) {
                double cl = 0, cd = 0;
                // A nonzero code puts nan in place of cl and cd, so a caller who ignores the third
                // value cannot take the starting zeros for coefficients; nothing is raised.
                const int code = p.get_cl_cd(re, aoa, cl, cd);
                return py::make_tuple(code == 0 ? cl : NAN, code == 0 ? cd : NAN, code);
            },
            py::arg("re"), py::arg("aoa"),
            "(cl, cd, error) at a Reynolds number and angle of attack [deg], interpolated "
            "as the\nanalysis does; error 1: the Reynolds number lies outside the polar, 2: "
            "the angle\n(cl and cd are then nan).")
        .def_property_readonly(
            "reynolds",
            [](const polar& p) {
                std::vector<double> re;
                for (const auto& item : p.tables()) re.push_back(item.first);
                return to_array(re);
            },
            "The Reynolds numbers of the tables, ascending.")
        .def("table", &polar_table,
             "Every entry as a dict of arrays 're', 'aoa', 'cl' and 'cd', by Reynolds number "
             "and angle.")
        .def("__len__", &polar_entries)
        .def("__copy__", [](const polar& p) { return p; })
        .def("__deepcopy__", [](const polar& p, py::dict) { return p; })
        .def("__repr__", [](const polar& p) {
            return "<twirlo.Polar: " + std::to_string(p.tables().size()) + " Reynolds numbers, " +
                   std::to_string(polar_entries(p)) + " entries>";
        });
}

// ---- Airfoil ----

py_airfoil load_airfoil(const std::string& file) {
    // The airfoil file names two more files, and the code tells which of the three failed. For
    // those two the name in the message is taken from a.foil, which is why the object is filled in
    // place. file and has_polar are set after the checks.
    py_airfoil a;
    const int r = a.foil.load(file);
    if (r == airfoil_load::not_opened) raise_read_error("airfoil file", file);
    if (r == airfoil_load::no_coordinates)
        raise_read_error("coordinates file (named in \"" + file + "\")", a.foil.selig_filename());
    if (r == airfoil_load::no_polar)
        raise_read_error("polar file (named in \"" + file + "\")", a.foil.polar_filename());
    a.file = file;
    a.has_polar = true;
    return a;
}

void set_coordinates(py_airfoil& a, const in_array& x, const in_array& y) {
    const std::vector<double> xs = values_of(x, "x"), ys = values_of(y, "y");
    // Checked before clear, so a call with unequal lengths leaves the old contour as it was. Two
    // empty arrays empty the contour.
    if (xs.size() != ys.size()) throw py::value_error("x and y must have the same length");
    a.foil.clear();
    for (std::size_t i = 0; i < xs.size(); ++i) a.foil.add_point(xs[i], ys[i]);
}

// Builds an airfoil from values without reading a file: coordinates_file and polar_file are kept
// as names, and has_polar depends on pol alone. file stays empty, so a propeller station given
// this airfoil stores "not set" as its airfoil file unless the airfoil is saved first.
py_airfoil make_airfoil(const std::string& name, std::optional<polar> pol,
                        std::optional<in_array> x, std::optional<in_array> y,
                        const std::string& coordinates_file, const std::string& polar_file) {
    py_airfoil a;
    a.foil.name(name);
    a.foil.selig_filename(coordinates_file);
    a.foil.polar_filename(polar_file);
    if (pol) {
        a.foil.polar_data = *pol;
        a.has_polar = true;
    }
    if (x.has_value() != y.has_value()) throw py::value_error("give both x and y, or neither");
    if (x) set_coordinates(a, *x, *y);
    return a;
}

py::array_t<double> contour_column(const py_airfoil& a, bool y) {
    std::vector<double> v;
    for (const point& p : a.foil.coordinates()) v.push_back(y ? p.y : p.x);
    return to_array(v);
}

void bind_airfoil(py::module_& m) {
    // The constructors are tried in this order, so a single text without a keyword is taken as a
    // file to load: Airfoil("a") reads a file, while Airfoil(name="a") makes a new airfoil,
    // because the keyword does not fit the first constructor.
    py::class_<py_airfoil>(m, "Airfoil",
                           "The airfoil of a blade station: name, contour in chord units and "
                           "polar; an\nairfoil file (.af) naming a coordinates file (.dat) "
                           "and a polar file (.pol).")
        .def(py::init(&load_airfoil), py::arg("file"),
             "Loads an airfoil file with its coordinates and polar files; raises FileError "
             "when\none of them cannot be read.")
        .def(py::init(&make_airfoil), py::arg("name") = "new created",
             py::arg("polar") = py::none(), py::arg("x") = py::none(), py::arg("y") = py::none(),
             py::arg("coordinates_file") = "not set", py::arg("polar_file") = "not set",
             "An airfoil with the given polar and contour (x, y in chord units, Selig order).")
        .def_static("load", &load_airfoil, py::arg("file"),
                    "Loads an airfoil file with its coordinates and polar files; raises "
                    "FileError.")
        .def_property(
            "name", [](const py_airfoil& a) { return a.foil.name(); },
            [](py_airfoil& a, const std::string& v) { a.foil.name(v); })
        .def_property(
            "coordinates_file", [](const py_airfoil& a) { return a.foil.selig_filename(); },
            [](py_airfoil& a, const std::string& v) { a.foil.selig_filename(v); },
            "The coordinates file the airfoil file names.")
        .def_property(
            "polar_file", [](const py_airfoil& a) { return a.foil.polar_filename(); },
            [](py_airfoil& a, const std::string& v) { a.foil.polar_filename(v); },
            "The polar file the airfoil file names.")
        .def_property_readonly(
            "file",
            [](const py_airfoil& a) -> py::object {
                if (a.file.empty()) return py::none();
                return py::str(a.file);
            },
            "The airfoil file it was loaded from or last saved to (None: none).")
        .def_property(
            "polar", [](const py_airfoil& a) { return a.foil.polar_data; },
            [](py_airfoil& a, const polar& p) {
                // Assigning sets the flag too, since has_polar, and not the content of the polar,
                // decides whether a station given this airfoil counts as having one.
                a.foil.polar_data = p;
                a.has_polar = true;
            },
            "The polar (a copy; assign a Polar to change it).")
        .def_property_readonly(
            "x", [](const py_airfoil& a) { return contour_column(a, false); },
            "The contour's x in chord units.")
        .def_property_readonly(
            "y", [](const py_airfoil& a) { return contour_column(a, true); },
            "The contour's y in chord units.")
        .def("set_coordinates", &set_coordinates, py::arg("x"), py::arg("y"),
             "Replaces the contour.")
        .def(
            "save",
            [](py_airfoil& a, const std::string& file) {
                // a.file changes after a successful save, and it is the name a propeller's station
                // takes over when given this airfoil; after a failure the old name stays.
                const int r = a.foil.save(file);
                if (r != 0) raise_write_error("airfoil file", file, r);
                a.file = file;
            },
            py::arg("file"),
            "Writes the airfoil file (name, coordinates file, polar file); raises FileError.")
        .def(
            "save_coordinates",
            [](py_airfoil& a, const std::string& file) {
                const int r = a.foil.save_selig(file);
                // Tested before the general case: here the contour is at fault and not the file,
                // so it is a ValueError.
                if (r == airfoil::selig_not_finite)
                    throw py::value_error("the contour holds a point that is not a finite number");
                if (r != 0) raise_write_error("coordinates file", file, r);
            },
            py::arg("file"), "Writes the contour as a Selig coordinates file; raises FileError.")
        .def(
            "load_coordinates",
            [](py_airfoil& a, const std::string& file) {
                if (a.foil.load_selig(file) != 0) raise_read_error("coordinates file", file);
            },
            py::arg("file"), "Reads the contour from a Selig coordinates file; raises FileError.")
        .def("__copy__", [](const py_airfoil& a) { return a; })
        .def("__deepcopy__", [](const py_airfoil& a, py::dict) { return a; })
        .def("__repr__", [](const py_airfoil& a) {
            return "<twirlo.Airfoil '" + a.foil.name() + "': " + std::to_string(a.foil.points()) +
                   " points, " +
                   (a.has_polar
                        ? std::to_string(a.foil.polar_data.tables().size()) + " Reynolds numbers>"
                        : std::string("no polar>"));
        });
}

// ---- Propeller ----

py_propeller load_propeller(const std::string& file) {
    // A propeller file that fails raises; polars that fail are left to the flags that with_polars
    // fills, so one missing polar does not keep the propeller from loading.
    propeller prop;
    if (prop.load(file) != 0) raise_read_error("propeller file", file);
    return with_polars(prop);
}

// Gives station `s` the airfoil `spec`: an Airfoil, a Polar (an airfoil of
// no files with that polar), an airfoil file's name, or None (no polar).
void assign_airfoil(sta_data& s, char& loaded, const py::handle& spec) {
    // Resets the station's airfoil, its file name and its flag together. The branches below
    // replace them together as well, so that no part of the previous airfoil is left behind.
    if (spec.is_none()) {
        s.foil = airfoil();
        s.af_filename("not set");
        loaded = false;
    } else if (py::isinstance<py::str>(spec)) {
        // As the propeller file's reader makes a station of its airfoil file.
        s = sta_data(s.chord(), s.angle(), s.offset, spec.cast<std::string>());
        // Loads the polar file that the station's airfoil names. A failure raises nothing: the
        // station keeps its airfoil and is marked as having no polar.
        loaded = s.foil.polar_data.load(s.foil.polar_filename()) == 0;
    } else if (py::isinstance<py_airfoil>(spec)) {
        // The station gets a copy, so changing the Airfoil afterwards does not change the
        // propeller. An airfoil with no file is stored as "not set", which propeller_airfoils
        // turns back into an empty name.
        const py_airfoil& a = spec.cast<const py_airfoil&>();
        s.foil = a.foil;
        s.af_filename(a.file.empty() ? "not set" : a.file);
        loaded = a.has_polar;
    } else if (py::isinstance<polar>(spec)) {
        s.foil = airfoil();
        s.foil.polar_data = spec.cast<const polar&>();
        s.af_filename("not set");
        loaded = true;
    } else {
        throw py::type_error("an airfoil is an Airfoil, a Polar, an airfoil file name or None");
    }
}

// One airfoil for every station, or a sequence of one per station.
void assign_airfoils(py_propeller& p, const py::object& spec) {
    const std::size_t n = static_cast<std::size_t>(p.prop.stations());
    // One flag per station, cleared first and then filled by assign_airfoil through a char
    // reference. std::vector<bool> could not hand out such a reference to its elements.
    p.loaded.assign(n, 0);
    // A Python str is itself a sequence, so it is ruled out: "a.af" would otherwise count as four
    // airfoils. Airfoil and Polar have no __getitem__, so Python does not take them for sequences;
    // adding one would send a single Polar down the per-station path.
    const bool per_station =
        !spec.is_none() && !py::isinstance<py::str>(spec) && py::isinstance<py::sequence>(spec);
    py::sequence seq;
    if (per_station) {
        seq = spec.cast<py::sequence>();
        if (seq.size() != n)
            throw py::value_error("airfoils: " + std::to_string(seq.size()) + " given for " +
                                  std::to_string(n) + " stations");
    }
    std::size_t i = 0;
    // Stations are reached through the propeller's current position, so i is moved along in the
    // same step to stay with it. The rewind after the loop leaves the propeller at its first
    // station.
    for (p.prop.rewind(); !p.prop.at_end(); p.prop.next_station(), ++i)
        assign_airfoil(p.prop.station(), p.loaded[i], per_station ? seq[i] : spec);
    p.prop.rewind();
}

enum class station_field { radius, chord, angle, offset_x, offset_y };

// Reads from the station the propeller stands on, so the caller has to place it first. The radius
// comes from the propeller, the other values from the station.
double field_of(propeller& prop, station_field f) {
    switch (f) {
    case station_field::radius:
        return prop.station_radius();
    case station_field::chord:
        return prop.station().chord();
    case station_field::angle:
        return prop.station().angle();
    case station_field::offset_x:
        return prop.station().offset.x;
    case station_field::offset_y:
        return prop.station().offset.y;
    }
    return 0;
}

// Takes the propeller by non-const reference although it changes no station, because walking the
// stations moves the current position.
py::array_t<double> station_column(py_propeller& p, station_field f) {
    std::vector<double> v;
    for (p.prop.rewind(); !p.prop.at_end(); p.prop.next_station()) v.push_back(field_of(p.prop, f));
    p.prop.rewind();
    return to_array(v);
}

// The length is checked before the first station changes, so a wrong one leaves the propeller as
// it was. The radius has no branch in the loop: its property is read-only, and passing that field
// would change nothing.
void set_station_column(py_propeller& p, station_field f, const in_array& values) {
    const std::vector<double> v = values_of(values, "the values");
    if (v.size() != static_cast<std::size_t>(p.prop.stations()))
        throw py::value_error(std::to_string(v.size()) + " values given for " +
                              std::to_string(p.prop.stations()) + " stations");
    std::size_t i = 0;
    for (p.prop.rewind(); !p.prop.at_end(); p.prop.next_station(), ++i) {
        sta_data& s = p.prop.station();
        if (f == station_field::chord) s.chord(v[i]);
        if (f == station_field::angle) s.angle(v[i]);
        if (f == station_field::offset_x) s.offset.x = v[i];
        if (f == station_field::offset_y) s.offset.y = v[i];
    }
    p.prop.rewind();
}

// Accepts the stations in any order and stores them from the smallest radius to the largest. The
// arrays are not rearranged; order holds their indices, and what is given per station is read
// through it. For radii 0.3, 0.1, 0.2 order becomes 1, 2, 0.
py_propeller make_propeller(const in_array& radius, const in_array& chord, const in_array& angle,
                            std::optional<double> diameter, int blades, const std::string& name,
                            const py::object& airfoils, std::optional<in_array> offset_x,
                            std::optional<in_array> offset_y) {
    const std::vector<double> r = values_of(radius, "radius"), c = values_of(chord, "chord"),
                              a = values_of(angle, "angle");
    const std::size_t n = r.size();
    // Offsets not given are zeros of the right length, so they pass the length test below and the
    // loop that adds stations needs no special case.
    std::vector<double> ox(n, 0.0), oy(n, 0.0);
    if (offset_x) ox = values_of(*offset_x, "offset_x");
    if (offset_y) oy = values_of(*offset_y, "offset_y");
    if (c.size() != n || a.size() != n || ox.size() != n || oy.size() != n)
        throw py::value_error("radius, chord, angle and the offsets must have the same length");
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Done before the sort, because nan breaks the consistent ordering std::sort requires, and its
    // behaviour would be undefined.
    for (double v : r)
        if (std::isnan(v)) throw py::value_error("a radius is not a number");
    std::sort(order.begin(), order.end(),
              [&](std::size_t i, std::size_t j) { return r[i] < r[j]; });
    // After sorting, equal radii stand side by side, so comparing neighbours finds every
    // duplicate; the comparison is exact. With fewer than two stations the loop does not run.
    for (std::size_t k = 1; k < n; ++k)
        if (r[order[k]] == r[order[k - 1]])
            throw py::value_error("two stations at the same radius");

    py_propeller p;
    p.prop.clear();  // a new propeller holds a default station
    p.prop.name(name);
    p.prop.blades(blades);
    // order.back() is the index of the largest radius. For radii 0.3, 0.1, 0.2 that is index 0,
    // and the diameter becomes 2 * 0.3 = 0.6. Without stations order is empty and back() must not
    // be called, hence the 1.0.
    p.prop.diameter(diameter ? *diameter : (n > 0 ? 2 * r[order.back()] : 1.0));
    for (std::size_t i : order)
        if (p.prop.add_station(r[i], c[i], a[i], ox[i], oy[i], "not set") != 0)
            throw std::bad_alloc();
    // A sequence of airfoils is given in the order of the arrays.
    py::object spec = airfoils;
    // assign_airfoils walks the stations hub to tip, so the sequence is put in the same order:
    // airfoils A, B, C for radii 0.3, 0.1, 0.2 become B, C, A. A single airfoil or a file name
    // passes unchanged.
    if (!spec.is_none() && !py::isinstance<py::str>(spec) && py::isinstance<py::sequence>(spec)) {
        py::sequence seq = spec.cast<py::sequence>();
        // Checked here although assign_airfoils checks too, because seq[i] below would run past
        // the end of a short sequence, and the surplus of a long one would be dropped without
        // notice.
        if (seq.size() != n)
            throw py::value_error("airfoils: " + std::to_string(seq.size()) + " given for " +
                                  std::to_string(n) + " stations");
        py::list sorted;
        for (std::size_t i : order) sorted.append(seq[i]);
        spec = sorted;
    }
    assign_airfoils(p, spec);
    return p;
}

// Each entry is a copy, so changing an Airfoil from the list leaves the propeller alone until the
// list is assigned back to airfoils. That restores file name and polar flag as well, since "not
// set" and the empty name are exchanged in both directions.
py::list propeller_airfoils(py_propeller& p) {
    py::list out;
    std::size_t i = 0;
    for (p.prop.rewind(); !p.prop.at_end(); p.prop.next_station(), ++i) {
        const sta_data& s = p.prop.station();
        py_airfoil a;
        a.foil = s.foil;
        a.file = s.af_filename() == "not set" ? "" : s.af_filename();
        a.has_polar = i < p.loaded.size() && p.loaded[i];
        out.append(a);
    }
    p.prop.rewind();
    return out;
}

void bind_propeller(py::module_& m) {
    // Makes the getter for one field; f is captured by value, since the returned lambda outlives
    // this call. set_column does the same for the setters.
    auto column = [](station_field f) {
        return [f](py_propeller& p) { return station_column(p, f); };
    };
    auto set_column = [](station_field f) {
        return [f](py_propeller& p, const in_array& v) { set_station_column(p, f, v); };
    };
    py::class_<py_propeller>(m, "Propeller",
                             "A propeller: name, blades, diameter [m] and its stations, hub to "
                             "tip, each\nwith radius [m], chord [m], blade angle [deg], offset "
                             "[m] and airfoil; a\npropeller file (.prop).")
        .def(py::init(&load_propeller), py::arg("file"),
             "Loads a propeller file and its stations' airfoils and polars; raises FileError\n"
             "when the propeller file cannot be read (a station whose polar cannot be read\n"
             "fails with error 4 in an analysis).")
        .def(py::init(&make_propeller), py::arg("radius"), py::arg("chord"), py::arg("angle"),
             py::arg("diameter") = py::none(), py::arg("blades") = 2, py::arg("name") = "not set",
             py::arg("airfoils") = py::none(), py::arg("offset_x") = py::none(),
             py::arg("offset_y") = py::none(),
             "A propeller of the stations (radius[i], chord[i], angle[i]); diameter: twice\n"
             "the largest radius unless given. airfoils: one for every station or a sequence\n"
             "of one per station, each an Airfoil, a Polar, an airfoil file name or None.")
        .def_static("load", &load_propeller, py::arg("file"),
                    "Loads a propeller file; raises FileError when it cannot be read.")
        .def(
            "save",
            [](py_propeller& p, const std::string& file) {
                const int r = p.prop.save(file);
                if (r != 0) raise_write_error("propeller file", file, r);
            },
            py::arg("file"),
            "Writes the propeller file (atomically); stations name their airfoil files.")
        .def_property(
            "name", [](const py_propeller& p) { return p.prop.name(); },
            [](py_propeller& p, const std::string& v) { p.prop.name(v); })
        .def_property(
            "blades", [](const py_propeller& p) { return p.prop.blades(); },
            [](py_propeller& p, int v) { p.prop.blades(v); })
        .def_property(
            "diameter", [](const py_propeller& p) { return p.prop.diameter(); },
            [](py_propeller& p, double v) { p.prop.diameter(v); }, "m")
        .def_property_readonly(
            "stations", [](const py_propeller& p) { return p.prop.stations(); },
            "The number of stations.")
        .def("__len__", [](const py_propeller& p) { return p.prop.stations(); })
        .def_property_readonly("radius", column(station_field::radius),
                               "The stations' radii [m], hub to tip.")
        .def_property("chord", column(station_field::chord), set_column(station_field::chord),
                      "The stations' chords [m]; assign an array to change them.")
        .def_property("angle", column(station_field::angle), set_column(station_field::angle),
                      "The stations' blade angles [deg]; assign an array to change them.")
        .def_property("offset_x", column(station_field::offset_x),
                      set_column(station_field::offset_x), "The sections' offsets in x [m].")
        .def_property("offset_y", column(station_field::offset_y),
                      set_column(station_field::offset_y), "The sections' offsets in y [m].")
        .def_property("airfoils", &propeller_airfoils, &assign_airfoils,
                      "The stations' airfoils (copies); assign one airfoil, or a sequence of one "
                      "per\nstation (Airfoil, Polar, airfoil file name or None).")
        .def_property_readonly(
            "has_polar",
            [](const py_propeller& p) {
                // A vector of bool arrives in Python as a list of True and False; the char flags
                // themselves would be converted as characters.
                return std::vector<bool>(p.loaded.begin(), p.loaded.end());
            },
            "Per station: whether it has a polar (else it fails with error 4).")
        .def(
            "copy", [](const py_propeller& p) { return p; }, "A copy of the propeller.")
        .def("__copy__", [](const py_propeller& p) { return p; })
        .def("__deepcopy__", [](const py_propeller& p, py::dict) { return p; })
        .def("__repr__", [](const py_propeller& p) {
            return "<twirlo.Propeller '" + p.prop.name() + "': " + std::to_string(p.prop.blades()) +
                   " blades, " + py::repr(py::float_(p.prop.diameter())).cast<std::string>() +
                   " m, " + std::to_string(p.prop.stations()) + " stations>";
        });
}

}  // namespace

// The order follows the use of one class by the next: make_airfoil takes a polar, and
// make_propeller's airfoils may be Airfoil or Polar objects. pybind11 can name a class in a
// signature's text once it is registered.
void bind_model(py::module_& m) {
    bind_environment(m);
    bind_polar(m);
    bind_airfoil(m);
    bind_propeller(m);
}

}  // namespace twirlo_python
