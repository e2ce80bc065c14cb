// The Python module twirlo: the propeller analysis of the model, its files
// and its batches, for scripts. Each group of bindings lives in a file of its
// own (bindings.h); a new group is one file and one line here.
#include "python/bindings.h"

PYBIND11_MODULE(twirlo, m) {
    m.doc() =
        "TWIRLO: propeller analysis by blade element momentum theory.\n\n"
        "Propeller, Environment, Airfoil and Polar load and save TWIRLO's files or are\n"
        "built from arrays; analyse() computes operating points (arrays of rpm and\n"
        "velocity on every core); batch() and polars() run batch files as twirlo-cli\n"
        "does; match() finds where a Motor drives a propeller, design() designs a\n"
        "propeller of minimum induced loss, import_geometry() reads blade geometry\n"
        "tables. Relative file names are taken from the current directory.";
    m.attr("__version__") = TWIRLO_VERSION;
    twirlo_python::bind_errors(m);
    twirlo_python::bind_model(m);
    twirlo_python::bind_analyse(m);
    twirlo_python::bind_batches(m);
    twirlo_python::bind_motor(m);
    twirlo_python::bind_design(m);
    twirlo_python::bind_geometry(m);
}
