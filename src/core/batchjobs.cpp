/*
 * Stores analysis and polar jobs, spreads a range over grid steps, and works out how much a polar
 * job asks for. The constructors keep their arguments unchecked, so the size limits act only when
 * too_large is called on a finished job. A polar job is treated as two sweeps from a shared start
 * angle, one upward and one downward, both when counting angles and when testing limits.
 */
#include "core/batchjobs.h"

#include <cmath>
#include <tuple>

#include "core/textio.h"

// Both ends are included: 1000 to 2000 in 5 steps gives 1250 at k = 1. With fewer than 2 steps the
// start is returned, which also avoids dividing by zero; k is not clamped.
double grid_value(double from, double to, int steps, int k) {
    if (steps < 2) return from;
    return from + (k * (to - from)) / (steps - 1);
}

namespace {

// Angles of a sweep from `from` to `to` by `inc` (> 0), both ends included
// (with room for rounding).
int sweep_angles(double from, double to, double inc) {
    // Written negated so that a NaN bound also yields 0.
    if (!(to >= from - 1e-9 * inc)) return 0;
    // In doubles 0.3 / 0.1 falls just below 3; the small addend lifts it, so 0 to 0.3 by 0.1
    // counts 4 angles.
    const double n = std::floor((to - from) / inc + 1e-9) + 1;
    // Capped before the cast, since converting a double beyond int's range is undefined.
    return n < 1e6 ? static_cast<int>(n) : 1000000;
}

}  // namespace

int requested_angles(const job_polar& job) {
    if (!(job.aoa_inc > 0)) return 0;
    // The downward sweep is counted mirrored and starts one increment past aoa_from, so the start
    // angle counts once: from 0 up to 10 and down to 5 by 1 gives 11 + 5 = 16.
    return sweep_angles(job.aoa_from, job.aoa_to_pos, job.aoa_inc) +
           sweep_angles(-job.aoa_from + job.aoa_inc, job.aoa_to_neg, job.aoa_inc);
}

job_analysis::job_analysis(const std::string& prop_file_, const std::string& env_file_,
                           const std::string& save_to_, double rpm_from_, int rpm_steps_,
                           double rpm_to_, double velocity_from_, int velocity_steps_,
                           double velocity_to_)
    : prop_file(prop_file_), env_file(env_file_), save_to(save_to_), rpm_from(rpm_from_),
      rpm_steps(rpm_steps_), rpm_to(rpm_to_), velocity_from(velocity_from_),
      velocity_steps(velocity_steps_), velocity_to(velocity_to_) {}

job_polar::job_polar(const std::string& coordinates_file_, const std::string& save_to_, int panels_,
                     double le_te_, double ncrit_, int iterations_, double rnr_from_,
                     int rnr_steps_, double rnr_to_, double aoa_from_, double aoa_to_pos_,
                     double aoa_to_neg_, double aoa_inc_)
    : coordinates_file(coordinates_file_), save_to(save_to_), panels(panels_), le_te(le_te_),
      ncrit(ncrit_), iterations(iterations_), rnr_from(rnr_from_), rnr_steps(rnr_steps_),
      rnr_to(rnr_to_), aoa_from(aoa_from_), aoa_to_pos(aoa_to_pos_), aoa_to_neg(aoa_to_neg_),
      aoa_inc(aoa_inc_) {}

namespace {

// The angles of a sweep from `from` to `to` by `inc`; below 0 when they
// cannot be counted (not finite). An increment of 0 is left to XFOIL.
double sweep_length(double from, double to, double inc) {
    if (inc == 0) return 1;
    const double n = std::floor(std::fabs(to - from) / std::fabs(inc)) + 1;
    return std::isfinite(n) ? n : -1;
}

}  // namespace

std::string too_large(const job_polar& job) {
    if (job.rnr_steps < 1) return "";
    // Two runs per Reynolds number, one per sweep; long long keeps the doubling from overflowing.
    const long long runs = 2LL * job.rnr_steps;
    if (runs > max_polar_runs)
        return std::to_string(job.rnr_steps) + " Reynolds numbers make " + std::to_string(runs) +
               " XFOIL runs, more than the " + std::to_string(max_polar_runs) + " a job may have";
    const double angles[2] = {
        sweep_length(job.aoa_from, job.aoa_to_pos, job.aoa_inc),
        sweep_length(job.aoa_from - job.aoa_inc, -job.aoa_to_neg, job.aoa_inc)};
    for (double n : angles) {
        // Must precede the limit test, which a count of -1 would pass.
        if (n < 0) return "the angles of attack cannot be counted: they are not finite numbers";
        if (n > static_cast<double>(max_sweep_angles))
            return "a sweep of " + fmt_g(n) + " angles of attack is longer than the " +
                   std::to_string(max_sweep_angles) + " a sweep may have";
    }
    return "";
}

bool job_analysis::operator==(const job_analysis& o) const {
    // Ties references, so nothing is copied. A new field must be added here or jobs differing only
    // in it compare equal.
    const auto fields = [](const job_analysis& j) {
        return std::tie(j.prop_file, j.env_file, j.save_to, j.rpm_from, j.rpm_steps, j.rpm_to,
                        j.velocity_from, j.velocity_steps, j.velocity_to);
    };
    return fields(*this) == fields(o);
}

bool job_polar::operator==(const job_polar& o) const {
    const auto fields = [](const job_polar& j) {
        return std::tie(j.coordinates_file, j.save_to, j.panels, j.le_te, j.ncrit, j.iterations,
                        j.rnr_from, j.rnr_steps, j.rnr_to, j.aoa_from, j.aoa_to_pos, j.aoa_to_neg,
                        j.aoa_inc);
    };
    // Doubles compare exactly, so a job holding a NaN is unequal even to itself.
    return fields(*this) == fields(o);
}
