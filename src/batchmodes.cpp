// Batches of analyses and of polar calculations: the job lists with their
// cursor, the batch files (.ba, .bp) and the execution of every job.
#include "batchmodes.h"

#include <climits>
#include <string_view>
#include <utility>

#include "analysis.h"
#include "environment.h"
#include "polar.h"
#include "propeller.h"
#include "results.h"
#include "savefile.h"
#include "textio.h"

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
    return {j.coordinates_file,
            j.save_to,
            std::to_string(j.panels),
            fmt_g(j.le_te),
            fmt_g(j.ncrit),
            std::to_string(j.iterations),
            fmt_g(j.rnr_from),
            std::to_string(j.rnr_steps),
            fmt_g(j.rnr_to),
            fmt_g(j.aoa_from),
            fmt_g(j.aoa_to_pos),
            fmt_g(j.aoa_to_neg),
            fmt_g(j.aoa_inc)};
}

job_polar polar_job(const lines& l) {
    return job_polar(l[0], l[1], to_int(l[2]), to_double(l[3]), to_double(l[4]), to_int(l[5]),
                     to_double(l[6]), to_int(l[7]), to_double(l[8]), to_double(l[9]),
                     to_double(l[10]), to_double(l[11]), to_double(l[12]));
}

template <class Job>
int save_jobs(const std::string& filename, const job_list<Job>& jobs) {
    std::vector<lines> blocks;
    for (const Job& j : jobs.all()) blocks.push_back(to_lines(j));
    return write_batch_file(filename, blocks);
}

// Replaces the jobs by those of the file. A file without a complete job
// leaves one default job, so that the batch is never empty.
template <class Job>
int load_jobs(const std::string& filename, job_list<Job>& jobs, Job (*from_lines)(const lines&)) {
    std::vector<lines> blocks;
    if (read_batch_file(filename, to_lines(Job()).size(), blocks) != 0) return 1;
    std::vector<Job> read;
    for (const lines& block : blocks) read.push_back(from_lines(block));
    jobs.assign(std::move(read));
    return 0;
}

// The working objects of a batch analysis, made once per execution.
struct analysis_workspace {
    propeller prop;
    environment env;
    analysis solver;
    station_results sta;
    results res;
};

// One operating point of an analysis job: propeller and environment loaded
// from their files, rpm and velocity from the grid, one row appended to the
// results. A point whose files do not load is skipped.
void analyse_point(const job_analysis& job, int i, int j, analysis_workspace& w) {
    if (w.prop.load(job.prop_file) != 0) return;
    if (w.env.load(job.env_file) != 0) return;
    w.env.rpm(grid_value(job.rpm_from, job.rpm_to, job.rpm_steps, i));
    w.env.velocity(grid_value(job.velocity_from, job.velocity_to, job.velocity_steps, j));
    w.solver.bet(w.prop, w.env, w.sta);
    w.solver.sum_up(w.prop, w.env, w.sta, w.res);
}

// A point number or count as the progress report takes it: a grid of more
// than INT_MAX points reports INT_MAX for the points past that.
int progress_count(long long n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

}  // namespace

double grid_value(double from, double to, int steps, int k) {
    if (steps < 2) return from;
    return from + (k * (to - from)) / (steps - 1);
}

// ---- batch analysis ----

job_analysis::job_analysis(const std::string& prop_file_, const std::string& env_file_,
                           const std::string& save_to_, double rpm_from_, int rpm_steps_,
                           double rpm_to_, double velocity_from_, int velocity_steps_,
                           double velocity_to_)
    : prop_file(prop_file_),
      env_file(env_file_),
      save_to(save_to_),
      rpm_from(rpm_from_),
      rpm_steps(rpm_steps_),
      rpm_to(rpm_to_),
      velocity_from(velocity_from_),
      velocity_steps(velocity_steps_),
      velocity_to(velocity_to_) {}

batch_analysis::batch_analysis() = default;

int batch_analysis::add_job(const std::string& prop_file, const std::string& env_file,
                            const std::string& save_to, double rpm_from, int rpm_steps,
                            double rpm_to, double velocity_from, int velocity_steps,
                            double velocity_to) {
    list_.add(job_analysis(prop_file, env_file, save_to, rpm_from, rpm_steps, rpm_to,
                           velocity_from, velocity_steps, velocity_to));
    return 0;
}

int batch_analysis::exec(const batch_progress& progress) {
    analysis_workspace w;
    w.solver.options(options_);
    w.sta.clear();
    const int count = jobs();
    for (list_.rewind(); !list_.at_end(); list_.next()) {
        const job_analysis& job = list_.current();
        w.res.clear();
        const long long points = job.rpm_steps > 0 && job.velocity_steps > 0
                                     ? static_cast<long long>(job.rpm_steps) * job.velocity_steps
                                     : 0;
        for (int i = 0; i < job.rpm_steps; ++i) {
            for (int j = 0; j < job.velocity_steps; ++j) {
                const long long point = static_cast<long long>(i) * job.velocity_steps + j + 1;
                if (progress)
                    progress(nr_of_job(), count, progress_count(point), progress_count(points));
                analyse_point(job, i, j, w);
            }
        }
        w.res.save_csv(job.save_to);
    }
    return 0;
}

int batch_analysis::save(const std::string& filename) {
    const int result = save_jobs(filename, list_);
    if (result == 0) list_.rewind();
    return result;
}

int batch_analysis::load(const std::string& filename) {
    return load_jobs(filename, list_, analysis_job);
}

// ---- batch polar ----

job_polar::job_polar(const std::string& coordinates_file_, const std::string& save_to_,
                     int panels_, double le_te_, double ncrit_, int iterations_,
                     double rnr_from_, int rnr_steps_, double rnr_to_, double aoa_from_,
                     double aoa_to_pos_, double aoa_to_neg_, double aoa_inc_)
    : coordinates_file(coordinates_file_),
      save_to(save_to_),
      panels(panels_),
      le_te(le_te_),
      ncrit(ncrit_),
      iterations(iterations_),
      rnr_from(rnr_from_),
      rnr_steps(rnr_steps_),
      rnr_to(rnr_to_),
      aoa_from(aoa_from_),
      aoa_to_pos(aoa_to_pos_),
      aoa_to_neg(aoa_to_neg_),
      aoa_inc(aoa_inc_) {}

batch_polar::batch_polar() = default;

int batch_polar::add_job(const std::string& coordinates_file, const std::string& save_to,
                         int panels, double le_te, double ncrit, int iterations,
                         double rnr_from, int rnr_steps, double rnr_to, double aoa_from,
                         double aoa_to_pos, double aoa_to_neg, double aoa_inc) {
    list_.add(job_polar(coordinates_file, save_to, panels, le_te, ncrit, iterations, rnr_from,
                        rnr_steps, rnr_to, aoa_from, aoa_to_pos, aoa_to_neg, aoa_inc));
    return 0;
}

int batch_polar::exec(const batch_progress& progress) {
    const int count = jobs();
    for (list_.rewind(); !list_.at_end(); list_.next()) {
        const job_polar& job = list_.current();
        const int nr = nr_of_job();
        polar_progress step_progress;
        if (progress)
            step_progress = [&progress, nr, count](int step, int steps) {
                progress(nr, count, step, steps);
            };
        polar pol;
        pol.create(job.coordinates_file, job.panels, job.le_te, job.ncrit, job.iterations,
                   job.rnr_from, job.rnr_steps, job.rnr_to, job.aoa_from, job.aoa_to_pos,
                   job.aoa_to_neg, job.aoa_inc, step_progress);
        pol.save(job.save_to);
    }
    return 0;
}

int batch_polar::save(const std::string& filename) {
    const int result = save_jobs(filename, list_);
    if (result == 0) list_.rewind();
    return result;
}

int batch_polar::load(const std::string& filename) { return load_jobs(filename, list_, polar_job); }
