// batch and polars: the jobs of a batch-analysis or batch-polar file, run as
// twirlo-cli batch and polars run them, with Ctrl-C cancelling the run.
#include <pybind11/functional.h>
#include <pybind11/stl.h>

#include <atomic>
#include <optional>

#include "batch/batchmodes.h"
#include "batch/batchreport.h"
#include "python/bindings.h"

namespace twirlo_python {

namespace {

// Where a running batch is, as its progress reports it; read by the polls.
struct progress_state {
    // Atomic, because the batch may report from another thread than the one that polls. job stays
    // 0 until the first report, which poll takes as nothing to show yet.
    std::atomic<int> job{0}, jobs{0}, step{0}, steps{0};
    // What poll last passed on. Plain ints will do, since the reporter does not touch them; -1
    // matches no reported job.
    int shown_job = -1, shown_step = -1;

    // The returned function keeps a pointer to this object, which must therefore stay in place
    // until the batch has ended.
    batch_progress reporter() {
        return [this](int j, int js, int s, int ss) {
            job = j;
            jobs = js;
            step = s;
            steps = ss;
        };
    }
    // Calls progress(job, jobs, step, steps) when the batch moved on.
    std::function<void()> poll(const py::object& progress) {
        // Without a callback the function is empty, as there is nothing to tell.
        if (progress.is_none()) return {};
        // progress is captured by value, which keeps the Python callable alive. The function calls
        // into Python, so it has to run with the interpreter held.
        return [this, progress] {
            const int j = job, s = step;
            // The pair is compared, since a new job may report a step number already shown. After
            // progress(1, 3, 5, 40) further polls stay silent until the job or step changes; steps
            // that pass between two polls are not reported.
            if (j == 0 || (j == shown_job && s == shown_step)) return;
            shown_job = j;
            shown_step = s;
            progress(j, jobs.load(), s, steps.load());
        };
    }
};

// Runs a loaded batch (batch_analysis or batch_polar); raises BatchError when
// check is set and the run did not complete.
template <class Batch>
batch_report run_batch(Batch& batch, bool check, const py::object& progress) {
    // Declared ahead of the run so that it outlives it: the reporter and the poll both point into
    // it.
    progress_state state;
    run_cancellable([&](const cancel_flag& cancel) { batch.exec(state.reporter(), &cancel); },
                    state.poll(progress));
    // Belongs to batch, which the caller keeps alive; the return below hands out a copy.
    const batch_report& report = batch.report();
    if (check && !report.clean()) {
        // reason starts as why the batch stopped. The first job that is not both done and written
        // then supplies file, and its first problem if it lists one. With job 1 written and job 2
        // failed with two problems, the exception carries job 2's file and the first of the two.
        std::string file, reason = report.stopped;
        for (const job_report& j : report.jobs)
            if (j.state != job_state::done || j.file_result != file_state::written) {
                file = j.file;
                if (!j.problems.empty()) reason = j.problems.front();
                break;
            }
        py::handle cls = exception_class("BatchError");
        py::object error = cls(report.problems_text(), report, file, reason);
        // error_already_set takes over the Python error that is current when it is constructed, so
        // the error has to be set first.
        PyErr_SetObject(cls.ptr(), error.ptr());
        throw py::error_already_set();
    }
    return report;
}

batch_report run_analysis_batch(const std::string& file, const std::string& solver, bool tip_loss,
                                bool extend_polar, int jobs, bool check,
                                const py::object& progress) {
    // Read before the file, so a wrong solver name raises ValueError whether or not the file can
    // be read.
    const analysis_options options = read_options(solver, tip_loss, extend_polar);
    batch_analysis batch;
    // raise_read_error must throw, since nothing else here keeps an unloaded batch from running.
    if (batch.load(file) != 0) raise_read_error("batch-analysis file", file);
    batch.options(options);
    batch.workers(jobs);
    return run_batch(batch, check, progress);
}

// Takes the same path as the analysis batch, with a time limit per XFOIL run in place of the
// solver options.
batch_report run_polar_batch(const std::string& file, int jobs, double timeout, bool check,
                             const py::object& progress) {
    batch_polar batch;
    if (batch.load(file) != 0) raise_read_error("batch-polar file", file);
    batch.workers(jobs);
    batch.timeout(timeout);
    return run_batch(batch, check, progress);
}

}  // namespace

void bind_batches(py::module_& m) {
    py::class_<job_report>(m, "JobReport", "What one job of a batch did.")
        .def_readonly("job", &job_report::job, "its place in the batch, from 1")
        .def_readonly("file_kind", &job_report::file_kind, "\"results file\" or \"polar file\"")
        .def_readonly("file", &job_report::file, "the job's file as the job names it")
        .def_property_readonly(
            "state", [](const job_report& j) { return job_state_name(j.state); },
            "\"done\", \"failed\", \"cancelled\" or \"not run\"")
        .def_property_readonly(
            "file_state", [](const job_report& j) { return file_state_name(j.file_result); },
            "\"written\", \"kept\" (nothing written) or \"failed\"")
        .def_readonly("computed", &job_report::computed, "e.g. \"77 of 77 points\"")
        .def_readonly("problems", &job_report::problems, "one line per problem")
        .def_property_readonly("text", &job_report::text)
        .def("__repr__", [](const job_report& j) { return "<twirlo.JobReport " + j.text() + ">"; });

    // Reading jobs converts its elements through the JobReport class registered above.
    py::class_<batch_report>(m, "BatchReport", "What a batch run did, job by job.")
        .def_readonly("jobs", &batch_report::jobs)
        .def_readonly("cancelled", &batch_report::cancelled)
        .def_readonly("stopped", &batch_report::stopped,
                      "why the batch stopped before running anything (\"\": it did not)")
        .def_property_readonly("clean", &batch_report::clean, "every job done and its file written")
        .def_property_readonly("text", &batch_report::text)
        .def_property_readonly("problems_text", &batch_report::problems_text)
        .def("__repr__", [](const batch_report& r) {
            return std::string("<twirlo.BatchReport: ") + std::to_string(r.jobs.size()) +
                   " jobs, " + (r.clean() ? "clean" : "incomplete") + ">";
        });

    m.def("batch", &run_analysis_batch, py::arg("file"), py::kw_only(),
          py::arg("solver") = "fixed-point", py::arg("tip_loss") = false,
          py::arg("extend_polar") = false, py::arg("jobs") = 0, py::arg("check") = true,
          py::arg("progress") = py::none(),
          R"(Runs every job of a batch-analysis file (.ba) as twirlo-cli batch does and
returns its BatchReport; the results files are those twirlo-cli writes.

Raises FileError when the file cannot be read, and BatchError (with the
report) when a job failed or its file was not written, unless check is
False. jobs: points at a time (0: one per core). progress: called now and
then as progress(job, jobs, step, steps). Ctrl-C cancels the run after the
points in progress (the jobs write the rows computed so far) and raises
KeyboardInterrupt.)");
    // The arguments after file go by keyword; jobs and timeout are handed to the batch as given, 0
    // included.
    m.def("polars", &run_polar_batch, py::arg("file"), py::kw_only(), py::arg("jobs") = 0,
          py::arg("timeout") = 0.0, py::arg("check") = true, py::arg("progress") = py::none(),
          R"(Runs every job of a batch-polar file (.bp) with XFOIL as twirlo-cli polars
does and returns its BatchReport.

Raises FileError when the file cannot be read, and BatchError when a job
failed, unless check is False. jobs: XFOIL runs at a time (0: one per
core); timeout: seconds per XFOIL run (0: the default). Ctrl-C stops the
runs (a cancelled job writes nothing) and raises KeyboardInterrupt.)");
}

}  // namespace twirlo_python
