// The jobs of the two batches: an analysis over a grid of rpm and velocity,
// and a polar calculation over a range of Reynolds numbers.
#ifndef TWIRLO_BATCHJOBS_H
#define TWIRLO_BATCHJOBS_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The k-th of `steps` values from `from` to `to`, both ends included; `from`
// alone when steps is less than 2.
double grid_value(double from, double to, int steps, int k);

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

    // Every field the same.
    bool operator==(const job_analysis& o) const;
    bool operator!=(const job_analysis& o) const { return !(*this == o); }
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
              double rnr_to, double aoa_from, double aoa_to_pos, double aoa_to_neg, double aoa_inc);

    // Every field the same.
    bool operator==(const job_polar& o) const;
    bool operator!=(const job_polar& o) const { return !(*this == o); }
};

// The jobs of a batch and the cursor that its getters and setters work on.
// A new list holds one default job; with no job at the cursor (after clear,
// or past the last job) the job is a scratch default job, so that getters
// and setters stay safe.
template <class Job>
class job_list {
public:
    job_list() : jobs_(1) {}

    int jobs() const { return static_cast<int>(jobs_.size()); }
    int nr_of_job() const { return static_cast<int>(cursor_) + 1; }
    // Job n (1-based) when it exists; 1 otherwise.
    int goto_job(int n) {
        if (n < 1 || static_cast<std::size_t>(n) > jobs_.size()) return 1;
        cursor_ = static_cast<std::size_t>(n - 1);
        return 0;
    }
    int rewind() {
        cursor_ = 0;
        return 0;
    }
    Job& job() { return cursor_ < jobs_.size() ? jobs_[cursor_] : spare_ = Job(); }
    const Job& job() const {
        static const Job none;
        return cursor_ < jobs_.size() ? jobs_[cursor_] : none;
    }
    void add(Job job) { jobs_.push_back(std::move(job)); }
    // Removes the job at the cursor; the last remaining job stays.
    int delete_job() {
        if (jobs_.size() < 2 || cursor_ >= jobs_.size()) return 1;
        jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(cursor_));
        return 0;
    }
    int clear() {
        jobs_.clear();
        cursor_ = 0;
        return 0;
    }

    // Every job, and the cursor as an index (the size: on no job).
    std::vector<Job>& all() { return jobs_; }
    const std::vector<Job>& all() const { return jobs_; }
    std::size_t cursor() const { return cursor_; }
    void cursor(std::size_t index) { cursor_ = index; }

    bool operator==(const job_list& o) const { return jobs_ == o.jobs_ && cursor_ == o.cursor_; }
    bool operator!=(const job_list& o) const { return !(*this == o); }

private:
    std::vector<Job> jobs_;
    std::size_t cursor_ = 0;
    Job spare_;
};

// The angles of attack a polar job asks XFOIL for at each Reynolds number:
// the upward sweep from aoa_from to aoa_to_pos and the downward sweep from
// one increment below aoa_from to -aoa_to_neg (0 for an increment that is not
// positive).
int requested_angles(const job_polar& job);
// The most a polar job may ask for, checked before anything is taken for
// it: XFOIL runs (two per Reynolds number; also of all jobs of a batch
// together) and the angles of one sweep. (An analysis grid takes no memory
// per point: its rows go to the results file as they come.)
constexpr long long max_polar_runs = 100000;
constexpr long long max_sweep_angles = 10000000;

// Why a polar job is too large to run, with its count ("" when it fits).
std::string too_large(const job_polar& job);

#endif
