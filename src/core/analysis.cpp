// Blade element momentum solver: iterates the inflow factors of every blade
// station with coefficients from the station airfoil's polar, then sums the
// station loads over the radius to the totals of the operating point.
#include "core/analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include <boost/math/tools/toms748_solve.hpp>

#include "core/polar_extension.h"

#include "core/constants.h"
#include "core/filecache.h"

namespace {

// Per-metre loads and error code of the previous station while summing up.
struct summed_station {
    double thrust;
    double torque;
    int error;
    double radius;
    bool extended;
};

summed_station current(propeller& prop, station_results& sta) {
    const sta_res& s = sta.station();
    return {s.thrust(), s.torque(), s.error(), prop.station_radius(), s.extended()};
}

// Thrust and torque of the interval between two stations by the trapezoid
// rule; a failed end gives way to the good one, two failed ends add nothing.
void add_interval(const summed_station& p, const summed_station& c, double& thrust,
                  double& torque) {
    const double dr = c.radius - p.radius;
    if (p.error == station_error::none && c.error == station_error::none) {
        thrust += dr * (p.thrust + c.thrust) * 0.5;
        torque += dr * (p.torque + c.torque) * 0.5;
    } else if (c.error == station_error::none) {
        thrust += dr * c.thrust;
        torque += dr * c.torque;
    } else if (p.error == station_error::none) {
        thrust += dr * p.thrust;
        torque += dr * p.torque;
    }
}

// The coefficients of a station's section: the polar's table, or with the
// extended polar also beyond it (then `extended` tells which).
// With a stall-delay model the coefficients are corrected for the rotation.
struct section_lookup {
    const polar& pol;
    bool extend;
    double cd_max;
    stall_delay_model stall_delay = stall_delay_model::none;
    rotating_section rotation;
    const zero_lift* zero = nullptr;  // with a model: the polar's zero-lift angles

    // Where the table lookups of this station ended: the next starts there.
    mutable polar::lookup_hint hint;

    // `memory` (or null) keeps the zero-lift angles of the station's polar
    // from one operating point to the next.
    section_lookup(const polar& p, const station_input& station, const environment& env,
                   const analysis_options& options, station_scan_bounds* memory = nullptr)
        : pol(p), extend(options.extend_polar), cd_max(station.cd_max),
          stall_delay(options.stall_delay) {
        if (stall_delay == stall_delay_model::none) return;
        const double omega_r = (env.rpm() / 60) * 2 * pi * station.tip_radius;
        const double v = env.velocity();
        rotation.chord_over_radius = station.chord / station.radius;
        rotation.tip_over_radius = station.tip_radius / station.radius;
        rotation.lambda = omega_r / std::sqrt(v * v + omega_r * omega_r);
        if (!memory) {
            zero = &own_zero.emplace(pol);
            return;
        }
        std::shared_ptr<const polar::table_set> tables = pol.shared_tables();
        if (!memory->zero || memory->zero_tables != tables) {
            memory->zero.emplace(pol);
            memory->zero_tables = std::move(tables);
        }
        zero = &*memory->zero;
    }
    section_lookup(const section_lookup&) = delete;
    section_lookup& operator=(const section_lookup&) = delete;

    int cl_cd(double re, double aoa, double& cl, double& cd, bool& extended) const {
        const int code = extend ? extended_cl_cd(pol, re, aoa, cd_max, cl, cd, extended, &hint)
                                : pol.get_cl_cd(re, aoa, cl, cd, hint);
        if (code == 0 && stall_delay != stall_delay_model::none) rotate(re, aoa, cl, cd);
        return code;
    }

private:
    std::optional<zero_lift> own_zero;

    void rotate(double re, double aoa, double& cl, double& cd) const {
        if (!corrects(rotation)) return;
        double aoa0 = 0, cd0 = 0;
        zero->at(re, aoa0, cd0);
        stall_delay_correct(stall_delay, rotation, aoa, aoa0, cd0, cl, cd);
    }
};

sta_res solved(sta_res r, bool extended) {
    r.extended(extended);
    return r;
}

// ---- the robust solver ----
//
// The station's one unknown is the inflow angle phi (S. A. Ning, "A simple
// solution method for the blade element momentum equations with guaranteed
// convergence", Wind Energy 17, 2014; for propellers and hover: S. A. Ning,
// "Using blade element momentum methods with gradient-based design
// optimization", Structural and Multidisciplinary Optimization 64, 2021).
// The residual comes from the fixed-point iteration's own equations. With
// u = a V the axial induced velocity, sigma = B c / (2 pi r) the local
// solidity, cn = cl cos phi - cd sin phi, ct = cl sin phi + cd cos phi and F
// the loss factor (1 without tip loss), a fixed point of the averaging
// updates satisfies
//   T' = 4 pi rho r F (V + u) u          (axial momentum, a = T'/(4 pi rho r V^2 (1 + a) F))
//   Q' = 4 pi rho r^3 omega F (V + u) b  (angular momentum)
// with T' = B q c cn, Q' = r B q c ct, q = rho W^2 / 2 and the velocity
// triangle V + u = W sin phi, omega r (1 - b) = W cos phi. Eliminating u, b
// and W leaves one equation in phi,
//   G(phi) = F omega r sin^2 phi - F V sin phi cos phi
//            - sigma/4 (omega r cn + V ct) = 0,
// and W = 4 F omega r sin phi / (4 F sin phi cos phi + sigma ct). Every fixed
// point of the iteration is a root of G with W > 0, and every such root is a
// fixed point (for V != 0; at V = 0 the iteration cannot run, while G still
// holds: T' = 4 pi rho r F u^2). G has no pole: it is finite at phi = 0 and
// at V = 0, so static thrust and windmilling need no special case. The
// Reynolds number depends on W and W on the coefficients: at each phi it is
// iterated until it settles (the coefficients change little with it).
//
// Which root: the inflow angle is scanned in steps of 2.5 degrees, first
// from 0 up to 90 degrees (the propeller and windmill states), then from 0
// down to -45 degrees (axial flow reversed), then from 90 up to 180 degrees
// (swirl faster than the blade), the order of Ning's method. The first sign
// change found is solved with a bracketing root finder (TOMS Algorithm 748,
// Alefeld, Potra and Shi, from Boost.Math), so the root taken is the
// smallest inflow angle in (0, 90] degrees: the least induced velocity, the
// state the iteration reaches from its start near zero induction. Where the
// polar has no coefficients the residual is unknown; the scan then looks up
// to the edges of such angles (by bisection) and fails with the polar's code
// only when the sign change lies beyond them. Roots where the velocity
// triangle does not close (W <= 0) are not states of the station and are
// passed over. The scan of the first range starts higher where the residual
// is proven not to change sign below (proven_start): same bracket, same root.

// The station error code of a station without a state (the iteration's
// "too many iterations"): no root, or none that the velocity triangle closes.
const int no_state = station_error::too_many_iterations;

const double phi_step = 2.5 * pi / 180;
const double phi_min = 1e-6;  // phi = 0 itself closes no velocity triangle
// The Reynolds number of a state is settled when a pass changes it by no
// more than this, relative.
const double settled_within = 1e-11;

// The station at one inflow angle (radians).
struct inflow_state {
    double phi = 0;
    int code = 0;         // 0, or the failed lookup's 1 or 2
    bool closed = false;  // W > 0 and finite: the state exists
    double residual = 0;  // G, m/s
    double w = 0, rnr = 0, aoa = 0, cl = 0, cd = 0;
    bool extended = false;
};

// A closed interval of numbers and the arithmetic that keeps every result
// of its members inside.
struct bounds {
    double lo, hi;
};
bounds operator+(const bounds& x, const bounds& y) { return {x.lo + y.lo, x.hi + y.hi}; }
bounds operator-(const bounds& x, const bounds& y) { return {x.lo - y.hi, x.hi - y.lo}; }
// (Of numbers, not NaN: the callers see to that.)
bounds operator*(const bounds& x, const bounds& y) {
    const double p = x.lo * y.lo, q = x.lo * y.hi, r = x.hi * y.lo, s = x.hi * y.hi;
    const double lo1 = p < q ? p : q, lo2 = r < s ? r : s, hi1 = p < q ? q : p, hi2 = r < s ? s : r;
    return {lo1 < lo2 ? lo1 : lo2, hi1 < hi2 ? hi2 : hi1};
}

// (NaN in, NaN out: what it bounds then proves nothing.)
double magnitude(const bounds& x) {
    const double lo = std::fabs(x.lo), hi = std::fabs(x.hi);
    return lo < hi ? hi : lo;
}

class inflow_residual {
public:
    inflow_residual(const section_lookup& section, const station_input& station,
                    const environment& env, bool tip_loss)
        : section_(section), station_(station), tip_loss_(tip_loss), rho_(env.density()),
          mu_(env.viscosity()), v_(env.velocity()), vt_((env.rpm() / 60) * 2 * pi * station.radius),
          sigma_(station.blades * station.chord / (2 * pi * station.radius)),
          re_(rho_ * std::sqrt(v_ * v_ + vt_ * vt_) * station.chord / mu_) {}

    inflow_state at(double phi) { return at(phi, std::sin(phi), std::cos(phi)); }
    // The same, phi's sine and cosine given.
    inflow_state at(double phi, double s, double c) {
        inflow_state st;
        st.phi = phi;
        const double f = tip_loss_ ? analysis::loss_factor(station_, phi) : 1;
        st.aoa = station_.angle - phi * 360 / (2 * pi);
        if (!settle_reynolds(st, s, c, f, phi)) return st;
        st.closed = true;
        const double cn = st.cl * c - st.cd * s, ct = st.cl * s + st.cd * c;
        st.residual = f * vt_ * s * s - f * v_ * s * c - 0.25 * sigma_ * (vt_ * cn + v_ * ct);
        return st;
    }

    // The inflow angle's sine, cosine and loss factor (1 without tip loss).
    struct angle_terms {
        double s, c, f;
    };
    angle_terms terms(double phi, double s, double c) const {
        return {s, c, tip_loss_ ? analysis::loss_factor(station_, phi) : 1};
    }

    // Whether the station's numbers are small enough for sign_over: every
    // product it makes of them and of coefficients within `sane` stays
    // below overflow (and NaN out).
    static constexpr double sane = 1e80;
    bool bounded() const {
        for (double x : {vt_, v_, sigma_})
            if (!(std::fabs(x) < sane)) return false;
        return true;
    }

    // The sign that G keeps at every inflow angle from a to b (0 < a < b <=
    // pi/2, their terms given) whose coefficients lie within cl and cd, at
    // any Reynolds number: -1 or 1; 0 where the bounds do not tell. Only
    // where bounded().
    int sign_over(const angle_terms& a, const angle_terms& b, const bounds& cl,
                  const bounds& cd) const {
        for (double x : {cl.lo, cl.hi, cd.lo, cd.hi})
            if (!(std::fabs(x) < sane)) return 0;
        // sin grows and cos falls; so does the loss factor fall (its exponent
        // goes with 1/sin phi).
        const bounds s{a.s, b.s}, c{b.c, a.c}, f{b.f, a.f};
        const bounds vt{vt_, vt_}, v{v_, v_}, quarter_sigma{0.25 * sigma_, 0.25 * sigma_};
        // G = F s (vt s - v c) - sigma/4 (cl (vt c + v s) - cd (vt s - v c))
        const bounds d = vt * s - v * c;
        const bounds momentum = f * s * d;
        const bounds load = quarter_sigma * (cl * (vt * c + v * s) - cd * d);
        const bounds g = momentum - load;
        // Far beyond what rounding can make of G's terms in at() or here.
        const double margin = 1e-9 * (magnitude(momentum) + magnitude(load));
        if (g.hi < -margin) return -1;
        if (g.lo > margin) return 1;
        return 0;
    }

    // The station result of a root.
    sta_res result(const inflow_state& st) const {
        const double q = 0.5 * rho_ * st.w * st.w * station_.chord;
        const double s = std::sin(st.phi), c = std::cos(st.phi);
        const double bq = station_.blades * q;
        sta_res r(bq * (st.cl * c - st.cd * s), station_.radius * bq * (st.cl * s + st.cd * c),
                  st.rnr, st.aoa, st.cl, station_error::none);
        r.extended(st.extended);
        return r;
    }

private:
    // The Reynolds number that W gives back at this phi, with cl, cd and W
    // there, to settled_within. First by iteration (it contracts strongly
    // where the loss factor is not tiny), started on the line through the
    // last two settled values and sped up by the secant through the last two
    // passes where that moves less than the pass did; if it does not settle, by
    // the root finder between two of its passes that overshot in opposite
    // directions. False on a failed lookup (code set) or where W <= 0.
    bool settle_reynolds(inflow_state& st, double s, double c, double f, double phi) {
        double re = re_;
        if (settled_ > 1 && phi_ != phi_before_) {  // along the line through the last two
            const double line = re_ + (re_ - re_before_) * (phi - phi_) / (phi_ - phi_before_);
            if (line > 0.5 * re_ && line < 2 * re_) re = line;
        }
        const auto& tables = section_.pol.tables();
        if (!section_.extend && !tables.empty()) {  // a start inside the tables
            if (!(re >= tables.begin()->first)) re = tables.begin()->first;
            if (re > std::prev(tables.end())->first) re = std::prev(tables.end())->first;
        }
        double up = -1, down = -1;  // Reynolds numbers whose W gives more, less
        double last = 0, last_excess = 0;
        for (int pass = 0; pass < 30; ++pass) {
            const double next = reynolds_from(st, re, s, c, f);
            if (!(next > 0)) return false;
            const double excess = next - re;
            if (std::fabs(excess) <= settled_within * next) {
                remember(phi, re);
                return true;
            }
            (next > re ? up : down) = re;
            double guess = next;
            if (pass > 0 && excess != last_excess) {
                const double secant = re - excess * (re - last) / (excess - last_excess);
                if (secant > 0 && std::fabs(secant - next) < std::fabs(excess)) guess = secant;
            }
            last = re, last_excess = excess;
            re = guess;
        }
        if (up < 0 || down < 0) return false;
        auto excess = [&](double x) {
            const double next = reynolds_from(st, x, s, c, f);
            if (!(next > 0)) throw st;
            return next - x;
        };
        try {
            std::uintmax_t passes = 200;
            const double lo = std::fmin(up, down), hi = std::fmax(up, down);
            const std::pair<double, double> r = boost::math::tools::toms748_solve(
                excess, lo, hi, excess(lo), excess(hi), boost::math::tools::eps_tolerance<double>(),
                passes);
            re = 0.5 * (r.first + r.second);
        } catch (const inflow_state&) {
            return false;
        } catch (const std::exception&) {  // Boost finds no bracket on extreme input
            return false;
        }
        if (!(reynolds_from(st, re, s, c, f) > 0)) return false;
        remember(phi, re);
        return true;
    }

    void remember(double phi, double re) {
        phi_before_ = phi_, re_before_ = re_;
        phi_ = phi, re_ = re;
        ++settled_;
    }

    // The Reynolds number of W from the coefficients at re (which st then
    // holds); 0 where the lookup fails or W <= 0.
    double reynolds_from(inflow_state& st, double re, double s, double c, double f) const {
        st.rnr = re;
        st.code = section_.cl_cd(re, st.aoa, st.cl, st.cd, st.extended);
        if (st.code != 0) return 0;
        st.w = 4 * f * vt_ * s / (4 * f * s * c + sigma_ * (st.cl * s + st.cd * c));
        if (!(st.w > 0) || !std::isfinite(st.w)) return 0;
        return rho_ * st.w * station_.chord / mu_;
    }

    const section_lookup& section_;
    const station_input& station_;
    bool tip_loss_;
    double rho_, mu_, v_, vt_, sigma_;
    double re_;
    // The last two settled Reynolds numbers and their inflow angles.
    double phi_ = 0, phi_before_ = 0, re_before_ = 0;
    int settled_ = 0;
};

// A station that has no state: thrust and torque 0, the Reynolds number and
// angle of attack of the state that tells why.
sta_res unsolved(const inflow_state& st, int code) {
    return sta_res(0, 0, st.rnr, st.aoa, 0, code);
}

bool negative(const inflow_state& st) { return st.residual < 0; }

// The bracket is solved until its ends lie within 2^-35 (3e-11) of the
// inflow angle of each other: the root is the one whose residual is nearer
// 0. Thrust and torque then agree with the root's to about 1e-10, far within
// what a results file shows (six digits).
const unsigned root_bits = 36;

// Solves G between two closed states of opposite sign. A state inside that
// cannot be had (the polar fails, or W <= 0) ends the station with it.
sta_res solve_bracket(inflow_residual& g, const inflow_state& x, const inflow_state& y) {
    const inflow_state& lo = x.phi < y.phi ? x : y;
    const inflow_state& hi = x.phi < y.phi ? y : x;
    // The states at the ends of the bracket as it shrinks: the root is the
    // one of its two ends whose residual is nearer 0.
    inflow_state below = lo, above = hi;
    auto residual = [&](double phi) {
        const inflow_state st = g.at(phi);
        if (st.code != 0 || !st.closed) throw st;
        (st.residual == 0 || negative(st) != negative(lo) ? above : below) = st;
        return st.residual;
    };
    try {
        std::uintmax_t passes = 200;
        boost::math::tools::toms748_solve(residual, lo.phi, hi.phi, lo.residual, hi.residual,
                                          boost::math::tools::eps_tolerance<double>(root_bits),
                                          passes);
        return g.result(std::fabs(below.residual) < std::fabs(above.residual) ? below : above);
    } catch (const inflow_state& st) {
        return unsolved(st, st.code != 0 ? st.code : no_state);
    } catch (const std::exception&) {
        // Boost's root finder refuses ends that do not bracket a root (on
        // residuals that overflow): the station has no state found.
        return unsolved(lo, no_state);
    }
}

bool usable(const inflow_state& st) { return st.code == 0 && st.closed; }

// The usable state next to the edge of the usable inflow angles between a
// usable state and an unusable one (bisection to about 1e-10 rad).
inflow_state edge_state(inflow_residual& g, const inflow_state& good, const inflow_state& bad) {
    inflow_state in = good;
    double out = bad.phi;
    for (int i = 0; i < 30; ++i) {
        const inflow_state mid = g.at(0.5 * (in.phi + out));
        if (usable(mid))
            in = mid;
        else
            out = mid.phi;
    }
    return in;
}

struct scan_range {
    double from, to;
};
const scan_range scan_ranges[] = {{phi_min, pi / 2}, {-phi_min, -pi / 4}, {pi / 2, pi - phi_min}};

int scan_steps(const scan_range& rg) {
    return static_cast<int>(std::ceil(std::fabs(rg.to - rg.from) / phi_step));
}

double scan_angle(const scan_range& rg, int steps, int i) {
    return rg.from + (rg.to - rg.from) * i / steps;
}

// An inflow angle of the scan, with its sine and cosine.
struct grid_angle {
    double phi, s, c;
};

// The angles of scan range k, worked out once.
const std::vector<grid_angle>& scan_grid(int k) {
    static const std::array<std::vector<grid_angle>, 3> grids = [] {
        std::array<std::vector<grid_angle>, 3> g;
        for (int r = 0; r < 3; ++r) {
            const int steps = scan_steps(scan_ranges[r]);
            for (int i = 0; i <= steps; ++i) {
                const double phi = scan_angle(scan_ranges[r], steps, i);
                g[static_cast<std::size_t>(r)].push_back({phi, std::sin(phi), std::cos(phi)});
            }
        }
        return g;
    }();
    return grids[static_cast<std::size_t>(k)];
}

// Where the scan of the first range may start (see proven_start): the index
// of its first inflow angle to look at, and whether no state at the angles
// before it can be had at all.
struct scan_start {
    int index = 0;
    bool nothing_before = true;
};

// The smallest and largest cl and cd that the polar's lookups can give at
// angles of attack in [low, high], at any Reynolds number. The lookup
// interpolates linearly between the two entries of a table next to the
// angle and between two tables, so its answers lie between the entries in
// that range and the next one on either side, of every table whose angles
// reach into it. The ranges are asked for from the largest angles down,
// each one's top where the one before ended.
class coefficient_bounds {
public:
    // With `extend`, also the extended polar's coefficients of broadside drag
    // cd_max.
    coefficient_bounds(const polar& pol, double top, bool extend, double cd_max)
        : tables_(pol.tables()), extend_(extend), cd_max_(cd_max) {
        if (tables_.size() > most_tables) return;
        std::size_t t = 0;
        for (const auto& table : tables_) {
            const auto& entries = table.second.entries();
            top_[t++] = static_cast<std::size_t>(entries.lower_bound(top) - entries.begin());
        }
        usable_ = true;
    }

    // The step of the scan whose angles of attack run from high down to low.
    scan_step_bounds step(double low, double high) {
        scan_step_bounds b;
        b.extension_bounded = !tables_.empty();
        std::size_t t = 0;
        for (const auto& table : tables_) {
            const auto& entries = table.second.entries();
            const auto at = entries.begin();
            const std::size_t n = entries.size();
            const std::size_t hi = top_[t];  // the first entry at or above high
            std::size_t lo = hi;             // the first at or above low
            while (lo > 0 && at[static_cast<std::ptrdiff_t>(lo - 1)].first >= low) --lo;
            top_[t++] = lo;
            if (extend_) beyond_table(entries, low, high, b);
            if (n == 0 || at[static_cast<std::ptrdiff_t>(n - 1)].first < low || at->first > high)
                continue;
            b.top_reached = b.top_reached || at[static_cast<std::ptrdiff_t>(n - 1)].first >= high;
            for (std::size_t i = lo > 0 ? lo - 1 : 0; i <= std::min(hi, n - 1); ++i) {
                const data_aoa& v = at[static_cast<std::ptrdiff_t>(i)].second;
                const double cl = v.cl(), cd = v.cd();
                if (!b.covered) b.cl_lo = b.cl_hi = cl, b.cd_lo = b.cd_hi = cd;
                b.covered = true;
                // NaN would slip past the comparisons: such a step proves nothing.
                b.finite = b.finite && std::isfinite(cl) && std::isfinite(cd);
                if (cl < b.cl_lo) b.cl_lo = cl;
                if (cl > b.cl_hi) b.cl_hi = cl;
                if (cd < b.cd_lo) b.cd_lo = cd;
                if (cd > b.cd_hi) b.cd_hi = cd;
            }
        }
        return b;
    }

    bool usable() const { return usable_; }

private:
    // b widened to hold the interval x.
    static void widen(scan_step_bounds& b, const bounds& cl, const bounds& cd) {
        if (!b.covered) b.cl_lo = cl.lo, b.cl_hi = cl.hi, b.cd_lo = cd.lo, b.cd_hi = cd.hi;
        b.covered = true;
        b.finite = b.finite && std::isfinite(cl.lo) && std::isfinite(cl.hi) &&
                   std::isfinite(cd.lo) && std::isfinite(cd.hi);
        if (cl.lo < b.cl_lo) b.cl_lo = cl.lo;
        if (cl.hi > b.cl_hi) b.cl_hi = cl.hi;
        if (cd.lo < b.cd_lo) b.cd_lo = cd.lo;
        if (cd.hi > b.cd_hi) b.cd_hi = cd.hi;
    }

    // The coefficients that core/polar_extension continues a table with past
    // its last angle a_s (0 < a_s < 90 degrees; cl_s, cd_s there), Viterna and
    // Corrigan's cl = cd_max s c + a2 c^2 / s, cd = cd_max s^2 + b2 c, at
    // angles from `from` to `to` (a_s <= from <= to <= 90 degrees).
    bounds viterna(double from, double to, double a_s, double cl_s, double cd_s, bounds& cd) const {
        const double deg = pi / 180;
        const double ss = std::sin(a_s * deg), cs = std::cos(a_s * deg);
        const double a2 = (cl_s - cd_max_ * ss * cs) * ss / (cs * cs);
        const double b2 = (cd_s - cd_max_ * ss * ss) / cs;
        const bounds s{std::sin(from * deg), std::sin(to * deg)};
        const bounds c{std::cos(to * deg), std::cos(from * deg)};
        const bounds k{cd_max_, cd_max_}, inverse_s{1 / s.hi, 1 / s.lo};
        const bounds lift = k * s * c, lift_far = bounds{a2, a2} * (c * c) * inverse_s;
        const bounds drag = k * s * s, drag_far = bounds{b2, b2} * c;
        // Room for what rounding makes of the terms, here and in the lookup.
        const double cl_room = 1e-12 * (magnitude(lift) + magnitude(lift_far)) + 1e-300;
        const double cd_room = 1e-12 * (magnitude(drag) + magnitude(drag_far)) + 1e-300;
        const bounds cl = lift + lift_far;
        cd = drag + drag_far;
        cd = {cd.lo - cd_room, cd.hi + cd_room};
        return {cl.lo - cl_room, cl.hi + cl_room};
    }

    // The extended polar's coefficients of one table at the angles of [low,
    // high] beyond it, into b; where they are not bounded here, b says so.
    void beyond_table(const sorted_table<data_aoa>& entries, double low, double high,
                      scan_step_bounds& b) const {
        const std::size_t n = entries.size();
        if (n == 0 || !(cd_max_ >= 0 && cd_max_ < 1e80)) {
            b.extension_bounded = false;
            return;
        }
        const auto& first = *entries.begin();
        const auto& last = *std::prev(entries.end());
        bounds cl{0, 0}, cd{0, 0};
        if (high > last.first) {  // past the last angle, up to 90 degrees
            if (!(last.first > 0 && last.first < 90 && high <= 90)) {
                b.extension_bounded = false;
                return;
            }
            cl = viterna(std::fmax(low, last.first), high, last.first, last.second.cl(),
                         last.second.cd(), cd);
            widen(b, cl, cd);
        }
        if (low < first.first) {  // below the first angle: the same, mirrored
            if (!(first.first < 0 && first.first > -90 && low >= -90)) {
                b.extension_bounded = false;
                return;
            }
            cl = viterna(-std::fmin(high, first.first), -low, -first.first, -first.second.cl(),
                         first.second.cd(), cd);
            widen(b, {-cl.hi, -cl.lo}, cd);
        }
    }

    static constexpr std::size_t most_tables = 64;
    const polar::table_set& tables_;
    bool extend_;
    double cd_max_;
    std::size_t top_[most_tables] = {};
    bool usable_ = false;
};

// The bounds of every step of the first range, made anew in `memory` unless
// it holds those of these tables and this blade angle. False where there
// are none to be had.
bool known_steps(const section_lookup& section, double angle, int steps,
                 station_scan_bounds& memory) {
    std::shared_ptr<const polar::table_set> tables = section.pol.shared_tables();
    if (!tables) return false;
    if (memory.tables == tables && memory.angle == angle && memory.extend == section.extend &&
        (!section.extend || memory.cd_max == section.cd_max))
        return memory.steps.size() == static_cast<std::size_t>(steps);
    memory.tables = std::move(tables);
    memory.angle = angle;
    memory.extend = section.extend;
    memory.cd_max = section.cd_max;
    memory.steps.clear();
    const scan_range& rg = scan_ranges[0];
    auto aoa_at = [&](int i) { return angle - scan_angle(rg, steps, i) * 360 / (2 * pi); };
    coefficient_bounds coefficients(section.pol, aoa_at(0), section.extend, section.cd_max);
    if (!coefficients.usable()) return false;
    for (int k = 0; k < steps; ++k)
        memory.steps.push_back(coefficients.step(aoa_at(k + 1), aoa_at(k)));
    return true;
}

// Where the scan of the first range may start. Below the root the scan mostly
// finds the residual keeping its sign, and at the edge of the polar's angles
// it bisects for that edge: nearly all of its time. coefficient_bounds
// bounds the coefficients of the tables or of the extended polar over each
// step of the scan, stall_delay_bounds widens them to hold the stall
// delay's, and with them interval arithmetic bounds G over that step
// (sign_over). Where G is proven
// to keep one strict sign at every state that can be had over the steps from
// the first angle on, the scan would find nothing there: no sign change
// between two states, none between a state and a gap's edge (an edge state
// is such a state too), no failure between states of unlike sign. Started at
// the last of these angles, with no state before it, it then meets the same
// states and takes the same bracket, hence the same root, as the full scan
// (scan_for_root holds the cases where the states before would matter). The
// angles are those of the scan's own grid, so the bracket is the same
// interval; only the Reynolds number's iteration at its ends starts from
// another value (the results agree to its precision, settled_within).
scan_start proven_start(const inflow_residual& g, const section_lookup& section,
                        const station_input& station, station_scan_bounds* memory) {
    scan_start start;
    if (!std::isfinite(station.angle)) return start;
    const scan_range& rg = scan_ranges[0];
    const int steps = scan_steps(rg);
    if (memory && !known_steps(section, station.angle, steps, *memory)) return start;
    auto aoa_at = [&](double phi) { return station.angle - phi * 360 / (2 * pi); };
    if (!g.bounded()) return start;
    const std::vector<grid_angle>& grid = scan_grid(0);
    double a = grid[0].phi;
    std::optional<coefficient_bounds> coefficients;
    if (!memory) {
        coefficients.emplace(section.pol, aoa_at(a), section.extend, section.cd_max);
        if (!coefficients->usable()) return start;
    }
    inflow_residual::angle_terms at_a = g.terms(a, grid[0].s, grid[0].c);
    // With stall delay: the zero-lift angles and drags of every Reynolds
    // number, for the bounds of the corrected coefficients.
    double aoa0_lo = 0, aoa0_hi = 0, cd0_lo = 0, cd0_hi = 0;
    if (section.zero) section.zero->range(aoa0_lo, aoa0_hi, cd0_lo, cd0_hi);
    int sign = 0;
    for (int k = 0; k < steps; ++k) {
        const grid_angle& next = grid[static_cast<std::size_t>(k + 1)];
        const double b = next.phi;
        const scan_step_bounds known = memory ? memory->steps[static_cast<std::size_t>(k)]
                                              : coefficients->step(aoa_at(b), aoa_at(a));
        const inflow_residual::angle_terms at_b = g.terms(b, next.s, next.c);
        // The extended polar answers everywhere: within a table's angles as
        // the table does (beyond the Reynolds numbers with the nearest
        // table), beyond them as coefficient_bounds::beyond_table bounds it.
        if (section.extend && !known.extension_bounded) break;
        if (known.covered) {
            if (!known.finite) break;
            coefficient_range c{known.cl_lo, known.cl_hi, known.cd_lo, known.cd_hi};
            stall_delay_bounds(section.stall_delay, section.rotation, aoa_at(b), aoa_at(a), aoa0_lo,
                               cd0_lo, c);
            const int s = g.sign_over(at_a, at_b, {c.cl_lo, c.cl_hi}, {c.cd_lo, c.cd_hi});
            if (s == 0 || (sign != 0 && s != sign)) break;
            sign = s;
        }
        start.nothing_before = start.nothing_before && !known.top_reached;
        start.index = k + 1;
        a = b;
        at_a = at_b;
    }
    // The whole range of one sign: no root there; the full scan goes on.
    if (start.index == steps) return scan_start();
    return start;
}

sta_res scan_for_root(inflow_residual& g, const scan_start& start);

// `memory` (or null) keeps what the scan learns of the station's polar.
sta_res solve_for_inflow_angle(const polar& pol, const station_input& station,
                               const environment& env, const analysis_options& options,
                               station_scan_bounds* memory = nullptr) {
    const section_lookup section(pol, station, env, options, memory);
    inflow_residual g(section, station, env, options.tip_loss);
    return scan_for_root(g, proven_start(g, section, station, memory));
}

// The scan, from start on in the first range; the full scan from its first
// angle where that start could lead elsewhere: where its first state cannot
// be had while states before it may be, or where the first range holds no
// root (the failure reported then depends on the states before).
sta_res scan_for_root(inflow_residual& g, const scan_start& start) {
    const scan_range* ranges = scan_ranges;
    // Where the polar has no coefficients (or W <= 0) the residual is
    // unknown: a root is looked for up to the edges of such gaps. Without a
    // root the station fails with the polar's failure next to the usable
    // states of the first range, on the side the residual points to (G grows
    // with phi through a root); else with the first failure; else no_state.
    inflow_state below_first, above_last, first_failure, last_usable;
    bool have_below = false, have_above = false, failed = false, any_usable = false;
    double first_residual = 0;
    for (int k = 0; k < 3; ++k) {
        const int steps = scan_steps(ranges[k]);
        const std::vector<grid_angle>& grid = scan_grid(k);
        inflow_state prev, gap_end, gap_failure;
        bool have_prev = false, in_gap = false, gap_failed = false;
        const int first = k == 0 ? start.index : 0;
        for (int i = first; i <= steps; ++i) {
            const grid_angle& at = grid[static_cast<std::size_t>(i)];
            const inflow_state cur = g.at(at.phi, at.s, at.c);
            // The scan from here meets what the full scan meets only when no
            // earlier state can be had (have_prev stays as it would be) or
            // this one can: then its sign is the one of every usable state
            // before, and the full scan too has no event here.
            if (i == first && first > 0 && !usable(cur) && !(start.nothing_before && cur.code != 0))
                return scan_for_root(g, scan_start());
            if (!usable(cur)) {
                if (have_prev && !in_gap) {  // leaving the usable states
                    const inflow_state edge = edge_state(g, prev, cur);
                    if (negative(edge) != negative(prev)) return solve_bracket(g, prev, edge);
                }
                in_gap = true;
                gap_end = cur;
                if (cur.code != 0) {
                    if (!failed) first_failure = cur;
                    failed = gap_failed = true;
                    gap_failure = cur;
                    if (k == 0 && !any_usable) below_first = cur, have_below = true;
                    if (k == 0 && any_usable && !have_above) above_last = cur, have_above = true;
                }
                continue;
            }
            if (cur.residual == 0) return g.result(cur);
            if (in_gap) {  // entering the usable states again
                const inflow_state edge = edge_state(g, cur, gap_end);
                if (negative(edge) != negative(cur)) return solve_bracket(g, edge, cur);
                // A root inside the gap: beyond the polar, or no state at all.
                if (have_prev && gap_failed && negative(prev) != negative(cur))
                    return unsolved(gap_failure, gap_failure.code);
            } else if (have_prev && negative(prev) != negative(cur)) {
                return solve_bracket(g, prev, cur);
            }
            if (k == 0) {
                if (!any_usable) first_residual = cur.residual;
                any_usable = true;
                have_above = false;
                last_usable = cur;
            }
            prev = cur;
            have_prev = true;
            in_gap = gap_failed = false;
        }
        if (k == 0 && start.index > 0) return scan_for_root(g, scan_start());
    }
    if (any_usable) {
        const bool root_below = first_residual > 0;
        if (have_below && (root_below || !have_above))
            return unsolved(below_first, below_first.code);
        if (have_above) return unsolved(above_last, above_last.code);
    }
    if (failed) return unsolved(first_failure, first_failure.code);
    return unsolved(last_usable, no_state);
}

// What every station of the propeller shares: blades, tip radius, hub radius
// (the innermost station's) and the broadside drag of a blade of the
// propeller's aspect ratio (tip radius over mean chord). Leaves the
// propeller's cursor on its end.
station_input blade_input(propeller& prop) {
    station_input in;
    in.blades = prop.blades();
    in.tip_radius = prop.diameter() / 2;
    double chords = 0;
    int n = 0;
    for (prop.rewind(); !prop.at_end(); prop.next_station(), ++n) {
        if (n == 0) in.hub_radius = prop.station_radius();
        chords += prop.station().chord();
    }
    const double mean_chord = n > 0 ? chords / n : 0;
    in.cd_max = broadside_drag(mean_chord > 0 ? in.tip_radius / mean_chord
                                              : std::numeric_limits<double>::infinity());
    return in;
}

// At the tip radius, and at the hub radius, the loss factor is 0 at every
// inflow angle: the momentum balance leaves the blade no load there and, as
// the factor goes to 0, no relative flow (W -> 0). The floor keeps the factor
// finite for stations next to these radii.
bool without_load(const station_input& station, const analysis_options& options) {
    return options.tip_loss && analysis::at_blade_end(station);
}

// The fixed-point iteration of one station, a pass at a time: the axial and
// the swirl inflow factor start at 0.1 and 0.04, and each pass takes the mean
// of a factor and what the momentum balance makes of the pass's loads.
class fixed_point_station {
public:
    fixed_point_station(const polar& pol, const station_input& station, const environment& env,
                        const analysis_options& options, double tolerance,
                        station_scan_bounds* memory = nullptr)
        : section_(pol, station, env, options, memory), station_(station),
          tip_loss_(options.tip_loss), tolerance_(tolerance), rho_(env.density()),
          mu_(env.viscosity()), v_(env.velocity()), omega_((env.rpm() / 60) * 2 * pi),
          half_rho_(0.5 * rho_), omega_r_(omega_ * station.radius),
          radius_blades_(station.radius * station.blades),
          swirl_scale_(4 * pi * rho_ * station.radius * station.radius * station.radius * v_),
          axial_scale_(4 * pi * rho_ * station.radius * v_ * v_) {}

    // One pass; true once the station is done, with its result in result().
    bool step() {
        const double chord = station_.chord;
        const int blades = station_.blades;
        const double a = a_, b = b_;
        const double v0 = v_ * (1 + a);
        const double v2 = omega_r_ * (1 - b);
        const double phi_deg = std::atan2(v0, v2) * 360 / (2 * pi);
        const double aoa = station_.angle - phi_deg;
        const double w = std::sqrt(v0 * v0 + v2 * v2);
        const double rnr = rho_ * w * chord / mu_;
        // The lookup's codes 1 and 2 are the station's codes.
        double cl = cl_, cd = cd_;
        const int k = section_.cl_cd(rnr, aoa, cl, cd, extended_);
        cl_ = cl;
        cd_ = cd;
        if (k == station_error::reynolds_out_of_range || k == station_error::aoa_out_of_range)
            return done(sta_res(thrust_, torque_, rnr, aoa, cl, k));
        if (++pass_ > analysis::max_passes)
            return done(
                sta_res(thrust_, torque_, rnr, aoa, cl, station_error::too_many_iterations));

        const double q = half_rho_ * w * w * chord;
        // The inflow angle in radians, where it is needed (tip loss, or a
        // triangle that does not close).
        auto phi = [phi_deg] { return phi_deg * 2 * pi / 360; };
        // The velocity triangle gives the inflow angle's cosine and sine
        // (to the last bit or two of what cos and sin of phi give, which the
        // results' six digits do not show); where it does not close, they
        // come from phi.
        double cos_phi, sin_phi;
        if (w > 0 && w <= std::numeric_limits<double>::max()) {
            cos_phi = v2 / w;
            sin_phi = v0 / w;
        } else {
            cos_phi = std::cos(phi());
            sin_phi = std::sin(phi());
        }
        const double thrust = blades * q * (cl * cos_phi - cd * sin_phi);
        const double torque = radius_blades_ * q * (cl * sin_phi + cd * cos_phi);
        thrust_ = thrust;
        torque_ = torque;
        // Both updates use the axial factor of this pass; the loss factor
        // (1 without tip loss) divides both momentum terms.
        const double f = tip_loss_ ? analysis::loss_factor(station_, phi()) : 1;
        b_ = 0.5 * (b + torque / (swirl_scale_ * (1 + a) * omega_ * f));
        a_ = 0.5 * (a + thrust / (axial_scale_ * (1 + a) * f));
        if (std::fabs(a_ - a) < tolerance_ && std::fabs(b_ - b) < tolerance_)
            return done(
                solved(sta_res(thrust, torque, rnr, aoa, cl, station_error::none), extended_));
        return false;
    }

    const sta_res& result() const { return result_; }

private:
    bool done(const sta_res& r) {
        result_ = r;
        return true;
    }

    section_lookup section_;
    station_input station_;
    bool tip_loss_;
    double tolerance_, rho_, mu_, v_, omega_;
    // What the passes share, each product in the order a pass would take it:
    // 0.5 rho, omega r, r B, 4 pi rho r^3 V and 4 pi rho r V^2.
    double half_rho_, omega_r_, radius_blades_, swirl_scale_, axial_scale_;
    double a_ = 0.1, b_ = 0.04;
    double thrust_ = 0, torque_ = 0, cl_ = 0, cd_ = 0;
    bool extended_ = false;
    int pass_ = 0;
    sta_res result_;
};

// How many stations the fixed-point iteration runs side by side.
constexpr int side_by_side = 2;

}  // namespace

sta_res analysis::solve_station(const polar& pol, double radius, double chord, double angle,
                                int blades, const environment& env) {
    station_input station;
    station.radius = radius;
    station.chord = chord;
    station.angle = angle;
    station.blades = blades;
    return solve_station(pol, station, env, analysis_options());
}

sta_res analysis::solve_station(const polar& pol, const station_input& station,
                                const environment& env, const analysis_options& options,
                                double tolerance) {
    if (options.pitch_offset != 0) {
        station_input turned = station;
        turned.angle += options.pitch_offset;
        analysis_options rest = options;
        rest.pitch_offset = 0;
        return solve_station(pol, turned, env, rest, tolerance);
    }
    if (without_load(station, options)) return sta_res(0, 0, 0, 0, 0, station_error::none);
    if (options.solver == solver_kind::robust)
        return solve_for_inflow_angle(pol, station, env, options);
    fixed_point_station s(pol, station, env, options, tolerance);
    while (!s.step()) {
    }
    return s.result();
}

std::vector<sta_res> analysis::solve_stations(const std::vector<station_task>& tasks,
                                              const environment& env,
                                              const analysis_options& options, double tolerance) {
    std::vector<sta_res> results;
    solve_stations(tasks, env, options, results, tolerance);
    return results;
}

void analysis::solve_stations(const std::vector<station_task>& tasks, const environment& env,
                              const analysis_options& options, std::vector<sta_res>& results,
                              double tolerance) {
    solve_tasks(tasks, env, options, results, tolerance, nullptr);
}

void analysis::solve_tasks(const std::vector<station_task>& tasks, const environment& env,
                           const analysis_options& options, std::vector<sta_res>& results,
                           double tolerance, std::vector<station_scan_bounds>* memory) {
    if (options.pitch_offset != 0) {
        std::vector<station_task> turned(tasks);
        for (station_task& t : turned) t.station.angle += options.pitch_offset;
        analysis_options rest = options;
        rest.pitch_offset = 0;
        solve_tasks(turned, env, rest, results, tolerance, memory);
        return;
    }
    results.resize(tasks.size());
    if (memory) memory->resize(tasks.size());
    if (options.solver != solver_kind::fixed_point) {
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            const station_task& t = tasks[i];
            results[i] = without_load(t.station, options)
                             ? solve_station(*t.pol, t.station, env, options, tolerance)
                             : solve_for_inflow_angle(*t.pol, t.station, env, options,
                                                      memory ? &(*memory)[i] : nullptr);
        }
        return;
    }
    // Each lane iterates one station; a lane whose station is done takes the
    // next one that needs iterating.
    std::optional<fixed_point_station> lane[side_by_side];
    std::size_t of_lane[side_by_side] = {};
    std::size_t next = 0;
    auto fill = [&](int l) {
        for (; next < tasks.size(); ++next) {
            const station_task& t = tasks[next];
            if (without_load(t.station, options)) {  // done at once
                results[next] = solve_station(*t.pol, t.station, env, options, tolerance);
                continue;
            }
            lane[l].emplace(*t.pol, t.station, env, options, tolerance,
                            memory ? &(*memory)[next] : nullptr);
            of_lane[l] = next++;
            return;
        }
        lane[l].reset();
    };
    int busy = 0;
    for (int l = 0; l < side_by_side; ++l) {
        fill(l);
        busy += lane[l].has_value();
    }
    while (busy > 0) {
        for (int l = 0; l < side_by_side; ++l) {
            if (!lane[l] || !lane[l]->step()) continue;
            results[of_lane[l]] = lane[l]->result();
            fill(l);
            busy -= !lane[l].has_value();
        }
    }
}

namespace {

// Prandtl's factor for the exponent f: 2/pi acos(exp(-f)); 0 for f <= 0.
double prandtl(double f) { return f > 0 ? 2 / pi * std::acos(std::exp(-f)) : 0; }

}  // namespace

bool analysis::at_blade_end(const station_input& station) {
    return station.radius >= station.tip_radius ||
           (station.hub_radius > 0 && station.radius <= station.hub_radius);
}

double analysis::loss_factor(const station_input& station, double phi) {
    const double sin_phi = std::fabs(std::sin(phi));
    const double half_blades = 0.5 * station.blades;
    double f =
        prandtl(half_blades * (station.tip_radius - station.radius) / (station.radius * sin_phi));
    if (station.hub_radius > 0)
        f *= prandtl(half_blades * (station.radius - station.hub_radius) /
                     (station.hub_radius * sin_phi));
    return std::fmax(f, loss_floor);
}

// Stations that share a polar file look at it once. The polars are loaded
// first, station by station; then the stations are solved together.
int analysis::bet(propeller& prop, environment& env, station_results& sta) {
    file_store files;
    return bet(prop, env, sta, files);
}

int analysis::bet(propeller& prop, environment& env, station_results& sta, file_store& files) {
    load_polars(prop, loaded_, files);
    return bet(prop, env, sta, loaded_);
}

void analysis::load_polars(propeller& prop, std::vector<char>& loaded) {
    file_store files;
    load_polars(prop, loaded, files);
}

void analysis::load_polars(propeller& prop, std::vector<char>& loaded, file_store& files) {
    const file_snapshot snapshot(files);
    loaded.clear();
    for (prop.rewind(); !prop.at_end(); prop.next_station()) {
        sta_data& s = prop.station();
        loaded.push_back(s.foil.polar_data.load(s.foil.polar_filename(), files) == 0);
    }
}

int analysis::bet(propeller& prop, const environment& env, station_results& sta,
                  const std::vector<char>& loaded) {
    sta.clear();
    station_input station = blade_input(prop);
    tasks_.clear();
    std::size_t n = 0;
    for (prop.rewind(); !prop.at_end(); prop.next_station(), ++n) {
        if (n >= loaded.size() || !loaded[n]) continue;
        sta_data& s = prop.station();
        station.radius = prop.station_radius();
        station.chord = s.chord();
        station.angle = s.angle();
        tasks_.push_back({&s.foil.polar_data, station});
    }
    solve_tasks(tasks_, env, options_, solved_, converged_a, &scan_bounds_);
    std::size_t next = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i < loaded.size() && loaded[i])
            sta.add_sta_res(solved_[next++]);
        else
            sta.add_sta_res(0, 0, 0, 0, 0, station_error::polar_not_loaded);
    }
    return 0;
}

std::vector<station_row> station_rows(propeller& prop, station_results& sta) {
    std::vector<station_row> rows;
    sta.rewind();
    for (prop.rewind(); !prop.at_end() && !sta.at_end(); prop.next_station(), sta.next_station())
        rows.push_back(
            {prop.station_radius(), prop.station().chord(), prop.station().angle(), sta.station()});
    while (!prop.at_end()) prop.next_station();
    return rows;
}

std::vector<station_row> station_rows(propeller& prop, station_results& sta,
                                      const analysis_options& options) {
    const station_input blade = blade_input(prop);
    std::vector<station_row> rows = station_rows(prop, sta);
    for (station_row& r : rows) {
        station_input in = blade;
        in.radius = r.radius;
        r.no_load = without_load(in, options);
    }
    return rows;
}

int analysis::sum_up(propeller& prop, environment& env, station_results& sta, results& tot) {
    double thrust = 0, torque = 0;
    int errors = 0, extended = 0;
    sta.rewind();
    prop.rewind();
    if (!sta.at_end() && !prop.at_end()) {
        summed_station prev = current(prop, sta);
        if (prev.error != station_error::none) ++errors;
        if (prev.extended) ++extended;
        for (;;) {
            sta.next_station();
            prop.next_station();
            if (sta.at_end() || prop.at_end()) break;
            const summed_station cur = current(prop, sta);
            if (cur.error != station_error::none) ++errors;
            if (cur.extended) ++extended;
            add_interval(prev, cur, thrust, torque);
            prev = cur;
        }
    }

    const double rho = env.density();
    const double v = env.velocity();
    const double d = prop.diameter();
    const double n = env.rpm() / 60;
    const double omega = 2 * pi * env.rpm() / 60;
    const double power = omega * torque;
    const double adv_ratio = v / (n * d);
    const double eff = thrust * v / power;
    const double ct = thrust / (rho * n * n * d * d * d * d);
    const double cp = power / (rho * n * n * n * d * d * d * d * d);
    tot_res record(env.rpm(), v, thrust, torque, power, adv_ratio, eff, ct, cp, errors);
    record.extended(extended);
    tot.add_data(record);
    return 0;
}

tot_res analysis::totals(propeller& prop, environment& env) {
    station_results sta;
    results tot;
    tot.clear();
    bet(prop, env, sta);
    sum_up(prop, env, sta, tot);
    tot.rewind();
    return tot.data();
}
