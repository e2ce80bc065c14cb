// Batches: analyses over grids of rpm and velocity into results files, and
// polar calculations with XFOIL into polar files; with their batch files
// (.ba, .bp).
#ifndef TWIRLO_BATCHMODES_H
#define TWIRLO_BATCHMODES_H

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "batch/batchreport.h"
#include "core/analysis.h"
#include "core/batchjobs.h"
#include "core/cancel.h"

// Reports a running batch: job (1-based) of jobs, and step (1-based) of steps
// inside the job (operating points of an analysis job, Reynolds numbers of a
// polar job).
using batch_progress = std::function<void(int job, int jobs, int step, int steps)>;

// What exec returns: every job done and written, or not (the report says why).
enum batch_result { batch_complete = 0, batch_incomplete = 1 };

class batch_analysis {
public:
    batch_analysis();

    int jobs() const { return jobs_.jobs(); }
    int nr_of_job() const { return jobs_.nr_of_job(); }
    int goto_job(int n) { return jobs_.goto_job(n); }
    int rewind() { return jobs_.rewind(); }

    std::string prop_file() const { return job().prop_file; }
    std::string env_file() const { return job().env_file; }
    std::string save_to() const { return job().save_to; }
    double rpm_from() const { return job().rpm_from; }
    int rpm_steps() const { return job().rpm_steps; }
    double rpm_to() const { return job().rpm_to; }
    double velocity_from() const { return job().velocity_from; }
    int velocity_steps() const { return job().velocity_steps; }
    double velocity_to() const { return job().velocity_to; }
    int prop_file(const std::string& v) {
        job().prop_file = v;
        return 0;
    }
    int env_file(const std::string& v) {
        job().env_file = v;
        return 0;
    }
    int save_to(const std::string& v) {
        job().save_to = v;
        return 0;
    }
    int rpm_from(double v) {
        job().rpm_from = v;
        return 0;
    }
    int rpm_steps(int v) {
        job().rpm_steps = v;
        return 0;
    }
    int rpm_to(double v) {
        job().rpm_to = v;
        return 0;
    }
    int velocity_from(double v) {
        job().velocity_from = v;
        return 0;
    }
    int velocity_steps(int v) {
        job().velocity_steps = v;
        return 0;
    }
    int velocity_to(double v) {
        job().velocity_to = v;
        return 0;
    }

    int add_job(const std::string& prop_file, const std::string& env_file,
                const std::string& save_to, double rpm_from, int rpm_steps, double rpm_to,
                double velocity_from, int velocity_steps, double velocity_to);
    int delete_job() { return jobs_.delete_job(); }
    int clear() { return jobs_.clear(); }

    // The number of threads that compute the points of a job; 0 or less: one
    // per core. Not part of the batch file.
    int workers() const { return workers_; }
    int workers(int n) {
        workers_ = n;
        return 0;
    }

    // Runs every job; progress is called after each point, one call at a
    // time. Once *cancel is true, stops after the points in progress and
    // writes the rows computed so far. Returns a batch_result; report() then
    // tells job by job what happened.
    int exec(const batch_progress& progress = batch_progress(),
             const cancel_flag* cancel = nullptr);
    // The same with the files read through the store's parsed files: each
    // worker reads through a store of its own that shares them.
    int exec(const file_store& files, const batch_progress& progress = batch_progress(),
             const cancel_flag* cancel = nullptr);
    const batch_report& report() const { return report_; }
    int save(const std::string& filename);
    int load(const std::string& filename);
    // How many complete jobs the last load found in its file; 0 when it held
    // none and the batch got one default job in their place.
    int jobs_in_file() const { return jobs_in_file_; }

    // Before a job runs, `exec` refuses its grid when its results file
    // would not fit the free space of its disk. By default the free space is
    // the disk's at that moment; free_space gives a fixed one instead
    // (bytes; below 0: not checked).
    void free_space(double disk) {
        assumed_disk_ = disk;
        assumed_ = true;
    }

    // The model options every analysis of `exec` runs with (not part of the
    // batch file).
    const analysis_options& options() const { return options_; }
    void options(const analysis_options& o) { options_ = o; }

    // Density and viscosity of every point instead of those of the jobs'
    // environment files; NaN: the file's (the default). Not part of the
    // batch file.
    void air(double density, double viscosity) {
        air_density_ = density;
        air_viscosity_ = viscosity;
    }

private:
    // The job at the cursor; with no job at the cursor (after clear) a
    // scratch default job, so that getters and setters stay safe.
    job_analysis& job() { return jobs_.job(); }
    const job_analysis& job() const { return jobs_.job(); }

    job_list<job_analysis> jobs_;
    analysis_options options_;
    batch_report report_;
    int workers_ = 0;
    double air_density_ = std::numeric_limits<double>::quiet_NaN();
    double air_viscosity_ = std::numeric_limits<double>::quiet_NaN();
    bool assumed_ = false;
    double assumed_disk_ = -1;
    int jobs_in_file_ = 0;
};

class batch_polar {
public:
    batch_polar();

    int jobs() const { return jobs_.jobs(); }
    int nr_of_job() const { return jobs_.nr_of_job(); }
    int goto_job(int n) { return jobs_.goto_job(n); }
    int rewind() { return jobs_.rewind(); }

    std::string coordinates_file() const { return job().coordinates_file; }
    std::string save_to() const { return job().save_to; }
    int panels() const { return job().panels; }
    double le_te() const { return job().le_te; }
    double ncrit() const { return job().ncrit; }
    int iterations() const { return job().iterations; }
    double rnr_from() const { return job().rnr_from; }
    int rnr_steps() const { return job().rnr_steps; }
    double rnr_to() const { return job().rnr_to; }
    double aoa_from() const { return job().aoa_from; }
    double aoa_to_pos() const { return job().aoa_to_pos; }
    double aoa_to_neg() const { return job().aoa_to_neg; }
    double aoa_inc() const { return job().aoa_inc; }
    int coordinates_file(const std::string& v) {
        job().coordinates_file = v;
        return 0;
    }
    int save_to(const std::string& v) {
        job().save_to = v;
        return 0;
    }
    int panels(int v) {
        job().panels = v;
        return 0;
    }
    int le_te(double v) {
        job().le_te = v;
        return 0;
    }
    int ncrit(double v) {
        job().ncrit = v;
        return 0;
    }
    int iterations(int v) {
        job().iterations = v;
        return 0;
    }
    int rnr_from(double v) {
        job().rnr_from = v;
        return 0;
    }
    int rnr_steps(int v) {
        job().rnr_steps = v;
        return 0;
    }
    int rnr_to(double v) {
        job().rnr_to = v;
        return 0;
    }
    int aoa_from(double v) {
        job().aoa_from = v;
        return 0;
    }
    int aoa_to_pos(double v) {
        job().aoa_to_pos = v;
        return 0;
    }
    int aoa_to_neg(double v) {
        job().aoa_to_neg = v;
        return 0;
    }
    int aoa_inc(double v) {
        job().aoa_inc = v;
        return 0;
    }

    int add_job(const std::string& coordinates_file, const std::string& save_to, int panels,
                double le_te, double ncrit, int iterations, double rnr_from, int rnr_steps,
                double rnr_to, double aoa_from, double aoa_to_pos, double aoa_to_neg,
                double aoa_inc);
    int delete_job() { return jobs_.delete_job(); }
    int clear() { return jobs_.clear(); }

    // Runs XFOIL for every job, the runs of all jobs on `workers` workers,
    // and writes the polar of every job that completed; a failed or cancelled
    // job writes nothing. Once *cancel is true, runs in progress are killed.
    // Returns a batch_result; report() then tells job by job what happened.
    int exec(const batch_progress& progress = batch_progress(),
             const cancel_flag* cancel = nullptr);
    const batch_report& report() const { return report_; }
    // XFOIL runs at a time; 0 or less: one per core.
    int workers() const { return workers_; }
    int workers(int n) {
        workers_ = n;
        return 0;
    }
    // The time limit of one XFOIL run in seconds; 0 or less: the default
    // (TWIRLO_XFOIL_TIMEOUT, else 120).
    double timeout() const { return timeout_; }
    int timeout(double seconds) {
        timeout_ = seconds;
        return 0;
    }
    int save(const std::string& filename);
    int load(const std::string& filename);
    // How many complete jobs the last load found in its file; 0 when it held
    // none and the batch got one default job in their place.
    int jobs_in_file() const { return jobs_in_file_; }

private:
    // The job at the cursor; with no job at the cursor (after clear) a
    // scratch default job, so that getters and setters stay safe.
    job_polar& job() { return jobs_.job(); }
    const job_polar& job() const { return jobs_.job(); }

    job_list<job_polar> jobs_;
    int workers_ = 0;
    double timeout_ = 0;
    batch_report report_;
    int jobs_in_file_ = 0;
};

#endif
