// Blade element momentum solver: iterates the inflow factors of every blade
// station with coefficients from the station airfoil's polar, then sums the
// station loads over the radius to the totals of the operating point.
#include "analysis.h"

#include <cmath>

namespace {

const double pi = 2 * std::acos(0.0);

// Per-metre loads and error code of the previous station while summing up.
struct summed_station {
    double thrust;
    double torque;
    int error;
    double radius;
};

// Reads both cursors where they stand, so the caller must first make sure that neither list is at
// its end.
summed_station current(propeller& prop, station_results& sta) {
    const sta_res& s = sta.station();
    return {s.thrust(), s.torque(), s.error(), prop.station_radius()};
}

// Thrust and torque of the interval between two stations by the trapezoid
// rule; a failed end gives way to the good one, two failed ends add nothing.
void add_interval(const summed_station& p, const summed_station& c, double& thrust,
                  double& torque) {
    // With dr = 0.1 and loads of 10 and 20 the interval adds 1.5; if the end with 10 failed, it
    // adds 0.1 * 20 = 2.
    const double dr = c.radius - p.radius;
    if (p.error == 0 && c.error == 0) {
        thrust += dr * (p.thrust + c.thrust) * 0.5;
        torque += dr * (p.torque + c.torque) * 0.5;
    } else if (c.error == 0) {
        thrust += dr * c.thrust;
        torque += dr * c.torque;
    } else if (p.error == 0) {
        thrust += dr * p.thrust;
        torque += dr * p.torque;
    }
}

}  // namespace

// Fixed-point iteration: the factors a and b give the flow angle, the polar gives cl and cd there,
// and the resulting loads give new factors. Code 0 means converged, 1 or 2 come from the polar
// lookup, 3 means the pass limit. A failed station returns the loads of the pass before, zero if
// the first lookup fails.
sta_res analysis::solve_station(const polar& pol, double radius, double chord, double angle,
                                int blades, const environment& env) {
    const double rho = env.density();
    const double v = env.velocity();
    const double omega = (env.rpm() / 60) * 2 * pi;
    double a = 0.1, b = 0.04;
    double thrust = 0, torque = 0, cl = 0, cd = 0;
    for (int pass = 1;; ++pass) {
        const double a_old = a, b_old = b;
        const double v0 = v * (1 + a);
        const double v2 = omega * radius * (1 - b);
        // In degrees, like the blade angle: equal v0 and v2 give 45, so a blade angle of 50 leaves
        // an aoa of 5.
        const double phi_deg = std::atan2(v0, v2) * 360 / (2 * pi);
        const double aoa = angle - phi_deg;
        const double w = std::sqrt(v0 * v0 + v2 * v2);
        const double rnr = rho * w * chord / env.viscosity();
        const int k = pol.get_cl_cd(rnr, aoa, cl, cd);
        if (k == 1 || k == 2) return sta_res(thrust, torque, rnr, aoa, cl, k);
        // Tested after the lookup, so pass 1001 only refreshes rnr, aoa and cl; the loads returned
        // are those of pass 1000.
        if (pass > max_passes) return sta_res(thrust, torque, rnr, aoa, cl, 3);

        // Dynamic pressure times chord: the force per metre of one blade for a coefficient of 1.
        const double q = 0.5 * rho * w * w * chord;
        const double phi = phi_deg * 2 * pi / 360;
        thrust = blades * q * (cl * std::cos(phi) - cd * std::sin(phi));
        torque = radius * blades * q * (cl * std::sin(phi) + cd * std::cos(phi));
        // Both updates use the axial factor of this pass.
        b = 0.5 * (b + torque / (4 * pi * rho * radius * radius * radius * v * (1 + a) * omega));
        // Averaging with the old factor damps the iteration: from 0.1 with a momentum value of
        // 0.2, a becomes 0.15.
        a = 0.5 * (a + thrust / (4 * pi * rho * radius * v * v * (1 + a)));
        // A NaN factor fails this test, so such a station can only end through a polar code or the
        // pass limit.
        if (std::fabs(a - a_old) < converged_a && std::fabs(b - b_old) < converged_b)
            return sta_res(thrust, torque, rnr, aoa, cl, 0);
    }
}

// Adds exactly one result per station, failed ones included, because sum_up and station_rows pair
// the two lists by position. Failures show only in the station codes, not in the return value.
int analysis::bet(propeller& prop, environment& env, station_results& sta) {
    sta.clear();
    for (prop.rewind(); !prop.at_end(); prop.next_station()) {
        sta_data& s = prop.station();
        polar& pol = s.foil.polar_data;
        if (pol.load(s.foil.polar_filename()) != 0) {
            sta.add_sta_res(0, 0, 0, 0, 0, 4);
            continue;
        }
        const sta_res r =
            solve_station(pol, prop.station_radius(), s.chord(), s.angle(), prop.blades(), env);
        sta.add_sta_res(r.thrust(), r.torque(), r.rnr(), r.aoa(), r.cl(), r.error());
    }
    return 0;
}

std::vector<station_row> station_rows(propeller& prop, station_results& sta) {
    std::vector<station_row> rows;
    sta.rewind();
    for (prop.rewind(); !prop.at_end() && !sta.at_end(); prop.next_station(), sta.next_station())
        rows.push_back({prop.station_radius(), prop.station().chord(), prop.station().angle(),
                        sta.station()});
    while (!prop.at_end()) prop.next_station();
    return rows;
}

// Needs the results bet made for this same propeller. Nothing is added inside the first station or
// beyond the last, so a single station gives zero thrust and torque.
int analysis::sum_up(propeller& prop, environment& env, station_results& sta, results& tot) {
    double thrust = 0, torque = 0;
    int errors = 0;
    sta.rewind();
    prop.rewind();
    if (!sta.at_end() && !prop.at_end()) {
        summed_station prev = current(prop, sta);
        // The loop counts only from the second station on.
        if (prev.error != 0) ++errors;
        for (;;) {
            sta.next_station();
            prop.next_station();
            if (sta.at_end() || prop.at_end()) break;
            const summed_station cur = current(prop, sta);
            if (cur.error != 0) ++errors;
            add_interval(prev, cur, thrust, torque);
            prev = cur;
        }
    }

    const double rho = env.density();
    const double v = env.velocity();
    const double d = prop.diameter();
    // Revolutions per second for the coefficients, while omega is in radians per second: 6000 rpm
    // gives n = 100 and omega of about 628.
    const double n = env.rpm() / 60;
    const double omega = 2 * pi * env.rpm() / 60;
    const double power = omega * torque;
    const double adv_ratio = v / (n * d);
    const double eff = thrust * v / power;
    const double ct = thrust / (rho * n * n * d * d * d * d);
    const double cp = power / (rho * n * n * n * d * d * d * d * d);
    tot.add_data(env.rpm(), v, thrust, torque, power, adv_ratio, eff, ct, cp, errors);
    return 0;
}
