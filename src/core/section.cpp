// Section shapes: NACA four-digit generator, flat-side blade-angle offset.
#include "core/section.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/constants.h"

// section is assigned only when all checks pass; on an error it keeps its old values.
naca4_error parse_naca4(const std::string& digits, naca4& section) {
    if (digits.size() != 4 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        }))
        return naca4_error::not_four_digits;
    // "2412" gives m = 2, p = 4 and t = 12, stored as fractions of the chord: 0.02, 0.4 and 0.12.
    const int m = digits[0] - '0';
    const int p = digits[1] - '0';
    const int t = (digits[2] - '0') * 10 + (digits[3] - '0');
    if (t == 0) return naca4_error::no_thickness;
    // "0012" passes as a symmetric section; "2012" and "0412" are refused. Camber with position 0
    // would otherwise be drawn flat by mean_line.
    if ((m == 0) != (p == 0)) return naca4_error::camber_position;
    section.camber = m / 100.0;
    section.position = p / 10.0;
    section.thickness = t / 100.0;
    return naca4_error::none;
}

std::string naca4_problem(naca4_error e) {
    switch (e) {
    case naca4_error::none:
        return "";
    case naca4_error::not_four_digits:
        return "four digits";
    case naca4_error::no_thickness:
        return "the last two digits, the thickness, must not be 00";
    case naca4_error::camber_position:
        return "camber (first digit) and its position (second digit) are both 0 or both not";
    }
    return "";
}

namespace {

// Half thickness at x, closed trailing edge.
double half_thickness(double t, double x) {
    // The coefficients add up to 0 at x = 1, which closes the trailing edge; changing one alone
    // opens it. x must not be negative because of the root.
    return 5 * t *
           (0.2969 * std::sqrt(x) - 0.1260 * x - 0.3516 * x * x + 0.2843 * x * x * x -
            0.1036 * x * x * x * x);
}

// Mean-line height and slope at x.
void mean_line(const naca4& s, double x, double& yc, double& slope) {
    const double m = s.camber;
    const double p = s.position;
    // Keeps the division by p * p below from a zero p.
    if (m == 0 || p <= 0) {
        yc = 0;
        slope = 0;
    } else if (x < p) {
        yc = m / (p * p) * (2 * p * x - x * x);
        slope = 2 * m / (p * p) * (p - x);
    } else {
        // Both parabolas meet at x = p with height m and slope 0, and this one comes back to 0 at
        // x = 1. p must stay below 1; parse_naca4 gives at most 0.9.
        yc = m / ((1 - p) * (1 - p)) * ((1 - 2 * p) + 2 * p * x - x * x);
        slope = 2 * m / ((1 - p) * (1 - p)) * (p - x);
    }
}

}  // namespace

std::vector<point> naca4_contour(const naca4& section, int per_side) {
    // n counts intervals, so each side has n + 1 points; a per_side that is too small is raised to
    // the minimum.
    const int n = std::max(per_side, naca4_min_points) - 1;
    std::vector<point> upper;
    std::vector<point> lower;
    for (int i = 0; i <= n; ++i) {
        // Cosine spacing crowds the points at both edges, where the nose curves most: n = 4 gives
        // about 0, 0.146, 0.5, 0.854 and 1.
        const double x = 0.5 * (1 - std::cos(pi * i / n));
        // The closed trailing edge has no thickness; exactly 0, not rounding.
        const double yt = i == n ? 0 : half_thickness(section.thickness, x);
        double yc = 0;
        double slope = 0;
        mean_line(section, x, yc, slope);
        // The thickness is set off at right angles to the mean line, so points of a cambered
        // section can lie slightly ahead of x = 0.
        const double theta = std::atan(slope);
        upper.emplace_back(x - yt * std::sin(theta), yc + yt * std::cos(theta));
        lower.emplace_back(x + yt * std::sin(theta), yc - yt * std::cos(theta));
    }
    // Runs from the trailing edge over the upper side to the nose and back below. The nose is
    // shared, so the lower side skips its first point; the trailing edge stands at both ends, 2n +
    // 1 points in all.
    std::vector<point> contour(upper.rbegin(), upper.rend());
    contour.insert(contour.end(), lower.begin() + 1, lower.end());
    return contour;
}

naca4_error create_naca4(airfoil& foil, const std::string& digits, int per_side) {
    naca4 section;
    const naca4_error e = parse_naca4(digits, section);
    if (e != naca4_error::none) return e;
    // Cleared only after the digits are accepted, so a refused designation leaves foil as it was.
    foil.clear();
    for (const point& p : naca4_contour(section, per_side)) foil.add_point(p.x, p.y);
    foil.name("NACA " + digits);
    return naca4_error::none;
}

double flat_side_offset(const std::vector<point>& contour) {
    if (contour.size() < 3) return 0;
    // Lower convex hull of all points (monotone chain, left to right): the
    // line the section rests on is its edge of the longest chordwise span.
    std::vector<point> pts(contour);
    std::sort(pts.begin(), pts.end(), [](const point& a, const point& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    std::vector<point> hull;
    for (const point& p : pts) {
        while (hull.size() >= 2) {
            const point& a = hull[hull.size() - 2];
            const point& b = hull.back();
            const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            // Only a left turn keeps b. With a = (0, 0), b = (0.5, 0.1) and p = (1, 0) cross is
            // -0.1 and b goes. Points in line (cross 0) go too, so that a flat side made of many
            // points counts as one long edge.
            if (cross > 0) break;
            hull.pop_back();
        }
        hull.push_back(p);
    }
    double span = -1;
    double flat_angle = 0;
    for (std::size_t i = 1; i < hull.size(); ++i) {
        const double dx = hull[i].x - hull[i - 1].x;
        // Of edges with equal spans the leftmost wins.
        if (dx > span) {
            span = dx;
            flat_angle = std::atan2(hull[i].y - hull[i - 1].y, dx);
        }
    }
    return flat_angle * 180 / pi;
}

double flat_side_offset(const airfoil& foil) {
    // The walk moves the cursor, so it is done on a copy and the caller's foil is untouched.
    airfoil copy(foil);
    std::vector<point> contour;
    double x = 0, y = 0;
    for (copy.rewind(); !copy.at_end(); copy.next_point()) {
        copy.get_point(1, 0, x, y);
        // The shift does not change the angle, which depends on differences of x only.
        contour.emplace_back(x + 0.25, y);  // back from the quarter-chord point
    }
    return flat_side_offset(contour);
}

flat_side_result flat_side_offset_of(const std::string& airfoil_file) {
    flat_side_result r;
    airfoil foil;
    const int loaded = foil.load(airfoil_file);
    if (loaded == airfoil_load::not_opened) {
        r.status = flat_side_status::airfoil_not_read;
    } else if (loaded == airfoil_load::no_coordinates || foil.points() < 3) {
        // Fewer than 3 points are caught here, because flat_side_offset would return 0 for them,
        // the same as for a section resting level.
        r.status = flat_side_status::no_contour;
        r.coordinates_file = foil.selig_filename();
    } else {
        r.offset = flat_side_offset(foil);
    }
    return r;
}
