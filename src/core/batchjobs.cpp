#include "core/batchjobs.h"

#include <tuple>

double grid_value(double from, double to, int steps, int k) {
    if (steps < 2) return from;
    return from + (k * (to - from)) / (steps - 1);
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

bool job_analysis::operator==(const job_analysis& o) const {
    const auto fields = [](const job_analysis& j) {
        return std::tie(j.prop_file, j.env_file, j.save_to, j.rpm_from, j.rpm_steps, j.rpm_to,
                        j.velocity_from, j.velocity_steps, j.velocity_to);
    };
    return fields(*this) == fields(o);
}

bool job_polar::operator==(const job_polar& o) const {
    const auto fields = [](const job_polar& j) {
        return std::tie(j.coordinates_file, j.save_to, j.panels, j.le_te, j.ncrit, j.iterations,
                        j.rnr_from, j.rnr_steps, j.rnr_to, j.aoa_from, j.aoa_to_pos,
                        j.aoa_to_neg, j.aoa_inc);
    };
    return fields(*this) == fields(o);
}
