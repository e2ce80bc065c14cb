// The bindings of the Python module twirlo, one group per source file, and
// what the groups share: the module's exceptions and the running of long
// work with the interpreter free and Ctrl-C heard.
#ifndef TWIRLO_PYTHON_BINDINGS_H
#define TWIRLO_PYTHON_BINDINGS_H

#include <pybind11/pybind11.h>

#include <functional>
#include <string>

#include "core/analysis.h"
#include "core/cancel.h"

namespace py = pybind11;

namespace twirlo_python {

// The groups; module.cpp calls each once, in this order.
void bind_errors(py::module_& m);    // errors.cpp: Error, FileError, BatchError, DesignError
void bind_model(py::module_& m);     // model.cpp: Environment, Polar, Airfoil, Propeller
void bind_analyse(py::module_& m);   // analyse.cpp: analyse, grid
void bind_batches(py::module_& m);   // batches.cpp: batch, polars
void bind_motor(py::module_& m);     // motor.cpp: Motor, Match, match
void bind_design(py::module_& m);    // design.cpp: Design, design
void bind_geometry(py::module_& m);  // geometry.cpp: import_geometry

// The analysis options as analyse and batch take them (solver "fixed-point"
// or "robust"); raises ValueError for another solver.
analysis_options read_options(const std::string& solver, bool tip_loss, bool extend_polar);

// Raises twirlo.FileError: "cannot read the <kind> "<file>": <reason>".
[[noreturn]] void raise_read_error(const std::string& kind, const std::string& file);
// Raises twirlo.FileError for a save that returned `result` (savefile's
// codes): the file could not be made there, or its writing failed.
[[noreturn]] void raise_write_error(const std::string& kind, const std::string& file, int result);
// Raises twirlo.FileError with a message of its own.
[[noreturn]] void raise_file_error(const std::string& message, const std::string& file,
                                   const std::string& reason);
// The module's exception class `name` (e.g. "BatchError").
py::handle exception_class(const char* name);

// Runs work(cancel) on a thread of its own while the calling thread, with
// the interpreter released, looks for signals several times a second (and
// calls poll, with the interpreter held, each time). When a signal handler
// raises (Ctrl-C: KeyboardInterrupt) or poll throws, sets cancel, waits for
// work to end and throws that exception. An exception of work is thrown
// again here.
void run_cancellable(const std::function<void(const cancel_flag&)>& work,
                     const std::function<void()>& poll = {});

}  // namespace twirlo_python

#endif
