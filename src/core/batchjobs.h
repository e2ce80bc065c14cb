// The jobs of the two batches: an analysis over a grid of rpm and velocity,
// and a polar calculation over a range of Reynolds numbers.
#ifndef TWIRLO_BATCHJOBS_H
#define TWIRLO_BATCHJOBS_H

#include <string>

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
