// twirlo-cli batch and polars: the two batches, with a progress line and a report
#include "cli/commands.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "batch/batchmodes.h"
#include "core/textio.h"
#include "xfoil/xfoil.h"

namespace cli {

namespace {

using steady = std::chrono::steady_clock;

std::string rate_text(double rate) {
    return rate >= 100 ? std::to_string(std::llround(rate)) : fmt_g(std::round(rate * 10) / 10);
}

// One line on the error stream, redrawn in place at most ten times a second:
// the job last heard of, the steps done of the whole batch (the jobs may run
// side by side), steps per second, time left.
class progress_line {
public:
    progress_line(const context& c, const char* unit, const std::vector<long long>& steps_per_job)
        : err_(c.err), shown_(c.progress), unit_(unit), done_(steps_per_job.size(), 0),
          start_(steady::now()) {
        for (long long steps : steps_per_job) total_ += steps;
    }

    // `done` steps of job `job` (1-based) are finished.
    void show(int job, long long done) {
        if (!shown_ || job < 1 || static_cast<std::size_t>(job) > done_.size()) return;
        std::lock_guard<std::mutex> hold(lock_);
        long long& job_done = done_[static_cast<std::size_t>(job) - 1];
        if (done > job_done) {
            all_done_ += done - job_done;
            job_done = done;
        }
        const steady::time_point now = steady::now();
        if (drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        drawn_ = true;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        std::string text = "job " + std::to_string(job) + " of " + std::to_string(done_.size()) +
                           ": " + std::to_string(all_done_) + " of " + std::to_string(total_) +
                           " " + unit_;
        if (all_done_ > 0 && seconds > 0.5) {
            const double rate = all_done_ / seconds;
            text += ", " + rate_text(rate) + "/s, " + duration_text((total_ - all_done_) / rate) +
                    " left";
        }
        draw(text);
    }

    void clear() {
        std::lock_guard<std::mutex> hold(lock_);
        if (!drawn_) return;
        draw("");
        err_ << '\r' << std::flush;
        drawn_ = false;
    }

private:
    void draw(const std::string& text) {
        err_ << '\r' << text;
        if (text.size() < width_) err_ << std::string(width_ - text.size(), ' ');
        width_ = text.size();
        err_ << std::flush;
    }

    std::ostream& err_;
    bool shown_;
    std::string unit_;
    std::vector<long long> done_;  // steps done per job
    long long all_done_ = 0, total_ = 0;
    steady::time_point start_, last_;
    bool drawn_ = false;
    std::size_t width_ = 0;
    std::mutex lock_;
};

// The steps of every job: operating points of an analysis job, Reynolds
// numbers of a polar job.
std::vector<long long> job_steps(batch_analysis& batch) {
    std::vector<long long> steps;
    for (int n = 1; batch.goto_job(n) == 0; ++n)
        steps.push_back(batch.rpm_steps() > 0 && batch.velocity_steps() > 0
                            ? static_cast<long long>(batch.rpm_steps()) * batch.velocity_steps()
                            : 0);
    batch.rewind();
    return steps;
}

std::vector<long long> job_steps(batch_polar& batch) {
    std::vector<long long> steps;
    for (int n = 1; batch.goto_job(n) == 0; ++n) steps.push_back(std::max(batch.rnr_steps(), 0));
    batch.rewind();
    return steps;
}

// What went wrong in a batch, one line each: why it stopped, each job's
// first problem and a file that could not be written, and a cancelled run.
std::vector<std::string> batch_problems(const batch_report& report) {
    std::vector<std::string> problems;
    if (!report.stopped.empty()) problems.push_back(report.stopped);
    int cancelled_job = 0;
    for (const job_report& j : report.jobs) {
        const std::string job = "job " + std::to_string(j.job) + ": ";
        if (!j.problems.empty()) problems.push_back(job + j.problems.front());
        if (j.file_result == file_state::failed)
            problems.push_back(job + cannot_write(j.file_kind, j.file));
        if (j.state == job_state::cancelled && cancelled_job == 0) cancelled_job = j.job;
    }
    if (report.cancelled)
        problems.push_back(cancelled_job > 0
                               ? "cancelled during job " + std::to_string(cancelled_job)
                               : "cancelled");
    return problems;
}

// A batch file without a job: the batch would run its default job, whose
// files are named "not set".
std::string holds_no_job(const std::string& kind, const std::string& file) {
    return "the " + kind + " " + in_quotes(file) +
           " holds no job (its first line gives the number of jobs, each follows in full)";
}

// Runs a batch with the progress line until it ends or the run is
// cancelled, then prints its report: the text on the output, every problem
// on the error stream. The progress of a job counts its steps done.
template <class Batch>
int run_jobs(const context& c, Batch& batch, const char* unit) {
    progress_line line(c, unit, job_steps(batch));
    const batch_progress progress = [&line](int job, int, int done, int) { line.show(job, done); };
    const int result = batch.exec(progress, c.cancel);
    line.clear();
    c.out << batch.report().text();
    c.out.flush();
    for (const std::string& problem : batch_problems(batch.report())) failure(c, problem);
    return result == batch_complete ? cli_ok : cli_failed;
}

int run_batch(const context& c, const command_line& cl) {
    int workers = 0;
    if (cl.has("jobs") && !read_workers(cl.value("jobs"), workers))
        return usage_error(c, "invalid number of workers " + in_quotes(cl.value("jobs")));
    analysis_options options;
    std::string problem = read_analysis_options(cl, options);
    if (!problem.empty()) return usage_error(c, problem);
    air_options air;
    problem = read_air_options(cl, air);
    if (!problem.empty()) return usage_error(c, problem);
    const std::string& file = cl.operands[0];
    batch_analysis batch;
    if (batch.load(file) != 0) return failure(c, cannot_read("batch-analysis file", file));
    if (batch.jobs_in_file() == 0) return failure(c, holds_no_job("batch-analysis file", file));
    batch.options(options);
    if (air.any()) {
        double density = std::numeric_limits<double>::quiet_NaN(), viscosity = density;
        air.apply(density, viscosity);
        batch.air(density, viscosity);
    }
    batch.workers(workers);
    return run_jobs(c, batch, "points");
}

int run_polars(const context& c, const command_line& cl) {
    remove_stale_scratch_folders();  // left by runs that were killed
    int workers = 0;
    if (cl.has("jobs") && !read_workers(cl.value("jobs"), workers))
        return usage_error(c, "invalid number of workers " + in_quotes(cl.value("jobs")));
    double timeout = 0;
    if (cl.has("timeout") && !(read_number(cl.value("timeout"), timeout) && timeout > 0))
        return usage_error(c, "invalid time limit " + in_quotes(cl.value("timeout")));
    const std::string& file = cl.operands[0];
    batch_polar batch;
    if (batch.load(file) != 0) return failure(c, cannot_read("batch-polar file", file));
    if (batch.jobs_in_file() == 0) return failure(c, holds_no_job("batch-polar file", file));
    batch.workers(workers);
    batch.timeout(timeout);
    return run_jobs(c, batch, "Reynolds numbers");
}

}  // namespace

command_def batch_command() {
    return {"batch",
            "FILE.ba [OPTION]...",
            {{"FILE.ba", "batch-analysis file"}},
            "run every job of a batch-analysis file",
            "Run every job of the batch-analysis file FILE.ba: analyse each job's propeller\n"
            "over its grid of rpm and velocity and write the job's results file. Shows\n"
            "progress when standard error is a terminal and prints a report per job.\n",
            with_air_options(with_analysis_options(
                {{"jobs", "N", "points computed at a time (default: one per core)"}})),
            run_batch};
}

command_def polars_command() {
    return {"polars",
            "FILE.bp [OPTION]...",
            {{"FILE.bp", "batch-polar file"}},
            "make the polars of a batch-polar file with XFOIL",
            "Run every job of the batch-polar file FILE.bp: calculate each job's polar with\n"
            "XFOIL (xfoil on PATH) and write the job's polar file; a job that fails leaves\n"
            "its polar file as it was. XFOIL draws on a private X server when Xvfb is on\n"
            "PATH, else on DISPLAY. Shows progress when standard error is a terminal and\n"
            "prints a report per job.\n",
            {{"jobs", "N", "XFOIL runs at a time (default: one per core)"},
             {"timeout", "S",
              "time limit of one XFOIL run in seconds (default:\n"
              "TWIRLO_XFOIL_TIMEOUT, else 120)"}},
            run_polars};
}

}  // namespace cli
