// Batches of analyses and of polar calculations: the job lists with their
// cursor, the batch files (.ba, .bp) and the execution of every job.
#include "batch/batchmodes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

#include "core/analysis.h"
#include "core/environment.h"
#include "core/filecache.h"
#include "core/filekind.h"
#include "core/parallel.h"
#include "core/polar.h"
#include "core/propeller.h"
#include "core/results.h"
#include "core/savefile.h"
#include "core/textio.h"
#include "platform/filewatch.h"
#include "xfoil/xfoil.h"

namespace {

using lines = std::vector<std::string>;

// The one writer of both batch files: the job count, then per job an empty
// line and the job's lines. Returns the save helper's result.
int write_batch_file(const std::string& filename, const std::vector<lines>& blocks) {
    std::string text = std::to_string(blocks.size()) + '\n';
    for (const lines& block : blocks) {
        text += '\n';
        for (const std::string& line : block) text += line + '\n';
    }
    return to_result(save_text(filename, text));
}

// The one reader of both batch files: the declared number of blocks of
// `fields` lines, each after a separator line that is skipped. Reading stops
// at the end of the file; an incomplete last block is dropped. Returns 1 when
// the file cannot be opened.
int read_batch_file(const std::string& filename, std::size_t fields, std::vector<lines>& blocks) {
    std::string text;
    if (!load_text(filename, text)) return 1;
    blocks.clear();
    text_lines in(text);
    std::string_view line;
    const int declared = in.next(line) ? to_int(std::string(line)) : 0;
    for (int n = 0; n < declared; ++n) {
        if (!in.next(line)) break;  // separator
        lines block;
        while (block.size() < fields && in.next(line)) block.emplace_back(line);
        if (block.size() < fields) break;
        blocks.push_back(block);
    }
    return 0;
}

lines to_lines(const job_analysis& j) {
    return {j.prop_file,
            j.env_file,
            j.save_to,
            fmt_g(j.rpm_from),
            std::to_string(j.rpm_steps),
            fmt_g(j.rpm_to),
            fmt_g(j.velocity_from),
            std::to_string(j.velocity_steps),
            fmt_g(j.velocity_to)};
}

job_analysis analysis_job(const lines& l) {
    return job_analysis(l[0], l[1], l[2], to_double(l[3]), to_int(l[4]), to_double(l[5]),
                        to_double(l[6]), to_int(l[7]), to_double(l[8]));
}

lines to_lines(const job_polar& j) {
    return {j.coordinates_file,       j.save_to,
            std::to_string(j.panels), fmt_g(j.le_te),
            fmt_g(j.ncrit),           std::to_string(j.iterations),
            fmt_g(j.rnr_from),        std::to_string(j.rnr_steps),
            fmt_g(j.rnr_to),          fmt_g(j.aoa_from),
            fmt_g(j.aoa_to_pos),      fmt_g(j.aoa_to_neg),
            fmt_g(j.aoa_inc)};
}

job_polar polar_job(const lines& l) {
    return job_polar(l[0], l[1], to_int(l[2]), to_double(l[3]), to_double(l[4]), to_int(l[5]),
                     to_double(l[6]), to_int(l[7]), to_double(l[8]), to_double(l[9]),
                     to_double(l[10]), to_double(l[11]), to_double(l[12]));
}

template <class Job>
int save_jobs(const std::string& filename, const std::vector<Job>& jobs) {
    std::vector<lines> blocks;
    for (const Job& j : jobs) blocks.push_back(to_lines(j));
    return write_batch_file(filename, blocks);
}

// Replaces the jobs by those of the file. A file without a complete job
// leaves one default job, so that the batch is never empty; `read` tells how
// many the file held.
template <class Job>
int load_jobs(const std::string& filename, std::vector<Job>& jobs, Job (*from_lines)(const lines&),
              int& read) {
    std::vector<lines> blocks;
    if (read_batch_file(filename, to_lines(Job()).size(), blocks) != 0) return 1;
    jobs.clear();
    for (const lines& block : blocks) jobs.push_back(from_lines(block));
    read = static_cast<int>(jobs.size());
    if (jobs.empty()) jobs.emplace_back();
    return 0;
}

// A file loaded by a worker: its name, what the load found in the files and
// the load's result. While all those files are as they were, loading the
// same name again would give the same object: it is kept as it is. Whether
// they are is told by the worker's file watch while it watches them all and
// has noticed no change since they were looked at; else by looking at each.
struct loaded_from {
    std::string filename;
    file_snapshot::record files;
    int result = 1;

    // The files are watched and were as recorded when the watch counted
    // watched_at changes.
    bool watched = false;
    std::uint64_t watched_at = 0;
    bool watchable = true;  // false: the watch cannot tell every change of these files
    // After a change noticed soon after the files were watched, they are
    // looked at for a while before they are watched again, so that a
    // directory that changes all the time costs no more than looking.
    static constexpr std::uint64_t rewatch_after = 32;
    std::uint64_t loads = 0, watched_from = 0, rewatch_from = 0;

    // Loads filename into object unless it holds that file's content already.
    // changes: the watch's count at the start of this point.
    template <class Object>
    int load(Object& object, const std::string& name, file_store& store, file_snapshot& snapshot,
             change_watch* watch, std::uint64_t changes) {
        ++loads;
        if (filename == name) {
            if (watched && changes == watched_at) {
                snapshot.take(files);
                return result;
            }
            if (watched && loads - watched_from < rewatch_after)
                rewatch_from = loads + rewatch_after;
            watched = false;
            // Watched first, then looked at: as they are found now, any later
            // change is noticed.
            std::uint64_t at = 0;
            const bool watching = start_watching(watch, at);
            if (snapshot.take_if_unchanged(files)) {
                watched = watching;
                watched_at = at;
                watched_from = loads;
                return result;
            }
        }
        const std::size_t before = snapshot.files().size();
        result = object.load(name, store);
        filename = name;
        files.assign(snapshot.files().begin() + static_cast<std::ptrdiff_t>(before),
                     snapshot.files().end());
        watchable = true;
        return result;
    }

private:
    // Watches the files; at: the watch's count after that. False when they
    // are not to be watched now.
    bool start_watching(change_watch* watch, std::uint64_t& at) {
        if (watch == nullptr || !watchable || loads < rewatch_from) return false;
        for (const file_snapshot::seen& f : files)
            if (!f.stable || !watch->add(f.filename)) {
                watchable = false;
                return false;
            }
        at = watch->changes();
        return true;
    }
};

// The working objects of one worker of a batch analysis. Each watches its
// own files, so that workers never wait for each other to look.
struct analysis_workspace {
    explicit analysis_workspace(const file_store& shared) : files(shared) {}

    file_store files;
    file_watch watch;
    propeller prop;
    loaded_from prop_loaded;
    environment env;
    loaded_from env_loaded;
    analysis solver;
    station_results sta;
    results res;

    // A job starts from the environment that the jobs before it left: the
    // fields that its environment file does not give keep those values.
    void start_job(const environment& left) {
        env = left;
        env_loaded = loaded_from();
    }
};

// Workspaces for the workers of one execution, each lent to one point at a
// time and made when none is free.
class workspace_pool {
public:
    explicit workspace_pool(const file_store& files) : files_(files) {}

    std::unique_ptr<analysis_workspace> take() {
        std::lock_guard<std::mutex> hold(lock_);
        if (free_.empty()) {
            auto w = std::make_unique<analysis_workspace>(files_);
            w->start_job(left_);
            return w;
        }
        std::unique_ptr<analysis_workspace> w = std::move(free_.back());
        free_.pop_back();
        return w;
    }
    void give_back(std::unique_ptr<analysis_workspace> w) {
        std::lock_guard<std::mutex> hold(lock_);
        free_.push_back(std::move(w));
    }
    // Between jobs, when no workspace is lent.
    void start_job(const environment& left) {
        left_ = left;
        for (auto& w : free_) w->start_job(left_);
    }

private:
    const file_store& files_;
    std::mutex lock_;
    std::vector<std::unique_ptr<analysis_workspace>> free_;
    environment left_;
};

// The row of a point as its results file line, and the density and
// viscosity it was computed with.
struct point_row {
    std::string line;
    double density = 0;
    double viscosity = 0;
};

// How one operating point of an analysis job ended.
enum class point_result { computed, no_propeller, no_stations, no_environment };

// One operating point of an analysis job: propeller and environment loaded
// from their files, rpm and velocity from the grid; the point's row in out
// when it is computed. A point whose files do not load is skipped. The point
// sees one state of every file, however often its stations name it. A
// propeller kept from an earlier point is what loading it again gives: the
// solver only reloads its polars from the same files and moves its cursor.
point_result analyse_point(const job_analysis& job, int i, int j, analysis_workspace& w,
                           point_row& out, double density, double viscosity) {
    file_snapshot snapshot(w.files);
    const std::uint64_t changes = w.watch.changes();
    if (w.prop_loaded.load(w.prop, job.prop_file, w.files, snapshot, &w.watch, changes) != 0)
        return point_result::no_propeller;
    // A propeller without a station (none declared, or a file of another
    // kind read as one) gives no result, only zeros.
    if (w.prop.stations() == 0) return point_result::no_stations;
    w.prop.rewind();
    if (w.env_loaded.load(w.env, job.env_file, w.files, snapshot, &w.watch, changes) != 0)
        return point_result::no_environment;
    w.env.rpm(grid_value(job.rpm_from, job.rpm_to, job.rpm_steps, i));
    w.env.velocity(grid_value(job.velocity_from, job.velocity_to, job.velocity_steps, j));
    if (!std::isnan(density)) w.env.density(density);
    if (!std::isnan(viscosity)) w.env.viscosity(viscosity);
    w.res.clear();
    w.solver.bet(w.prop, w.env, w.sta, w.files);
    w.solver.sum_up(w.prop, w.env, w.sta, w.res);
    w.res.rewind();
    out.line.clear();
    append_results_csv_line(out.line, w.res.data());
    out.density = w.env.density();
    out.viscosity = w.env.viscosity();
    return point_result::computed;
}

// Why a batch stopped on an exception (memory ran out, mostly).
std::string stopped_by(const std::exception& e) {
    const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
    return std::string("the batch stopped: ") + (memory ? "there was not enough memory" : e.what());
}

// The report entry of a job before it runs.
job_report report_entry(int nr, const char* file_kind, const std::string& file) {
    job_report entry;
    entry.job = nr;
    entry.file_kind = file_kind;
    entry.file = file;
    return entry;
}

// "n of m <unit>"
std::string n_of_m(long long n, long long m, const char* unit) {
    return std::to_string(n) + " of " + std::to_string(m) + " " + unit;
}

// "12.3 MB": a size in bytes for a message.
std::string size_text(double bytes) {
    const char* units[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
    int u = 0;
    while (bytes >= 1000 && u < 6) {
        bytes /= 1000;
        ++u;
    }
    return fmt_g(std::round(bytes * 10) / 10) + " " + units[u];
}

// The longest line a results row can take in the file (ten fields of "%g"
// with sign, point and exponent).
constexpr double row_file_bytes = 9 * 13 + 11 + 1;

// The free space on the disk of `file`, in bytes; below 0 when it cannot
// be told.
double free_disk(const std::string& file) {
    std::error_code ec;
    const std::filesystem::path dir =
        std::filesystem::absolute(std::filesystem::path(file), ec).parent_path();
    const std::filesystem::space_info space = std::filesystem::space(dir, ec);
    return ec ? -1 : static_cast<double>(space.available);
}

// Why a job of `points` rows cannot be written: its results file would need
// more than the free space on its disk (the rows go to the file as they
// come, they take no memory). "" when they fit (or the free space is not
// known).
std::string grid_too_large(long long points, double disk_free) {
    const double file = static_cast<double>(points) * row_file_bytes;
    if (disk_free >= 0 && file > disk_free)
        return "its " + std::to_string(points) + " points would need up to " + size_text(file) +
               " for the results file, and " + size_text(disk_free) +
               " are free on its disk: the job was refused";
    return "";
}

// Whether the files that the run left as they were exist at all.
void note_kept_files(batch_report& report) {
    for (job_report& j : report.jobs) {
        std::error_code ec;
        if (j.file_result == file_state::kept) j.file_existed = std::filesystem::exists(j.file, ec);
    }
}

// A point number or count as the progress report takes it: a grid of more
// than INT_MAX points reports INT_MAX for the points past that.
int progress_count(long long n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

}  // namespace

// ---- batch analysis ----

batch_analysis::batch_analysis() = default;

int batch_analysis::add_job(const std::string& prop_file, const std::string& env_file,
                            const std::string& save_to, double rpm_from, int rpm_steps,
                            double rpm_to, double velocity_from, int velocity_steps,
                            double velocity_to) {
    jobs_.add(job_analysis(prop_file, env_file, save_to, rpm_from, rpm_steps, rpm_to, velocity_from,
                           velocity_steps, velocity_to));
    return 0;
}

// The points of a job are independent: they are computed on the workers in
// blocks of grid order, and each block's rows are added in that order, so
// that the results file is the same for any number of workers. progress
// reports each point as it is done.
int batch_analysis::exec(const batch_progress& progress, const cancel_flag* cancel) {
    const file_store files;
    return exec(files, progress, cancel);
}

// Memory that runs out (a library's exception) stops the batch with a report
// instead of ending the program; the job in progress writes nothing.
int batch_analysis::exec(const file_store& files, const batch_progress& progress,
                         const cancel_flag* cancel) try {
    const std::size_t block = 4096;
    workspace_pool pool(files);
    environment left;  // what the jobs so far left in the environment
    report_ = batch_report();
    const int count = jobs();
    for (jobs_.rewind(); jobs_.cursor() < jobs_.all().size(); jobs_.cursor(jobs_.cursor() + 1)) {
        const job_analysis& job = jobs_.job();
        const int nr = nr_of_job();
        job_report entry = report_entry(nr, "results file", job.save_to);
        pool.start_job(left);
        // The rows go to the results file's temporary as they come, in
        // grid order.
        results_writer file(job.save_to);
        const long long points = job.rpm_steps > 0 && job.velocity_steps > 0
                                     ? static_cast<long long>(job.rpm_steps) * job.velocity_steps
                                     : 0;
        if (points == 0) {
            // Nothing to compute: a failure of the job, not a job done.
            entry.state = job_state::failed;
            entry.computed = n_of_m(0, 0, "points");
            entry.problems.push_back("the grid has no point: rpm steps " +
                                     std::to_string(job.rpm_steps) + " and velocity steps " +
                                     std::to_string(job.velocity_steps) +
                                     " must both be 1 or more");
            entry.file_result = file.commit() == 0 ? file_state::written : file_state::failed;
            report_.jobs.push_back(entry);
            continue;
        }
        const double disk_free = assumed_ ? assumed_disk_ : free_disk(job.save_to);
        if (const std::string why = grid_too_large(points, disk_free); !why.empty()) {
            entry.state = job_state::failed;
            entry.problems.push_back(why);
            report_.jobs.push_back(entry);
            continue;
        }
        long long done = 0, computed = 0, no_propeller = 0, no_stations = 0, no_environment = 0;
        // Files of the wrong kind, or a propeller without a station, fail the
        // job before any point: it computes nothing and writes nothing.
        const std::vector<std::string> wrong_files =
            report_.cancelled ? std::vector<std::string>()
                              : check_analysis_files(job.prop_file, job.env_file);
        if (!wrong_files.empty()) {
            entry.computed = n_of_m(0, points, "points");
            entry.problems = wrong_files;
            entry.state = job_state::failed;
            report_.jobs.push_back(entry);
            continue;
        }
        std::vector<point_result> results_of;
        std::vector<point_row> rows;
        for (long long first = 0; first < points && !report_.cancelled; first += block) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<long long>(block, points - first));
            results_of.resize(n);
            rows.resize(n);
            const std::size_t started = parallel_for(
                n, workers_,
                [&](std::size_t k) {
                    const long long point = first + static_cast<long long>(k);
                    std::unique_ptr<analysis_workspace> w = pool.take();
                    w->solver.options(options_);
                    results_of[k] = analyse_point(job, static_cast<int>(point / job.velocity_steps),
                                                  static_cast<int>(point % job.velocity_steps), *w,
                                                  rows[k], air_density_, air_viscosity_);
                    pool.give_back(std::move(w));
                },
                cancel,
                [&](std::size_t finished) {
                    if (progress)
                        progress(nr, count,
                                 progress_count(first + static_cast<long long>(finished)),
                                 progress_count(points));
                });
            for (std::size_t k = 0; k < started; ++k) {
                switch (results_of[k]) {
                case point_result::computed:
                    ++computed;
                    file.add_line(rows[k].line);
                    left.density(rows[k].density);
                    left.viscosity(rows[k].viscosity);
                    break;
                case point_result::no_propeller:
                    ++no_propeller;
                    break;
                case point_result::no_stations:
                    ++no_stations;
                    break;
                case point_result::no_environment:
                    ++no_environment;
                    break;
                }
            }
            done += static_cast<long long>(started);
            if (started < n) report_.cancelled = true;
        }
        if (report_.cancelled && done == 0) {  // not started: its file stays as it was
            report_.jobs.push_back(entry);
            continue;
        }
        entry.computed = n_of_m(computed, points, "points");
        if (no_propeller > 0)
            entry.problems.push_back("the propeller file \"" + job.prop_file +
                                     "\" could not be loaded: " + std::to_string(no_propeller) +
                                     " points skipped");
        if (no_stations > 0)
            entry.problems.push_back("the propeller file \"" + job.prop_file +
                                     "\" gives no station (it declares none, or it is a file "
                                     "of another kind): " +
                                     std::to_string(no_stations) + " points skipped");
        if (no_environment > 0)
            entry.problems.push_back("the environment file \"" + job.env_file +
                                     "\" could not be loaded: " + std::to_string(no_environment) +
                                     " points skipped");
        entry.state = report_.cancelled   ? job_state::cancelled
                      : computed < points ? job_state::failed
                                          : job_state::done;
        entry.file_result = file.commit() == 0 ? file_state::written : file_state::failed;
        report_.jobs.push_back(entry);
    }
    note_kept_files(report_);
    return report_.clean() ? batch_complete : batch_incomplete;
} catch (const std::exception& e) {
    report_.stopped = stopped_by(e);
    jobs_.cursor(jobs_.all().size());
    return batch_incomplete;
}

int batch_analysis::save(const std::string& filename) {
    if (save_jobs(filename, jobs_.all()) != 0) return 1;
    jobs_.rewind();
    return 0;
}

int batch_analysis::load(const std::string& filename) {
    if (load_jobs(filename, jobs_.all(), analysis_job, jobs_in_file_) != 0) return 1;
    jobs_.rewind();
    return 0;
}

// ---- batch polar ----

batch_polar::batch_polar() = default;

int batch_polar::add_job(const std::string& coordinates_file, const std::string& save_to,
                         int panels, double le_te, double ncrit, int iterations, double rnr_from,
                         int rnr_steps, double rnr_to, double aoa_from, double aoa_to_pos,
                         double aoa_to_neg, double aoa_inc) {
    jobs_.add(job_polar(coordinates_file, save_to, panels, le_te, ncrit, iterations, rnr_from,
                        rnr_steps, rnr_to, aoa_from, aoa_to_pos, aoa_to_neg, aoa_inc));
    return 0;
}

// The XFOIL runs of all jobs go to one pool; each job's polar is written as
// soon as it is complete, in job order, so that of two jobs naming the same
// file the later one's polar stays.
namespace {

// The Reynolds numbers of a job at which XFOIL converged at fewer than half
// the angles asked for, one line each.
lines few_angles(const job_polar& job, const polar& made) {
    lines found;
    const int asked = requested_angles(job);
    if (asked <= 0) return found;
    for (int k = 0; k < job.rnr_steps; ++k) {
        const double re = grid_value(job.rnr_from, job.rnr_to, job.rnr_steps, k);
        const auto table = made.tables().find(re);
        const int got =
            table == made.tables().end() ? 0 : static_cast<int>(table->second.entries().size());
        if (2 * got >= asked) continue;
        found.push_back("Reynolds number " + fmt_g(re) + ": XFOIL converged at " +
                        (got == 0 ? std::string("none") : std::to_string(got)) + " of " +
                        std::to_string(asked) + " angles of attack");
    }
    return found;
}

}  // namespace

int batch_polar::exec(const batch_progress& progress, const cancel_flag* cancel) try {
    report_ = batch_report();
    const int count = jobs();
    const std::vector<job_polar>& jobs = jobs_.all();
    std::vector<polar> polars(jobs.size());
    std::vector<polar*> targets;
    for (std::size_t n = 0; n < jobs.size(); ++n) {
        targets.push_back(&polars[n]);
        report_.jobs.push_back(
            report_entry(static_cast<int>(n) + 1, "polar file", jobs[n].save_to));
    }
    const polar_step step = [&](std::size_t job, int k, int steps) {
        if (progress) progress(static_cast<int>(job) + 1, count, k, steps);
    };
    const polar_finished finished = [&](std::size_t n, const polar_outcome& outcome) {
        job_report& entry = report_.jobs[n];
        if (outcome.state == polar_state::not_run) return;
        std::size_t points = 0;
        for (const auto& table : polars[n].tables()) points += table.second.entries().size();
        entry.computed =
            n_of_m(outcome.steps_done, std::max(jobs[n].rnr_steps, 0), "Reynolds numbers") + ", " +
            std::to_string(points) + " points";
        switch (outcome.state) {
        case polar_state::done:
            if (points == 0 && jobs[n].rnr_steps > 0) {
                // XFOIL ran but converged nowhere: an empty polar replaces
                // no file (an old good polar stays), and the job failed.
                entry.state = job_state::failed;
                entry.problems.push_back(
                    "XFOIL converged at no angle of attack: nothing was written");
                break;
            }
            entry.state = job_state::done;
            if (jobs[n].rnr_steps < 1) {
                // Nothing to compute: the empty polar is written, but the job
                // is a failure, not a job done.
                entry.state = job_state::failed;
                entry.problems.push_back("the job has no Reynolds number: reynoldsnr steps " +
                                         std::to_string(jobs[n].rnr_steps) + " must be 1 or more");
            }
            entry.file_result =
                polars[n].save(jobs[n].save_to) == 0 ? file_state::written : file_state::failed;
            for (const std::string& few : few_angles(jobs[n], polars[n]))
                entry.problems.push_back(few);
            break;
        case polar_state::failed:
            entry.state = job_state::failed;
            entry.problems.push_back(outcome.failure);
            if (!outcome.xfoil_output.empty()) {
                entry.problems.push_back("XFOIL's last lines:");
                for (const std::string& line : outcome.xfoil_output)
                    entry.problems.push_back("  " + line);
            }
            break;
        case polar_state::cancelled:
            entry.state = job_state::cancelled;
            report_.cancelled = true;
            break;
        case polar_state::not_run:
            break;
        }
    };
    const xfoil_options options{workers_, timeout_, cancel};
    report_.stopped = generate_polars(jobs, targets, options, step, finished);
    note_kept_files(report_);
    jobs_.cursor(jobs.size());
    return report_.clean() ? batch_complete : batch_incomplete;
} catch (const std::exception& e) {
    report_.stopped = stopped_by(e);
    jobs_.cursor(jobs_.all().size());
    return batch_incomplete;
}

int batch_polar::save(const std::string& filename) {
    if (save_jobs(filename, jobs_.all()) != 0) return 1;
    jobs_.rewind();
    return 0;
}

int batch_polar::load(const std::string& filename) {
    if (load_jobs(filename, jobs_.all(), polar_job, jobs_in_file_) != 0) return 1;
    jobs_.rewind();
    return 0;
}
