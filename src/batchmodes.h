// Batches: analyses over grids of rpm and velocity into results files, and
// polar calculations with XFOIL into polar files; with their batch files
// (.ba, .bp).
#ifndef TWIRLO_BATCHMODES_H
#define TWIRLO_BATCHMODES_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis.h"

// Reports a running batch: job (1-based) of jobs, and step (1-based) of steps
// inside the job (operating points of an analysis job, Reynolds numbers of a
// polar job).
using batch_progress = std::function<void(int job, int jobs, int step, int steps)>;

// The k-th of `steps` values from `from` to `to`, both ends included; `from`
// alone when steps is less than 2.
double grid_value(double from, double to, int steps, int k);

// The jobs of a batch in list order, with one cursor: the plumbing that both
// batches share. A new list holds one default job with the cursor on it.
template <class Job>
class job_list {
public:
    job_list() : jobs_(1) {}

    int size() const { return static_cast<int>(jobs_.size()); }
    // 1-based number of the job at the cursor (size() + 1 behind the last).
    int nr_of_job() const { return static_cast<int>(cursor_) + 1; }
    // To job n (1-based) when it exists; otherwise 1 and the cursor stays.
    int goto_job(int n) {
        if (n < 1 || n > size()) return 1;
        cursor_ = static_cast<std::size_t>(n - 1);
        return 0;
    }
    int rewind() {
        cursor_ = 0;
        return 0;
    }
    bool at_end() const { return cursor_ >= jobs_.size(); }
    void next() {
        if (cursor_ < jobs_.size()) ++cursor_;
    }

    // The job at the cursor. When the cursor stands on no job (behind the
    // last, or in an emptied list) a default job stands in, so that no
    // caller reaches past the list; what is written into it is dropped.
    Job& current() {
        if (at_end()) {
            spare_ = Job();
            return spare_;
        }
        return jobs_[cursor_];
    }
    const Job& current() const {
        static const Job none;
        return at_end() ? none : jobs_[cursor_];
    }

    // Appends a job; the cursor keeps its place.
    void add(Job job) { jobs_.push_back(std::move(job)); }
    // Removes the job at the cursor; the last remaining job stays (result 1).
    int remove() {
        if (jobs_.size() < 2 || at_end()) return 1;
        jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(cursor_));
        return 0;
    }
    int clear() {
        jobs_.clear();
        cursor_ = 0;
        return 0;
    }
    // Replaces every job, the cursor on the first; no job at all leaves one
    // default job, so that the list is never empty.
    void assign(std::vector<Job> jobs) {
        jobs_ = std::move(jobs);
        if (jobs_.empty()) jobs_.emplace_back();
        cursor_ = 0;
    }
    const std::vector<Job>& all() const { return jobs_; }

private:
    std::vector<Job> jobs_;
    std::size_t cursor_ = 0;
    Job spare_;
};

struct job_analysis {
    std::string prop_file = "not set";
    std::string env_file = "not set";
    std::string save_to = "not set";
    double rpm_from = 500;
    int rpm_steps = 7;
    double rpm_to = 3500;
    double velocity_from = 0.1;
    int velocity_steps = 11;
    double velocity_to = 10.1;

    job_analysis() = default;
    job_analysis(const std::string& prop_file, const std::string& env_file,
                 const std::string& save_to, double rpm_from, int rpm_steps, double rpm_to,
                 double velocity_from, int velocity_steps, double velocity_to);
};

class batch_analysis {
public:
    batch_analysis();

    int jobs() const { return list_.size(); }
    int nr_of_job() const { return list_.nr_of_job(); }
    int goto_job(int n) { return list_.goto_job(n); }
    int rewind() { return list_.rewind(); }

    std::string prop_file() const { return job().prop_file; }
    std::string env_file() const { return job().env_file; }
    std::string save_to() const { return job().save_to; }
    double rpm_from() const { return job().rpm_from; }
    int rpm_steps() const { return job().rpm_steps; }
    double rpm_to() const { return job().rpm_to; }
    double velocity_from() const { return job().velocity_from; }
    int velocity_steps() const { return job().velocity_steps; }
    double velocity_to() const { return job().velocity_to; }
    int prop_file(const std::string& v) { job().prop_file = v; return 0; }
    int env_file(const std::string& v) { job().env_file = v; return 0; }
    int save_to(const std::string& v) { job().save_to = v; return 0; }
    int rpm_from(double v) { job().rpm_from = v; return 0; }
    int rpm_steps(int v) { job().rpm_steps = v; return 0; }
    int rpm_to(double v) { job().rpm_to = v; return 0; }
    int velocity_from(double v) { job().velocity_from = v; return 0; }
    int velocity_steps(int v) { job().velocity_steps = v; return 0; }
    int velocity_to(double v) { job().velocity_to = v; return 0; }

    int add_job(const std::string& prop_file, const std::string& env_file,
                const std::string& save_to, double rpm_from, int rpm_steps, double rpm_to,
                double velocity_from, int velocity_steps, double velocity_to);
    int delete_job() { return list_.remove(); }
    int clear() { return list_.clear(); }

    int exec(const batch_progress& progress = batch_progress());
    int save(const std::string& filename);
    int load(const std::string& filename);

    // The model options every analysis of `exec` runs with (not part of the
    // batch file).
    const analysis_options& options() const { return options_; }
    void options(const analysis_options& o) { options_ = o; }

private:
    job_analysis& job() { return list_.current(); }
    const job_analysis& job() const { return list_.current(); }

    job_list<job_analysis> list_;
    analysis_options options_;
};

struct job_polar {
    std::string coordinates_file = "not set";
    std::string save_to = "not set";
    int panels = 100;
    double le_te = 1;
    double ncrit = 9;
    int iterations = 100;
    double rnr_from = 1000;
    int rnr_steps = 11;
    double rnr_to = 101000;
    double aoa_from = 0;
    double aoa_to_pos = 25;
    double aoa_to_neg = 15;
    double aoa_inc = 1;

    job_polar() = default;
    job_polar(const std::string& coordinates_file, const std::string& save_to, int panels,
              double le_te, double ncrit, int iterations, double rnr_from, int rnr_steps,
              double rnr_to, double aoa_from, double aoa_to_pos, double aoa_to_neg,
              double aoa_inc);
};

class batch_polar {
public:
    batch_polar();

    int jobs() const { return list_.size(); }
    int nr_of_job() const { return list_.nr_of_job(); }
    int goto_job(int n) { return list_.goto_job(n); }
    int rewind() { return list_.rewind(); }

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
    int coordinates_file(const std::string& v) { job().coordinates_file = v; return 0; }
    int save_to(const std::string& v) { job().save_to = v; return 0; }
    int panels(int v) { job().panels = v; return 0; }
    int le_te(double v) { job().le_te = v; return 0; }
    int ncrit(double v) { job().ncrit = v; return 0; }
    int iterations(int v) { job().iterations = v; return 0; }
    int rnr_from(double v) { job().rnr_from = v; return 0; }
    int rnr_steps(int v) { job().rnr_steps = v; return 0; }
    int rnr_to(double v) { job().rnr_to = v; return 0; }
    int aoa_from(double v) { job().aoa_from = v; return 0; }
    int aoa_to_pos(double v) { job().aoa_to_pos = v; return 0; }
    int aoa_to_neg(double v) { job().aoa_to_neg = v; return 0; }
    int aoa_inc(double v) { job().aoa_inc = v; return 0; }

    int add_job(const std::string& coordinates_file, const std::string& save_to, int panels,
                double le_te, double ncrit, int iterations, double rnr_from, int rnr_steps,
                double rnr_to, double aoa_from, double aoa_to_pos, double aoa_to_neg,
                double aoa_inc);
    int delete_job() { return list_.remove(); }
    int clear() { return list_.clear(); }

    int exec(const batch_progress& progress = batch_progress());
    int save(const std::string& filename);
    int load(const std::string& filename);

private:
    job_polar& job() { return list_.current(); }
    const job_polar& job() const { return list_.current(); }

    job_list<job_polar> list_;
};

#endif
