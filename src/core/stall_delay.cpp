// Rotational stall delay after Snel et al. (1994) and Du and Selig (1998).
#include "core/stall_delay.h"

#include <cmath>
#include <iterator>

#include "core/constants.h"

namespace {

// Du and Selig's factor with the exponent's divisor (1 for lift, 2 for drag).
double du_selig_factor(double c_r, double tip_r, double lambda, double divisor) {
    // With a = b = d = 1 the whole factor turns on e, a power of c/r. For c/r 0.2, R/r 2 and
    // lambda 1, the lift divisor gives e = 0.2^2 = 0.04 and a factor of about 0.21; the drag
    // divisor halves the exponent, so e = 0.2 and the factor is about 0.11.
    const double a = 1, b = 1, d = 1;
    const double e = std::pow(c_r, d / (divisor * lambda) * tip_r);
    // Where 1.6 c/r is below 0.1267 the bracket is negative whatever e is, so callers that apply
    // the factor cut it off at 0 themselves.
    return 1 / (2 * pi) * (1.6 * c_r / 0.1267 * (a - e) / (b + e) - 1);
}

const double fade_from = 30;  // degrees of angle of attack: full effect up to here
const double fade_to = 50;    // and none from here on

}  // namespace

double snel_factor(double chord_over_radius) { return 3 * chord_over_radius * chord_over_radius; }

double du_selig_lift_factor(double chord_over_radius, double tip_over_radius, double lambda) {
    return du_selig_factor(chord_over_radius, tip_over_radius, lambda, 1);
}

double du_selig_drag_factor(double chord_over_radius, double tip_over_radius, double lambda) {
    return du_selig_factor(chord_over_radius, tip_over_radius, lambda, 2);
}

// Reduces each table of the polar to one row, in the order the polar hands its tables out; at()
// relies on that order being ascending in Reynolds number.
zero_lift::zero_lift(const polar& pol) {
    for (const auto& table : pol.tables()) {
        const auto& entries = table.second.entries();
        if (entries.empty()) continue;
        // The first entry is the starting value, so a table with a single entry still gives a row.
        row r{table.first, entries.begin()->first, entries.begin()->second.cd()};
        bool found = false;
        for (auto it = entries.begin(); !found && std::next(it) != entries.end(); ++it) {
            const auto nx = std::next(it);
            const double cl = it->second.cl(), cl2 = nx->second.cl();
            // Taking 0 on the left side only finds a point lying exactly on zero lift, and keeps
            // cl2 - cl above 0 for the division. Lift -0.1 at -4 degrees and 0.3 at 0 gives t =
            // 0.25 and a zero-lift angle of -3.
            if (cl <= 0 && cl2 > 0) {
                const double t = -cl / (cl2 - cl);
                r.aoa0 = it->first + t * (nx->first - it->first);
                r.cd0 = it->second.cd() + t * (nx->second.cd() - it->second.cd());
                found = true;
            }
        }
        // Fallback when no crossing was found. The comparison is strict, so of equally small lifts
        // the first one stays.
        double best = std::fabs(entries.begin()->second.cl());
        for (auto it = entries.begin(); !found && it != entries.end(); ++it) {
            if (std::fabs(it->second.cl()) < best) {
                best = std::fabs(it->second.cl());
                r.aoa0 = it->first;
                r.cd0 = it->second.cd();
            }
        }
        rows_.push_back(r);
    }
}

void zero_lift::at(double re, double& aoa0, double& cd0) const {
    aoa0 = 0;
    cd0 = 0;
    if (rows_.empty()) return;
    // Written as a negation so that a NaN Reynolds number also ends here, with the first row,
    // instead of running through the search.
    if (!(re > rows_.front().re)) {
        aoa0 = rows_.front().aoa0;
        cd0 = rows_.front().cd0;
        return;
    }
    for (std::size_t i = 1; i < rows_.size(); ++i) {
        if (re <= rows_[i].re) {
            const row& lo = rows_[i - 1];
            const row& hi = rows_[i];
            // re lies above lo.re at this point, because an earlier row would have returned
            // otherwise, so t is above 0 and at most 1.
            const double t = (re - lo.re) / (hi.re - lo.re);
            aoa0 = lo.aoa0 + t * (hi.aoa0 - lo.aoa0);
            cd0 = lo.cd0 + t * (hi.cd0 - lo.cd0);
            return;
        }
    }
    aoa0 = rows_.back().aoa0;
    cd0 = rows_.back().cd0;
}

// Looking at the rows alone is enough: at() interpolates linearly between neighbours and holds the
// end rows outside, so it cannot leave their extremes. Without rows all four are 0, as at() gives.
void zero_lift::range(double& aoa0_lo, double& aoa0_hi, double& cd0_lo, double& cd0_hi) const {
    aoa0_lo = aoa0_hi = cd0_lo = cd0_hi = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const row& r = rows_[i];
        if (i == 0 || r.aoa0 < aoa0_lo) aoa0_lo = r.aoa0;
        if (i == 0 || r.aoa0 > aoa0_hi) aoa0_hi = r.aoa0;
        if (i == 0 || r.cd0 < cd0_lo) cd0_lo = r.cd0;
        if (i == 0 || r.cd0 > cd0_hi) cd0_hi = r.cd0;
    }
}

bool corrects(const rotating_section& section) {
    return std::isfinite(section.chord_over_radius) && std::isfinite(section.lambda) &&
           section.chord_over_radius > 0;
}

void stall_delay_bounds(stall_delay_model model, const rotating_section& section, double aoa_lo,
                        double aoa_hi, double aoa0_lo, double cd0_lo, coefficient_range& c) {
    // The correction adds to the lift and takes from the drag. The most it
    // can add: the largest weight (at the smallest angle) times the factor
    // times the largest deficit (the largest angle over the smallest
    // zero-lift angle, less the smallest lift); the most it can take: the
    // weight times the drag factor times the largest drag over cd0.
    if (model == stall_delay_model::none || !corrects(section) || !(aoa_hi > aoa0_lo) ||
        !(aoa_lo < fade_to))
        return;
    // The weight falls with the angle, so the lowest angle of the range gives the largest one: 40
    // degrees gives (50 - 40) / 20 = 0.5.
    const double weight = aoa_lo <= fade_from ? 1 : (fade_to - aoa_lo) / (fade_to - fade_from);
    const double deficit = 2 * pi * (aoa_hi - aoa0_lo) * pi / 180 - c.cl_lo;
    if (!(deficit > 0)) return;
    const double c_r = section.chord_over_radius;
    const bool snel = model == stall_delay_model::snel;
    const double f_cl =
        snel ? snel_factor(c_r)
             : std::fmax(0, du_selig_lift_factor(c_r, section.tip_over_radius, section.lambda));
    // Room for what rounding makes of the terms, here and in the correction.
    const double gain = weight * f_cl * deficit;
    c.cl_hi += gain + 1e-12 * (std::fabs(gain) + std::fabs(c.cl_hi)) + 1e-300;
    if (snel || !(c.cd_hi > cd0_lo)) return;
    const double f_cd =
        std::fmax(0, du_selig_drag_factor(c_r, section.tip_over_radius, section.lambda));
    const double loss = weight * f_cd * (c.cd_hi - cd0_lo);
    c.cd_lo -= loss + 1e-12 * (std::fabs(loss) + std::fabs(c.cd_lo)) + 1e-300;
}

void stall_delay_correct(stall_delay_model model, const rotating_section& section, double aoa,
                         double aoa0, double cd0, double& cl, double& cd) {
    // The negated comparison also leaves the coefficients alone when an angle is NaN. The section
    // itself is not tested here; corrects() answers that question.
    if (model == stall_delay_model::none || !(aoa > aoa0)) return;
    const double weight = aoa <= fade_from ? 1
                          : aoa >= fade_to ? 0
                                           : (fade_to - aoa) / (fade_to - fade_from);
    if (weight <= 0) return;
    // The angle difference is turned into radians: 20 degrees with zero lift at -4 gives about
    // 2.63. A polar lift of 1.2 then falls short by 1.43, of which Snel at c/r 0.2 adds 0.12
    // times, about 0.17.
    const double cl_inviscid = 2 * pi * (aoa - aoa0) * pi / 180;
    const double deficit = cl_inviscid - cl;
    if (!(deficit > 0)) return;
    const double c_r = section.chord_over_radius;
    if (model == stall_delay_model::snel) {
        cl += weight * snel_factor(c_r) * deficit;
        return;
    }
    const double f_cl =
        std::fmax(0, du_selig_lift_factor(c_r, section.tip_over_radius, section.lambda));
    const double f_cd =
        std::fmax(0, du_selig_drag_factor(c_r, section.tip_over_radius, section.lambda));
    cl += weight * f_cl * deficit;
    // Drag at or below cd0 is left alone; there the subtraction would raise it.
    if (cd > cd0) cd -= weight * f_cd * (cd - cd0);
}
