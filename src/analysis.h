// Blade element momentum solver and the summation of station results to the
// totals of an operating point.
#ifndef TWIRLO_ANALYSIS_H
#define TWIRLO_ANALYSIS_H

#include "environment.h"
#include "polar.h"
#include "propeller.h"
#include "results.h"

class analysis {
public:
    // A station has converged once both inflow factors change by less than this
    // between two passes.
    static constexpr double converged_a = 1e-6;
    static constexpr double converged_b = 1e-6;
    static constexpr int max_passes = 1000;

    analysis() = default;

    int bet(propeller& prop, environment& env, station_results& sta);

    // Iterates one station with the polar as it is in memory (bet reloads the
    // polar file first); the result holds what bet records for the station.
    static sta_res solve_station(const polar& pol, double radius, double chord, double angle,
                                 int blades, const environment& env);

    int sum_up(propeller& prop, environment& env, station_results& sta, results& tot);
};

// The stations of the propeller, hub to tip, each with its result (as many
// rows as both lists have); leaves the propeller's cursor on its end.
std::vector<station_row> station_rows(propeller& prop, station_results& sta);

#endif
