// The propeller of minimum induced loss by the method of C. N. Adkins and
// R. H. Liebeck, "Design of optimum propellers", Journal of Propulsion and
// Power 10(5), 1994, and the reshaping of an existing blade.
//
// The design follows the paper's procedure. With V the flight speed, Omega
// the angular speed, R the tip radius, xi = r/R, lambda = V/(Omega R),
// x = Omega r/V and zeta = v'/V the displacement velocity ratio of the
// helical vortex sheets (constant over the radius: the Betz condition):
//   1. tan phi = (1 + zeta/2) lambda / xi, the exact flow angle;
//   2. F, Prandtl's loss factor, at that flow angle: the analysis' own
//      (analysis::loss_factor, tip and hub), so that design and analysis
//      agree; G = F x cos phi sin phi;
//   3. W c = 4 pi lambda G V R zeta / (cl B), the Reynolds number
//      rho W c / mu, and from the polar at that Reynolds number the angle of
//      attack that gives the design cl, and eps = cd / cl;
//   4. a = zeta/2 cos^2 phi (1 - eps tan phi), W = V (1 + a) / sin phi,
//      c = W c / W, blade angle = angle of attack + phi;
//   5. I1' = 4 xi G (1 - eps tan phi), I2' = lambda I1'/(2 xi) (1 + eps/tan phi)
//      sin phi cos phi, J1' = 4 xi G (1 + eps/tan phi),
//      J2' = J1'/2 (1 - eps tan phi) cos^2 phi, integrated over xi;
//   6. with Tc = 2T/(rho V^2 pi R^2) given, zeta = I1/(2 I2) -
//      sqrt((I1/(2 I2))^2 - Tc/I2); with Pc = 2P/(rho V^3 pi R^2) given,
//      zeta = -J1/(2 J2) + sqrt((J1/(2 J2))^2 + Pc/J2);
//   7. again from 1 until zeta settles.
// These are the analysis' momentum equations (T' = 4 pi rho r F V^2 (1+a) a,
// Q' = 4 pi rho r^3 Omega F V (1+a) a') with its velocity triangle
// (W sin phi = V (1+a), W cos phi = Omega r (1-a')), solved backwards: the
// analysis of the designed blade finds the design's flow angle at every
// station. The integrals are taken by the trapezoid rule over the stations,
// as the analysis sums the station loads, so that Tc = I1 zeta - I2 zeta^2
// is exactly the thrust that the analysis adds up.
#include "core/design.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iterator>
#include <sstream>

#include "core/analysis.h"
#include "core/constants.h"
#include "core/textio.h"

namespace {

// A value as the propeller file keeps it (six significant digits).
double as_written(double v) { return to_double(fmt_g(v)); }

// One point of the polar's curve at a Reynolds number.
struct section_point {
    double aoa, cl, cd;
};

// The polar at Reynolds number re as the analysis' lookup gives it: the
// angles where its cl and cd change slope (the tabulated angles of the
// neighbouring tables within the range they share), with the coefficients
// there. Between two of them cl and cd are linear in the angle of attack.
std::vector<section_point> section_curve(const polar& pol, double re) {
    std::vector<section_point> curve;
    const polar::table_set& tables = pol.tables();
    auto hi = tables.lower_bound(re);
    if (hi == tables.end()) return curve;
    std::vector<double> angles;
    double from = -HUGE_VAL, to = HUGE_VAL;
    auto take = [&](const data_rnr& table) {
        const auto& e = table.entries();
        from = std::fmax(from, e.begin()->first);
        to = std::fmin(to, std::prev(e.end())->first);
        for (const auto& entry : e) angles.push_back(entry.first);
    };
    if (hi->first == re) {
        take(hi->second);
    } else {
        if (hi == tables.begin()) return curve;
        take(std::prev(hi)->second);
        take(hi->second);
    }
    std::sort(angles.begin(), angles.end());
    angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
    for (const double a : angles) {
        if (a < from || a > to) continue;
        double cl = 0, cd = 0;
        if (pol.get_cl_cd(re, a, cl, cd) == 0) curve.push_back({a, cl, cd});
    }
    return curve;
}

std::size_t max_cl_index(const std::vector<section_point>& curve) {
    std::size_t m = 0;
    for (std::size_t k = 1; k < curve.size(); ++k)
        if (curve[k].cl > curve[m].cl) m = k;
    return m;
}

// The angle of attack below stall where the curve gives cl: walking down
// from its largest cl, the first angle that reaches cl. False when the curve
// does not reach it there.
bool aoa_for_cl(const std::vector<section_point>& curve, double cl, double& aoa) {
    if (curve.empty()) return false;
    const std::size_t m = max_cl_index(curve);
    if (curve[m].cl < cl) return false;
    if (curve[m].cl == cl) {
        aoa = curve[m].aoa;
        return true;
    }
    for (std::size_t k = m; k > 0; --k) {
        const section_point& lo = curve[k - 1];
        const section_point& up = curve[k];
        if (lo.cl <= cl) {
            const double f = (cl - lo.cl) / (up.cl - lo.cl);
            aoa = lo.aoa + f * (up.aoa - lo.aoa);
            return true;
        }
    }
    return false;
}

// The cl below stall where cl/cd is largest (at a tabulated angle: between
// two of them cl/cd is monotonic). False when no angle has cl, cd > 0.
bool best_cl(const std::vector<section_point>& curve, double& cl) {
    if (curve.empty()) return false;
    const std::size_t m = max_cl_index(curve);
    bool found = false;
    double best = 0;
    for (std::size_t k = 0; k <= m; ++k) {
        const section_point& p = curve[k];
        if (!(p.cl > 0 && p.cd > 0)) continue;
        if (!found || p.cl / p.cd > best) {
            best = p.cl / p.cd;
            cl = p.cl;
            found = true;
        }
    }
    return found;
}

double interpolated_cl(const std::vector<std::pair<double, double>>& list, double xi) {
    if (xi <= list.front().first) return list.front().second;
    if (xi >= list.back().first) return list.back().second;
    for (std::size_t k = 1; k < list.size(); ++k) {
        if (xi <= list[k].first) {
            const auto& lo = list[k - 1];
            const auto& up = list[k];
            if (up.first == lo.first) return up.second;
            return lo.second + (xi - lo.first) / (up.first - lo.first) * (up.second - lo.second);
        }
    }
    return list.back().second;
}

bool positive(double v) { return std::isfinite(v) && v > 0; }

struct failure {
    design_status status;
    int station;
    std::string detail;
};

class mil_design {
public:
    explicit mil_design(const design_input& in) : in_(in) {}

    design_report run() {
        design_report rep;
        try {
            check_input();
            place_stations();
            // Next to a blade end that the loss factor unloads the chord goes
            // to zero, and with it the Reynolds number, below what the polar
            // holds. The loaded stations are then drawn in to where the
            // Reynolds number is inside the polar (with a margin that grows
            // if the settled design moves it out again); the end stations
            // stay at the hub and the tip.
            for (int round = 0;; ++round) {
                iterate(rep);
                for (station_state& s : st_) evaluate(s, zeta_);
                const int low = below_polar();
                if (low == 0) break;
                if (!in_.loss || round == 8) fail_below(low);
                draw_in(std::pow(2.0, round) * 0.01);
            }
            finish(rep);
            rep.status = design_status::designed;
        } catch (const failure& f) {
            rep.status = f.status;
            rep.station = f.station;
            rep.detail = f.detail;
            rep.stations.clear();
        }
        return rep;
    }

private:
    // What a pass keeps of a station.
    struct station_state {
        double radius = 0;
        bool at_end = false;   // F = 0: no load
        double chosen_cl = 0;  // "best": the cl picked
        double re = 0;         // the last Reynolds number
        design_station out;
        double i1 = 0, i2 = 0, j1 = 0, j2 = 0;
    };

    [[noreturn]] static void fail(design_status s, const std::string& detail, int station = 0) {
        throw failure{s, station, detail};
    }

    void check_input() {
        if (!(in_.velocity == in_.velocity)) fail(design_status::bad_input, "flight speed");
        if (in_.velocity == 0) fail(design_status::static_design, "");
        auto need = [](double v, const char* what) {
            if (!positive(v)) fail(design_status::bad_input, what);
        };
        need(in_.velocity, "flight speed");
        if (in_.blades < 1) fail(design_status::bad_input, "blades");
        need(in_.diameter, "diameter");
        need(in_.hub_diameter, "hub diameter");
        if (!(in_.hub_diameter < in_.diameter)) fail(design_status::bad_input, "hub diameter");
        need(in_.rpm, "rpm");
        need(in_.density, "density");
        need(in_.viscosity, "viscosity");
        if (in_.target == design_target::thrust)
            need(in_.thrust, "thrust");
        else
            need(in_.power, "power");
        if (in_.stations < 5 || in_.stations > 500) fail(design_status::bad_input, "stations");
        if (in_.cl_kind == design_cl_kind::constant) need(in_.cl, "design cl");
        if (in_.cl_kind == design_cl_kind::per_radius) {
            if (in_.cl_at.empty()) fail(design_status::bad_input, "design cl list");
            for (std::size_t k = 0; k < in_.cl_at.size(); ++k) {
                need(in_.cl_at[k].second, "design cl");
                if (!std::isfinite(in_.cl_at[k].first) ||
                    (k > 0 && in_.cl_at[k].first < in_.cl_at[k - 1].first))
                    fail(design_status::bad_input, "design cl list");
            }
        }
        const polar::table_set& tables = in_.pol.tables();
        if (tables.empty()) fail(design_status::no_polar, "");
        re_min_ = tables.begin()->first;
        re_max_ = std::prev(tables.end())->first;
        cl_top_ = 0;
        for (const auto& table : tables)
            for (const auto& entry : table.second.entries())
                cl_top_ = std::fmax(cl_top_, entry.second.cl());
        if (in_.cl_kind == design_cl_kind::best && !(cl_top_ > 0))
            fail(design_status::cl_unattainable, "the polar has no positive cl");
    }

    // Cosine spacing from the hub to the tip (close where the load changes
    // fast), as the file keeps the radii.
    void place_stations() {
        diameter_ = as_written(in_.diameter);
        tip_ = diameter_ / 2;
        hub_ = as_written(in_.hub_diameter / 2);
        omega_ = in_.rpm / 60 * 2 * pi;
        lambda_ = in_.velocity / (omega_ * tip_);
        // The tip station as written must not fall short of the tip.
        double tip_station = as_written(tip_);
        if (tip_station < tip_) tip_station = as_written(tip_ * (1 + 1e-6));
        set_radii(hub_, hub_, tip_station, tip_station);
    }

    // Stations at `hub` and `tip`, and between `from` and `to` (the same or
    // inside) the others by the cosine rule.
    void set_radii(double hub, double from, double to, double tip) {
        const int n = in_.stations;
        const int inner = n - (from > hub ? 1 : 0) - (to < tip ? 1 : 0);
        std::vector<double> radii;
        if (from > hub) radii.push_back(hub);
        for (int i = 0; i < inner; ++i) {
            const double s = 0.5 * (1 - std::cos(pi * i / (inner - 1)));
            radii.push_back(i == 0           ? from
                            : i == inner - 1 ? to
                                             : as_written(from + (to - from) * s));
        }
        if (to < tip) radii.push_back(tip);
        std::vector<station_state> st(radii.size());
        for (std::size_t i = 0; i < radii.size(); ++i) {
            st[i].radius = radii[i];
            if (i > 0 && !(radii[i] > radii[i - 1])) fail(design_status::bad_input, "stations");
            // What the last design gave next to it: the start of the next.
            for (const station_state& old : st_)
                if (old.radius <= radii[i]) st[i].chosen_cl = old.chosen_cl, st[i].re = old.re;
        }
        st_ = st;
    }

    // The first loaded station (1-based) whose Reynolds number lies below the
    // polar's; 0 when none. One above the polar ends the design.
    int below_polar() const {
        int low = 0;
        for (std::size_t k = 0; k < st_.size(); ++k) {
            const station_state& s = st_[k];
            if (s.at_end) continue;
            if (s.re > re_max_) {
                std::ostringstream d;
                d << fmt_g(s.re) << " (the polar holds " << fmt_g(re_min_) << " to "
                  << fmt_g(re_max_) << ")";
                fail(design_status::reynolds_out_of_range, d.str(), static_cast<int>(k) + 1);
            }
            if (s.re < re_min_ && low == 0) low = static_cast<int>(k) + 1;
        }
        return low;
    }

    [[noreturn]] void fail_below(int station) const {
        const station_state& s = st_[static_cast<std::size_t>(station) - 1];
        std::ostringstream d;
        d << fmt_g(s.re) << " (the polar holds " << fmt_g(re_min_) << " to " << fmt_g(re_max_)
          << ")";
        fail(design_status::reynolds_out_of_range, d.str(), station);
    }

    // The Reynolds number of a loaded station at radius r at the settled
    // displacement velocity; 0 at a blade end.
    double reynolds_at(double r) {
        station_state s;
        s.radius = r;
        for (const station_state& old : st_)
            if (old.radius <= r) s.chosen_cl = old.chosen_cl, s.re = old.re;
        // "best" chooses its cl there as the next design will.
        const bool frozen = frozen_;
        frozen_ = false;
        evaluate(s, zeta_);
        frozen_ = frozen;
        return s.at_end ? 0 : s.re;
    }

    // Moves the loaded stations in from the blade ends to where the Reynolds
    // number reaches the polar's smallest one times 1 + margin.
    void draw_in(double margin) {
        const double wanted = re_min_ * (1 + margin);
        const double hub = st_.front().radius, tip = st_.back().radius;
        const int samples = 400;
        std::vector<double> r(samples + 1), re(samples + 1);
        int first = -1, last = -1;
        for (int i = 0; i <= samples; ++i) {
            r[i] = hub + (tip - hub) * i / samples;
            re[i] = reynolds_at(r[i]);
            if (re[i] >= wanted) {
                if (first < 0) first = i;
                last = i;
            }
        }
        if (first < 0 || last - first < 2) fail_below(below_polar());
        // The crossings, by bisection between the samples.
        auto crossing = [&](double in, double out) {
            for (int k = 0; k < 50; ++k) {
                const double mid = 0.5 * (in + out);
                (reynolds_at(mid) >= wanted ? in : out) = mid;
            }
            return in;
        };
        double from = first > 0 ? crossing(r[first], r[first - 1]) : hub;
        double to = last < samples ? crossing(r[last], r[last + 1]) : tip;
        // Held to the file's digits, on the side of the larger Reynolds number.
        if (from > hub) {
            const double w = as_written(from);
            from = w >= from ? w : as_written(from * (1 + 1e-6));
        }
        if (to < tip) {
            const double w = as_written(to);
            to = w <= to ? w : as_written(to * (1 - 1e-6));
        }
        set_radii(hub, from, to, tip);
    }

    double design_cl_at(station_state& s, double wc_cl) {
        if (in_.cl_kind == design_cl_kind::constant) return in_.cl;
        if (in_.cl_kind == design_cl_kind::per_radius)
            return interpolated_cl(in_.cl_at, s.radius / tip_);
        if (frozen_) return s.chosen_cl;
        // "best": the cl whose cl/cd is largest at the Reynolds number that
        // the station then has (W c = wc_cl / cl: a smaller cl makes a wider
        // chord and a larger Reynolds number). At a given circulation the
        // profile drag goes with cd/cl, so this cl loses least to it.
        // Sampled over the polar's cl, then refined by golden section;
        // stations whose Reynolds number can lie inside the polar choose
        // among such cl only.
        const double c = in_.density * wc_cl / in_.viscosity;
        auto ratio = [&](double cl, bool& inside) {
            const double re = c / cl;
            // Kept off the polar's edges, where the six digits of the file
            // could move it out.
            inside = re >= re_min_ * (1 + 1e-3) && re <= re_max_ * (1 - 1e-3);
            const double at = std::fmin(std::fmax(re, re_min_), re_max_);
            double aoa = 0, cl_pol = 0, cd = 0;
            if (!aoa_for_cl(section_curve(in_.pol, at), cl, aoa)) return -HUGE_VAL;
            if (in_.pol.get_cl_cd(at, aoa, cl_pol, cd) != 0 || !(cd > 0)) return -HUGE_VAL;
            return cl_pol / cd;
        };
        const int samples = 60;
        double best = -HUGE_VAL, chosen = 0;
        bool best_inside = false;
        for (int k = 1; k <= samples; ++k) {
            const double cl = cl_top_ * k / samples;
            bool inside = false;
            const double q = ratio(cl, inside);
            if (q == -HUGE_VAL) continue;
            if ((inside && !best_inside) || (inside == best_inside && q > best)) {
                best = q;
                chosen = cl;
                best_inside = inside;
            }
        }
        if (best == -HUGE_VAL) fail(design_status::cl_unattainable, "best cl/cd", index(s));
        double lo = chosen - cl_top_ / samples, hi = chosen + cl_top_ / samples;
        const double golden = 0.5 * (std::sqrt(5.0) - 1);
        for (int k = 0; k < 40; ++k) {
            const double x1 = hi - golden * (hi - lo), x2 = lo + golden * (hi - lo);
            bool in1 = false, in2 = false;
            double q1 = x1 > 0 ? ratio(x1, in1) : -HUGE_VAL;
            double q2 = ratio(x2, in2);
            if (best_inside && !in1) q1 = -HUGE_VAL;
            if (best_inside && !in2) q2 = -HUGE_VAL;
            if (q1 > best) best = q1, chosen = x1;
            if (q2 > best) best = q2, chosen = x2;
            (q1 >= q2 ? hi : lo) = q1 >= q2 ? x2 : x1;
        }
        s.chosen_cl = chosen;
        return chosen;
    }

    // The station's number (1 = hub); 0 for one that is not (yet) placed.
    int index(const station_state& s) const {
        for (std::size_t k = 0; k < st_.size(); ++k)
            if (&st_[k] == &s) return static_cast<int>(k) + 1;
        return 0;
    }

    // One station at the displacement velocity ratio zeta. The polar is
    // read at the station's Reynolds number held inside its range (checked
    // once the design has settled).
    void evaluate(station_state& s, double zeta) {
        const double v = in_.velocity, r = s.radius;
        const double xi = r / tip_, x = omega_ * r / v;
        const double phi = std::atan(v * (1 + zeta / 2) / (omega_ * r));
        const double sp = std::sin(phi), cp = std::cos(phi), tp = sp / cp;
        station_input where;
        where.radius = r;
        where.blades = in_.blades;
        where.tip_radius = tip_;
        where.hub_radius = hub_;
        s.at_end = in_.loss && analysis::at_blade_end(where);
        const double f = s.at_end ? 0 : in_.loss ? analysis::loss_factor(where, phi) : 1;
        const double g = f * x * cp * sp;
        design_station& o = s.out;
        o = design_station();
        o.radius = r;
        o.phi = phi * 180 / pi;
        o.loss_factor = f;
        s.i1 = s.i2 = s.j1 = s.j2 = 0;
        // W c times cl: 4 pi lambda G V R zeta / B.
        const double wc_cl = 4 * pi * lambda_ * g * v * tip_ * zeta / in_.blades;
        if (s.at_end) {
            // No load: chord 0; the angle continues the blade with the design
            // cl at the polar's nearest Reynolds number.
            const std::vector<section_point> curve = section_curve(in_.pol, re_min_);
            double cl = in_.cl_kind == design_cl_kind::per_radius ? interpolated_cl(in_.cl_at, xi)
                        : in_.cl_kind == design_cl_kind::constant ? in_.cl
                                                                  : 0;
            if (in_.cl_kind == design_cl_kind::best && !best_cl(curve, cl)) cl = 0;
            double aoa = 0;
            if (!aoa_for_cl(curve, cl, aoa)) aoa = 0;
            o.angle = aoa + o.phi;
            return;
        }
        const double cl = design_cl_at(s, wc_cl);
        const double wc = wc_cl / cl;
        const double re = in_.density * wc / in_.viscosity;
        s.re = re;
        const double at = std::fmin(std::fmax(re, re_min_), re_max_);
        double aoa = 0;
        if (!aoa_for_cl(section_curve(in_.pol, at), cl, aoa))
            fail(design_status::cl_unattainable, "cl " + fmt_g(cl) + " at Re " + fmt_g(at),
                 index(s));
        double cl_pol = 0, cd = 0;
        if (in_.pol.get_cl_cd(at, aoa, cl_pol, cd) != 0)
            fail(design_status::cl_unattainable, "cl " + fmt_g(cl) + " at Re " + fmt_g(at),
                 index(s));
        const double eps = cd / cl_pol;
        const double a = zeta / 2 * cp * cp * (1 - eps * tp);
        const double w = v * (1 + a) / sp;
        const double chord = wc / w;
        o.chord = chord;
        o.aoa = aoa;
        o.angle = aoa + o.phi;
        o.cl = cl_pol;
        o.cd = cd;
        o.reynolds = re;
        const double q = 0.5 * in_.density * w * w * chord;
        o.thrust = in_.blades * q * (cl_pol * cp - cd * sp);
        o.torque = r * in_.blades * q * (cl_pol * sp + cd * cp);
        s.i1 = 4 * xi * g * (1 - eps * tp);
        s.i2 = lambda_ * s.i1 / (2 * xi) * (1 + eps / tp) * sp * cp;
        s.j1 = 4 * xi * g * (1 + eps / tp);
        s.j2 = s.j1 / 2 * (1 - eps * tp) * cp * cp;
    }

    // The four integrals over xi by the trapezoid rule over the stations.
    void integrals(double& i1, double& i2, double& j1, double& j2) const {
        i1 = i2 = j1 = j2 = 0;
        for (std::size_t k = 1; k < st_.size(); ++k) {
            const station_state& p = st_[k - 1];
            const station_state& c = st_[k];
            const double h = 0.5 * (c.radius - p.radius) / tip_;
            i1 += h * (p.i1 + c.i1);
            i2 += h * (p.i2 + c.i2);
            j1 += h * (p.j1 + c.j1);
            j2 += h * (p.j2 + c.j2);
        }
    }

    double start_zeta() const {
        const double v = in_.velocity;
        const double area = pi * tip_ * tip_;
        double tc = 0;
        if (in_.target == design_target::thrust)
            tc = 2 * in_.thrust / (in_.density * v * v * area);
        else  // an actuator disk of 80 % efficiency
            tc = 0.8 * 2 * in_.power / (in_.density * v * v * v * area);
        return std::sqrt(1 + tc) - 1;
    }

    void iterate(design_report& rep) {
        const double v = in_.velocity;
        const double area = pi * tip_ * tip_;
        double zeta = zeta_ > 0 ? zeta_ : start_zeta();
        double relax = 1, last_change = 0;
        int short_of_thrust = 0;
        const int max_passes = 1000, choose_passes = 40;
        for (int pass = 1;; ++pass) {
            frozen_ = pass > choose_passes;
            for (station_state& s : st_) evaluate(s, zeta);
            double i1, i2, j1, j2;
            integrals(i1, i2, j1, j2);
            double next = 0;
            if (in_.target == design_target::thrust) {
                const double tc = 2 * in_.thrust / (in_.density * v * v * area);
                const double h = i1 / (2 * i2);
                const double disc = h * h - tc / i2;
                if (!(i1 > 0) || !(i2 > 0) || !(disc >= 0)) {
                    // More thrust than any displacement velocity gives at
                    // these flow angles.
                    if (++short_of_thrust >= 5)
                        fail(design_status::thrust_unattainable,
                             "at most about " +
                                 fmt_g(i1 > 0 && i2 > 0
                                           ? i1 * i1 / (4 * i2) * in_.density * v * v * area / 2
                                           : 0) +
                                 " N");
                    next = i1 > 0 && i2 > 0 ? h : 2 * zeta;
                } else {
                    short_of_thrust = 0;
                    next = h - std::sqrt(disc);
                }
            } else {
                const double pc = 2 * in_.power / (in_.density * v * v * v * area);
                if (!(j2 > 0) || !(j1 > 0))
                    fail(design_status::no_convergence, "no load on the blade");
                const double h = j1 / (2 * j2);
                next = -h + std::sqrt(h * h + pc / j2);
            }
            if (!std::isfinite(next) || !(next > 0))
                fail(design_status::no_convergence, "displacement velocity ratio " + fmt_g(next));
            const double change = next - zeta;
            if (change * last_change < 0) relax = std::fmax(0.5 * relax, 0.05);
            last_change = change;
            const double settled = 1e-12 * (1 + zeta);
            zeta += relax * change;
            rep.passes = pass;
            if (std::fabs(change) <= settled && frozen_) break;
            if (std::fabs(change) <= settled && in_.cl_kind != design_cl_kind::best) break;
            if (pass >= max_passes)
                fail(design_status::no_convergence,
                     "after " + std::to_string(max_passes) + " passes");
        }
        zeta_ = zeta;
    }

    void finish(design_report& rep) {
        const double v = in_.velocity;
        double thrust = 0, torque = 0;
        for (std::size_t k = 1; k < st_.size(); ++k) {
            const design_station& p = st_[k - 1].out;
            const design_station& c = st_[k].out;
            thrust += 0.5 * (c.radius - p.radius) * (p.thrust + c.thrust);
            torque += 0.5 * (c.radius - p.radius) * (p.torque + c.torque);
        }
        for (const station_state& s : st_) {
            const design_station& o = s.out;
            if (o.chord > tip_)
                fail(design_status::chord_too_large,
                     "chord " + fmt_g(o.chord) + " m, beyond the blade radius", index(s));
            if (in_.blades * o.chord * std::cos(o.angle * pi / 180) > 2 * pi * o.radius)
                fail(design_status::chord_too_large,
                     "chord " + fmt_g(o.chord) + " m: the blades overlap in the plane of rotation",
                     index(s));
            rep.stations.push_back(o);
        }
        const double n = in_.rpm / 60;
        rep.zeta = zeta_;
        rep.thrust = thrust;
        rep.torque = torque;
        rep.power = omega_ * torque;
        rep.advance_ratio = v / (n * diameter_);
        rep.efficiency = thrust * v / rep.power;
        rep.ct = thrust / (in_.density * n * n * std::pow(diameter_, 4));
        rep.cp = rep.power / (in_.density * n * n * n * std::pow(diameter_, 5));
        const double wanted = in_.target == design_target::thrust ? in_.thrust : in_.power;
        const double got = in_.target == design_target::thrust ? rep.thrust : rep.power;
        if (!(std::fabs(got - wanted) <= 1e-6 * wanted))
            fail(design_status::no_convergence,
                 "the requirement is missed by " + fmt_g(100 * (got - wanted) / wanted) + " %");
    }

    const design_input& in_;
    std::vector<station_state> st_;
    double diameter_ = 0, tip_ = 0, hub_ = 0, omega_ = 0, lambda_ = 0;
    double re_min_ = 0, re_max_ = 0;
    double cl_top_ = 0;  // the largest cl of the polar
    double zeta_ = 0;
    bool frozen_ = false;
};

}  // namespace

design_report design_propeller(const design_input& in) { return mil_design(in).run(); }

int design_polar(const std::string& airfoil_file, polar& pol, std::string& polar_file) {
    airfoil foil;
    int loaded = foil.load(airfoil_file);
    if (loaded == airfoil_load::not_opened) return loaded;
    polar_file = foil.polar_filename();
    if (loaded == airfoil_load::no_coordinates)
        loaded =
            foil.polar_data.load(polar_file) == 0 ? airfoil_load::loaded : airfoil_load::no_polar;
    if (loaded == airfoil_load::loaded) pol = foil.polar_data;
    return loaded;
}

propeller designed_propeller(const design_input& in, const design_report& report) {
    propeller prop;
    prop.clear();
    prop.name(in.name);
    prop.blades(in.blades);
    prop.diameter(as_written(in.diameter));
    for (const design_station& s : report.stations)
        prop.add_station(s.radius, s.chord, s.angle, 0, 0, in.airfoil_file);
    prop.rewind();
    return prop;
}

std::string design_message(const design_report& report) {
    std::string at = report.station > 0 ? " at station " + std::to_string(report.station) : "";
    switch (report.status) {
    case design_status::designed:
        return "designed";
    case design_status::static_design:
        return "no design at zero flight speed: a blade of minimum induced loss needs a flight "
               "speed";
    case design_status::bad_input:
        return "invalid " + report.detail;
    case design_status::no_polar:
        return "the airfoil's polar holds no data";
    case design_status::cl_unattainable:
        return "the polar does not reach the design lift coefficient" + at + " (" + report.detail +
               ")";
    case design_status::reynolds_out_of_range:
        return "Reynolds number out of the polar's range" + at + ": " + report.detail;
    case design_status::thrust_unattainable:
        return "the thrust cannot be reached with this diameter, rpm and flight speed (" +
               report.detail + ")";
    case design_status::chord_too_large:
        return "the requirement needs too large a blade" + at + ": " + report.detail;
    case design_status::no_convergence:
        return "the design did not converge: " + report.detail;
    }
    return "unknown outcome";
}

const char* design_status_name(design_status status) {
    switch (status) {
    case design_status::designed:
        return "designed";
    case design_status::static_design:
        return "static_design";
    case design_status::bad_input:
        return "bad_input";
    case design_status::no_polar:
        return "no_polar";
    case design_status::cl_unattainable:
        return "cl_unattainable";
    case design_status::reynolds_out_of_range:
        return "reynolds_out_of_range";
    case design_status::thrust_unattainable:
        return "thrust_unattainable";
    case design_status::chord_too_large:
        return "chord_too_large";
    case design_status::no_convergence:
        return "no_convergence";
    }
    return "unknown";
}

std::string design_report_text(const design_report& r) {
    std::ostringstream out;
    auto line = [&out](const char* label, double value) {
        out << std::left << std::setw(30) << label << fmt_g(value) << '\n';
    };
    line("displacement velocity ratio:", r.zeta);
    line("efficiency:", r.efficiency);
    line("thrust [N]:", r.thrust);
    line("torque [N*m]:", r.torque);
    line("power [W]:", r.power);
    line("advance ratio:", r.advance_ratio);
    line("Ct:", r.ct);
    line("Cp:", r.cp);
    out << '\n';
    const char* heads[] = {"radius [m]", "chord [m]", "angle [deg]", "cl",    "cd",
                           "reynoldsnr", "aoa [deg]", "phi [deg]",   "loss F"};
    for (const char* h : heads) out << std::right << std::setw(13) << h;
    out << '\n';
    for (const design_station& s : r.stations) {
        for (double v :
             {s.radius, s.chord, s.angle, s.cl, s.cd, s.reynolds, s.aoa, s.phi, s.loss_factor})
            out << std::right << std::setw(13) << fmt_g(v);
        out << '\n';
    }
    return out.str();
}

int read_cl_list(const std::string& filename, std::vector<std::pair<double, double>>& list,
                 int& line) {
    std::string text;
    line = 0;
    if (!load_text(filename, text)) return 1;
    std::vector<std::pair<double, double>> read;
    text_lines lines(text);
    std::string_view l;
    while (lines.next(l)) {
        ++line;
        std::string s(l.substr(0, l.find('#')));
        const char* p = s.c_str();
        const char* const end = p + s.size();
        double xi = 0, cl = 0;
        const char* q = p;
        while (q < end && (*q == ' ' || *q == '\t')) ++q;
        if (q == end) continue;  // blank or comment
        if (!scan_double(p, end, xi) || !scan_double(p, end, cl)) return 2;
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        if (p != end || !std::isfinite(xi) || !std::isfinite(cl)) return 2;
        if (!read.empty() && xi <= read.back().first) return 2;
        read.emplace_back(xi, cl);
    }
    if (read.empty()) return 2;
    line = 0;
    list = read;
    return 0;
}

bool pitch_at_075(propeller& prop, double& pitch) {
    const double r = 0.75 * prop.diameter() / 2;
    bool have_prev = false;
    double r0 = 0, p0 = 0;
    for (prop.rewind(); !prop.at_end(); prop.next_station()) {
        const double ri = prop.station_radius();
        const double pi_ = 2 * pi * ri * std::tan(prop.station().angle() * pi / 180);
        if (ri == r) {
            pitch = pi_;
            prop.rewind();
            return true;
        }
        if (have_prev && r0 < r && r < ri) {
            pitch = p0 + (r - r0) / (ri - r0) * (pi_ - p0);
            prop.rewind();
            return true;
        }
        have_prev = true;
        r0 = ri;
        p0 = pi_;
    }
    prop.rewind();
    return false;
}

reshape_status reshape_propeller(propeller& prop, const reshape_input& in) {
    if (prop.stations() == 0) return reshape_status::no_stations;
    if (in.diameter != 0 && !positive(in.diameter)) return reshape_status::bad_input;
    if (in.change == reshape_input::pitch_change::pitch && !positive(in.pitch))
        return reshape_status::bad_input;
    if (in.change == reshape_input::pitch_change::offset && !std::isfinite(in.angle_offset))
        return reshape_status::bad_input;
    propeller out = prop;
    const double scale = in.diameter != 0 ? in.diameter / prop.diameter() : 1;
    if (scale != 1) {
        if (!positive(scale)) return reshape_status::bad_input;
        out.clear();
        out.diameter(in.diameter);
        for (prop.rewind(); !prop.at_end(); prop.next_station()) {
            const sta_data& s = prop.station();
            out.add_station(prop.station_radius() * scale, s.chord() * scale, s.angle(),
                            s.offset.x * scale, s.offset.y * scale, s.af_filename());
        }
        prop.rewind();
    }
    if (in.change == reshape_input::pitch_change::pitch) {
        double old_pitch = 0;
        if (!pitch_at_075(out, old_pitch) || !positive(old_pitch))
            return reshape_status::no_pitch_at_075;
        const double factor = in.pitch / old_pitch;
        for (out.rewind(); !out.at_end(); out.next_station()) {
            sta_data& s = out.station();
            const double t = std::tan(s.angle() * pi / 180) * factor;
            s.angle(std::atan(t) * 180 / pi);
        }
    } else if (in.change == reshape_input::pitch_change::offset) {
        for (out.rewind(); !out.at_end(); out.next_station())
            out.station().angle(out.station().angle() + in.angle_offset);
    }
    out.rewind();
    prop = out;
    return reshape_status::reshaped;
}

std::string reshape_message(reshape_status status) {
    switch (status) {
    case reshape_status::reshaped:
        return "reshaped";
    case reshape_status::bad_input:
        return "the diameter and the pitch must be positive numbers";
    case reshape_status::no_stations:
        return "the propeller has no station";
    case reshape_status::no_pitch_at_075:
        return "no positive pitch at 0.75 R: the stations do not reach 0.75 R or the blade "
               "angle there is not positive";
    }
    return "unknown outcome";
}

const char* reshape_status_name(reshape_status status) {
    switch (status) {
    case reshape_status::reshaped:
        return "reshaped";
    case reshape_status::bad_input:
        return "bad_input";
    case reshape_status::no_stations:
        return "no_stations";
    case reshape_status::no_pitch_at_075:
        return "no_pitch_at_075";
    }
    return "unknown";
}
