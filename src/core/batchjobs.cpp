#include "core/batchjobs.h"

#include <cmath>

double grid_value(double from, double to, int steps, int k) {
    if (steps < 2) return from;
    return from + (k * (to - from)) / (steps - 1);
}

namespace {

// Angles of a sweep from `from` to `to` by `inc` (> 0), both ends included
// (with room for rounding).
int sweep_angles(double from, double to, double inc) {
    if (!(to >= from - 1e-9 * inc)) return 0;
    const double n = std::floor((to - from) / inc + 1e-9) + 1;
    return n < 1e6 ? static_cast<int>(n) : 1000000;
}

}  // namespace

int requested_angles(const job_polar& job) {
    if (!(job.aoa_inc > 0)) return 0;
    return sweep_angles(job.aoa_from, job.aoa_to_pos, job.aoa_inc) +
           sweep_angles(-job.aoa_from + job.aoa_inc, job.aoa_to_neg, job.aoa_inc);
}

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
