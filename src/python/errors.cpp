// The module's exceptions and the running of long work: on a thread of its
// own, the interpreter free for other threads, Ctrl-C cancelling it.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include <pybind11/eval.h>

#include "core/fileproblem.h"
#include "core/savefile.h"
#include "python/bindings.h"

namespace twirlo_python {

namespace {

// The classes are made once, when the module is imported, and live as long
// as the interpreter: a handle, not an object released at exit.
py::handle module_dict;

// Run as Python source by bind_errors. The C++ code calls these classes with positional arguments,
// so the parameter order of their __init__ methods has to match calls such as those in
// raise_file_error and design(). FileError passes OSError the message alone and sets filename
// afterwards, so str() gives the finished message.
const char* const exception_classes = R"(
class Error(Exception):
    """The base of the exceptions twirlo raises."""


class FileError(Error, OSError):
    """A file could not be read or written.

    filename: the file as it was named; reason: why, in the system's words
    ("No such file or directory"), or "" when nothing more is known.
    """

    def __init__(self, message, filename=None, reason=""):
        OSError.__init__(self, message)
        self.filename = filename
        self.reason = reason

    def __str__(self):
        return self.args[0]


class BatchError(Error):
    """A batch did not complete: a job failed or its file was not written.

    report: the batch's report (twirlo.BatchReport); filename and reason:
    the first job that did not complete, its file and what happened.
    """

    def __init__(self, message, report=None, filename=None, reason=""):
        Error.__init__(self, message)
        self.report = report
        self.filename = filename
        self.reason = reason


class DesignError(Error):
    """A design could not meet its requirement.

    report: the design's report (twirlo.Design, propeller None); status: why
    ("thrust_unattainable", ...), as report.status.
    """

    def __init__(self, message, report=None, status=""):
        Error.__init__(self, message)
        self.report = report
        self.status = status
)";

}  // namespace

void bind_errors(py::module_& m) {
    py::object dict = m.attr("__dict__");
    // Executing in the module's own dict makes the classes attributes of the module. The release
    // below gives up the reference without dropping it, which keeps the dict alive for
    // exception_class; that function depends on this one having run.
    py::exec(exception_classes, dict);
    module_dict = dict.release();
}

py::handle exception_class(const char* name) {
    // A borrowed reference that the caller does not release, or a null handle when the module has
    // no such name.
    return PyDict_GetItemString(module_dict.ptr(), name);
}

// Calls the class to make the instance, so filename and reason are set by its __init__, then makes
// it the pending Python error, which error_already_set picks up. The interpreter must be held.
void raise_file_error(const std::string& message, const std::string& file,
                      const std::string& reason) {
    py::object error = exception_class("FileError")(message, file, reason);
    PyErr_SetObject(exception_class("FileError").ptr(), error.ptr());
    throw py::error_already_set();
}

void raise_read_error(const std::string& kind, const std::string& file) {
    const std::string reason = read_problem(file);
    std::string message = "cannot read the " + kind + " \"" + file + "\"";
    if (!reason.empty()) message += ": " + reason;
    raise_file_error(message, file, reason);
}

void raise_write_error(const std::string& kind, const std::string& file, int result) {
    std::string reason = write_problem(file);
    if (result == to_result(save_status::not_written))
        reason = "writing it failed (is the disk full?); an old file of that name is unchanged";
    std::string message = "cannot write the " + kind + " \"" + file + "\"";
    if (!reason.empty()) message += ": " + reason;
    raise_file_error(message, file, reason);
}

void run_cancellable(const std::function<void(const cancel_flag&)>& work,
                     const std::function<void()>& poll) {
    cancel_flag cancel{false};
    std::exception_ptr failure;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::optional<py::error_already_set> interrupted;
    std::thread worker;
    {
        py::gil_scoped_release free;
        worker = std::thread([&] {
            try {
                work(cancel);
            } catch (...) {
                // An exception that left the thread's function would end the program, so it is
                // kept for the calling thread, which reads it after join.
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> hold(lock);
            done = true;
            finished.notify_all();
        });
    }
    for (;;) {
        {
            // hold is destroyed before free, so the mutex is given up before the interpreter is
            // taken back. done is set under the same mutex, so its notice cannot be missed. Each
            // wait lasts about 50 ms at most, which makes some 20 looks for signals a second.
            py::gil_scoped_release free;
            std::unique_lock<std::mutex> hold(lock);
            if (finished.wait_for(hold, std::chrono::milliseconds(50), [&] { return done; })) break;
        }
        // Once interrupted, the loop just waits for work to notice cancel; a second Ctrl-C or a
        // later poll cannot replace the first exception.
        if (interrupted) continue;
        try {
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            if (poll) poll();
        } catch (py::error_already_set& e) {
            interrupted.emplace(std::move(e));
            cancel = true;
        }
    }
    {
        py::gil_scoped_release free;
        worker.join();
    }
    // The interruption goes first, since work may have failed just because it was cancelled.
    if (interrupted) throw std::move(*interrupted);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace twirlo_python
