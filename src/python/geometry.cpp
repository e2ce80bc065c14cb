// import_geometry: a blade geometry table (UIUC, CSV or the column BEM
// programs' files) made into a propeller, as twirlo-cli import makes it
// (import_geometry_file).
#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "core/airfoil.h"
#include "core/filekind.h"
#include "core/fileproblem.h"
#include "core/geometry_import.h"
#include "core/section.h"
#include "python/bindings.h"
#include "python/model.h"

namespace twirlo_python {

namespace {

geometry_format read_format(const std::string& f) {
    if (f == "detect") return geometry_format::detect;
    if (f == "uiuc") return geometry_format::uiuc;
    if (f == "csv") return geometry_format::csv;
    if (f == "columns") return geometry_format::columns;
    throw py::value_error("invalid format \"" + f + "\": detect, uiuc, csv or columns");
}

// An empty text counts as one line, so the airfoil file name is tested for being empty on its own.
bool one_line(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

// The diameter: metres as a number, or a text as twirlo-cli takes it
// ("0.254", "10in").
double read_diameter_argument(const py::object& diameter) {
    double metres = 0;
    // Text goes to read_diameter because of its units: "10in" is 10 * 0.0254 = 0.254 m. Anything
    // else is converted as Python's float() does it, which raises its own TypeError for an
    // unsuitable object.
    if (py::isinstance<py::str>(diameter)) {
        if (!read_diameter(diameter.cast<std::string>(), metres))
            throw py::value_error("invalid diameter \"" + diameter.cast<std::string>() +
                                  "\": metres, or inches as 10in");
        return metres;
    }
    metres = py::float_(diameter).cast<double>();
    // Written as a negation so that nan, for which metres > 0 is false, is refused along with 0
    // and negative numbers.
    if (!(metres > 0)) throw py::value_error("invalid diameter: not above 0");
    return metres;
}

// Fills geometry_import_options from the arguments, settles the questions about the airfoil file,
// then reads the table and loads the polars through with_polars. Arguments left as None do not
// touch the options, so the import can take those values from the table or the file name.
py_propeller import_geometry(const std::string& file, const std::string& airfoil_file,
                             const py::object& diameter, std::optional<int> blades,
                             const std::string& format, std::optional<int> stations,
                             std::optional<std::string> name, double pitch_offset, bool flat_side) {
    const geometry_format kind = read_format(format);
    geometry_import_options options;
    if (!diameter.is_none()) options.diameter = read_diameter_argument(diameter);
    if (blades) {
        if (*blades < 1 || *blades > 1000) throw py::value_error("invalid blades: from 1 to 1000");
        options.blades = *blades;
    }
    if (stations) {
        if (*stations < 2 || *stations > 100000)
            throw py::value_error("invalid stations: from 2 to 100000");
        options.stations = *stations;
    }
    options.pitch_offset = pitch_offset;
    if (name) {
        if (!one_line(*name)) throw py::value_error("the name must be one line");
        options.name = *name;
    }
    if (airfoil_file.empty() || !one_line(airfoil_file))
        throw py::value_error("invalid airfoil file name \"" + airfoil_file + "\"");
    options.airfoil_file = airfoil_file;
    const kind_verdict airfoil_kind = check_file_kind(airfoil_file, file_kind::airfoil);
    // A verdict that tests true names a problem with the file's kind; the import then stops before
    // the table is opened. The text serves as both message and reason.
    if (airfoil_kind) {
        const std::string text = kind_problem_text(airfoil_file, file_kind::airfoil, airfoil_kind);
        raise_file_error(text, airfoil_file, text);
    }
    if (flat_side) {
        // Blade angles measured on the section's flat lower side: its chord
        // line stands nose-up from there by the contour's offset.
        const flat_side_result flat = flat_side_offset_of(airfoil_file);
        if (flat.status == flat_side_status::airfoil_not_read)
            raise_read_error("airfoil file", airfoil_file);
        // The reason joins what is known: a missing file gives "No such file or directory;
        // flat_side needs the section's contour", while a file for which read_problem finds
        // nothing leaves just the second part.
        if (flat.status == flat_side_status::no_contour) {
            const std::string& file_of = flat.coordinates_file;
            const std::string problem = read_problem(file_of);
            const std::string reason = (problem.empty() ? std::string() : problem + "; ") +
                                       "flat_side needs the section's contour";
            raise_file_error("cannot read the coordinates file \"" + file_of + "\" (named in \"" +
                                 airfoil_file + "\"): " + reason,
                             file_of, reason);
        }
        // Added to the caller's own offset, not put in its place: pitch_offset 1.0 and a contour
        // offset of 2.5 add 3.5 degrees to the blade angles.
        options.pitch_offset += flat.offset;
    }

    // Both are declared outside the scope below so that they outlive it: the import fills them
    // without the interpreter, and the exceptions are raised after it is held again.
    propeller prop;
    geometry_problem p;
    {
        py::gil_scoped_release free;
        p = import_geometry_file(file, kind, options, prop);
    }
    if (p.code == geometry_error::not_read) raise_read_error("geometry table", file);
    if (p.line == 0 &&
        (p.code == geometry_error::no_diameter || p.code == geometry_error::bad_blades))
        throw py::value_error(geometry_problem_text(p) + " (give " +
                              (p.code == geometry_error::no_diameter ? "diameter" : "blades") +
                              ")");
    if (p) {
        const std::string reason = geometry_problem_text(p);
        raise_file_error("\"" + file + "\": " + reason, file, reason);
    }
    if (!read_problem(airfoil_file).empty()) {
        const std::string problem = read_problem(airfoil_file);
        const std::string text = "cannot read the airfoil file \"" + airfoil_file +
                                 "\": " + problem + "; the stations name it all the same";
        // Returns nonzero when the caller's warning filters turn UserWarning into an error; the
        // Python exception is then already set and just has to be passed on.
        if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
    }
    return with_polars(prop);
}

}  // namespace

void bind_geometry(py::module_& m) {
    // diameter is taken as a plain object, since it may be a number, a text or None;
    // read_diameter_argument sorts out the first two.
    m.def("import_geometry", &import_geometry, py::arg("file"), py::kw_only(), py::arg("airfoil"),
          py::arg("diameter") = py::none(), py::arg("blades") = py::none(),
          py::arg("format") = "detect", py::arg("stations") = py::none(),
          py::arg("name") = py::none(), py::arg("pitch_offset") = 0.0, py::arg("flat_side") = false,
          R"(The propeller of a blade geometry table, as twirlo-cli import makes it: a UIUC
table (a header "r/R c/R beta", then rows), a CSV table (a header naming r or
r/R, c or c/R and beta; r and c in metres) or the propeller file of the
column BEM programs. Relative radii and chords are multiplied by half the
diameter; every station names the airfoil file `airfoil`.

diameter: metres, or a text as the command line takes it ("0.254", "10in");
None: the columns file's tip radius, or the "9x6" of a UIUC file name.
blades: None takes the columns file's. format: "detect" (told from the
text), "uiuc", "csv" or "columns". stations: None for one per row, else that
many evenly spaced, interpolated. name: None takes the table's or the
file's. pitch_offset: degrees added to every blade angle. flat_side: the
angles were measured on the section's flat lower side (adds the offset of
the airfoil's contour).
Raises FileError (filename, reason) when the table or the airfoil cannot be
read or the table is refused (reason: "line 7: the chord is 0 or less"),
ValueError for arguments out of range or no diameter; warns (UserWarning)
when the airfoil file cannot be read though the stations name it.)");
}

}  // namespace twirlo_python
