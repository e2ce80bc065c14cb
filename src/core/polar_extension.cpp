// Coefficients beyond a polar's table: Viterna-Corrigan from the table's end
// points to 90 degrees, the flat plate beyond, the nearest table for Reynolds
// numbers outside the tables.
#include "core/polar_extension.h"

#include <cmath>
#include <iterator>

namespace {

const double pi = 2 * std::acos(0.0);
const double deg = pi / 180;

struct coefficients {
    double cl, cd;
};

// The flat plate at aoa (degrees, 90 to 180 in magnitude): normal force
// coefficient cd_max sin(aoa); the drag turns to cd_far at 180 degrees.
coefficients flat_plate(double aoa, double cd_max, double cd_far) {
    const double s = std::sin(aoa * deg), c = std::cos(aoa * deg);
    return {cd_max * s * c, cd_max * s * s + cd_far * c * c};
}

// The positive side: aoa (degrees) above the table's last angle a_s, whose
// coefficients are cl_s, cd_s. Viterna-Corrigan up to 90 degrees when a_s lies
// between 0 and 90 degrees; otherwise a straight line from the last point to
// the flat plate at 90 (or, past 90, at 180) degrees.
coefficients beyond_last(double aoa, double a_s, double cl_s, double cd_s, double cd_max,
                         double cd_far) {
    if (a_s > 0 && a_s < 90) {
        if (aoa > 90) return flat_plate(aoa, cd_max, cd_far);
        const double ss = std::sin(a_s * deg), cs = std::cos(a_s * deg);
        const double a2 = (cl_s - cd_max * ss * cs) * ss / (cs * cs);
        const double b2 = (cd_s - cd_max * ss * ss) / cs;
        const double s = std::sin(aoa * deg), c = std::cos(aoa * deg);
        return {cd_max * s * c + a2 * c * c / s, cd_max * s * s + b2 * c};
    }
    const double anchor = a_s < 90 ? 90 : 180;
    if (aoa > anchor) return flat_plate(aoa, cd_max, cd_far);
    const coefficients end = flat_plate(anchor, cd_max, cd_far);
    const double f = (aoa - a_s) / (anchor - a_s);
    return {cl_s + f * (end.cl - cl_s), cd_s + f * (end.cd - cd_s)};
}

// One table at any angle: inside its range as the table answers, outside it
// continued to +-180 degrees (angles beyond are taken modulo 360).
coefficients table_cl_cd(const data_rnr& table, double aoa, double cd_max) {
    coefficients r{0, 0};
    if (table.get_cl_cd(aoa, r.cl, r.cd) == 0) return r;
    const auto& entries = table.entries();
    const auto& first = *entries.begin();
    const auto& last = *std::prev(entries.end());
    const double cd_far = std::fmin(first.second.cd(), last.second.cd());
    const double wrapped = std::remainder(aoa, 360.0);  // -180 .. 180
    if (table.get_cl_cd(wrapped, r.cl, r.cd) == 0) return r;
    if (wrapped > last.first)
        return beyond_last(wrapped, last.first, last.second.cl(), last.second.cd(), cd_max, cd_far);
    // Below the first angle: the positive side mirrored (aoa and cl change sign).
    const coefficients m =
        beyond_last(-wrapped, -first.first, -first.second.cl(), first.second.cd(), cd_max, cd_far);
    return {-m.cl, m.cd};
}

}  // namespace

double broadside_drag(double aspect_ratio) {
    return aspect_ratio > 50 ? 2.01 : 1.11 + 0.018 * aspect_ratio;
}

int extended_cl_cd(const polar& pol, double re, double aoa, double cd_max, double& cl, double& cd,
                   bool& extended, polar::lookup_hint* hint) {
    const auto& tables = pol.tables();
    if (!std::isfinite(re) || tables.empty()) return 1;
    if (!std::isfinite(aoa)) return 2;
    if ((hint ? pol.get_cl_cd(re, aoa, cl, cd, *hint) : pol.get_cl_cd(re, aoa, cl, cd)) == 0) {
        extended = false;
        return 0;
    }
    auto hi = tables.lower_bound(re);
    coefficients r{0, 0};
    if (hi == tables.end()) {
        r = table_cl_cd(std::prev(hi)->second, aoa, cd_max);
    } else if (hi->first == re || hi == tables.begin()) {
        r = table_cl_cd(hi->second, aoa, cd_max);
    } else {
        const auto lo = std::prev(hi);
        const coefficients l = table_cl_cd(lo->second, aoa, cd_max);
        const coefficients h = table_cl_cd(hi->second, aoa, cd_max);
        const double g = (re - lo->first) / (hi->first - lo->first);
        r = {l.cl + g * (h.cl - l.cl), l.cd + g * (h.cd - l.cd)};
    }
    cl = r.cl;
    cd = r.cd;
    extended = true;
    return 0;
}
