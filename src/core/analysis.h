// Blade element momentum solver and the summation of station results to the
// totals of an operating point.
#ifndef TWIRLO_ANALYSIS_H
#define TWIRLO_ANALYSIS_H

#include <memory>
#include <optional>
#include <vector>

#include "core/environment.h"
#include "core/polar.h"
#include "core/propeller.h"
#include "core/results.h"
#include "core/stall_delay.h"

// How the stations' inflow is found.
enum class solver_kind {
    fixed_point,  // the averaging iteration of the two inflow factors
    robust        // the inflow angle as the one unknown, bracketed and solved
};

// Model options of an analysis; all off by default, each usable alone.
struct analysis_options {
    solver_kind solver = solver_kind::fixed_point;
    bool tip_loss = false;      // Prandtl's tip and hub loss factor in the momentum terms
    bool extend_polar = false;  // coefficients beyond the polar's angles and Reynolds numbers
    // Rotational stall delay of the sections' lift (and drag), core/stall_delay.h.
    stall_delay_model stall_delay = stall_delay_model::none;
    // Degrees added to every station's blade angle (the propeller's blade-angle
    // reference: e.g. a twist measured on a section's flat lower side, see
    // flat_side_offset in core/section.h).
    double pitch_offset = 0;

    bool operator==(const analysis_options& o) const {
        return solver == o.solver && tip_loss == o.tip_loss && extend_polar == o.extend_polar &&
               stall_delay == o.stall_delay && pitch_offset == o.pitch_offset;
    }
    bool operator!=(const analysis_options& o) const { return !(*this == o); }
};

// One station as the solver sees it, with what the options need of the whole
// propeller.
struct station_input {
    double radius = 0;  // m
    double chord = 0;   // m
    double angle = 0;   // blade angle, degrees
    int blades = 0;
    double tip_radius = 0;  // half the diameter, m (tip loss)
    double hub_radius = 0;  // the innermost station's radius, m (hub loss)
    double cd_max = 2.01;   // drag coefficient broadside to the flow (extended polar)
};

// What the robust solver's scan learns of a station's polar over its steps
// of inflow angle: the bounds of the coefficients the table lookups can give
// there (core/analysis.cpp). They depend only on the polar's tables and the
// blade angle, so an analysis keeps them from one operating point to the
// next.
struct scan_step_bounds {
    double cl_lo = 0, cl_hi = 0, cd_lo = 0, cd_hi = 0;
    bool covered = false;           // some table answers within the step
    bool top_reached = false;       // some table answers at the step's first angle
    bool finite = true;             // every coefficient met is a number
    bool extension_bounded = true;  // the extended polar's coefficients are within too
};
struct station_scan_bounds {
    std::shared_ptr<const polar::table_set> tables;  // held: see polar::shared_tables
    double angle = 0;
    bool extend = false;  // the extended polar's coefficients are counted in
    double cd_max = 0;    // its broadside drag
    std::vector<scan_step_bounds> steps;
    // The zero-lift angles of the polar (stall delay), found in these tables.
    std::shared_ptr<const polar::table_set> zero_tables;
    std::optional<zero_lift> zero;
};

// A station and the polar it is solved with.
struct station_task {
    const polar* pol = nullptr;
    station_input station;
};

class analysis {
public:
    // A station has converged once both inflow factors change by less than this
    // between two passes.
    static constexpr double converged_a = 1e-6;
    static constexpr double converged_b = 1e-6;
    static constexpr int max_passes = 1000;

    analysis() = default;

    // Reloads every station's polar from its file, then solves the stations;
    // with a store, through the store's parsed files.
    int bet(propeller& prop, environment& env, station_results& sta, file_store& files);
    int bet(propeller& prop, environment& env, station_results& sta);

    // Reloads every station's polar from its airfoil's polar file; `loaded`
    // gets one flag per station, hub to tip: whether the file was read.
    static void load_polars(propeller& prop, std::vector<char>& loaded);
    static void load_polars(propeller& prop, std::vector<char>& loaded, file_store& files);
    // Solves the stations with the polars they hold now, as bet does after
    // its reload: a station whose flag in `loaded` is false (or missing) gets
    // error 4 (polar not loaded). Leaves the propeller's cursor on its end.
    int bet(propeller& prop, const environment& env, station_results& sta,
            const std::vector<char>& loaded);

    // Iterates one station with the polar as it is in memory (bet reloads the
    // polar file first); the result holds what bet records for the station.
    static sta_res solve_station(const polar& pol, double radius, double chord, double angle,
                                 int blades, const environment& env);

    // One station with the given options. `tolerance` is the fixed-point
    // iteration's limit on the change of both inflow factors per pass (the
    // robust solver always solves to full precision).
    static sta_res solve_station(const polar& pol, const station_input& station,
                                 const environment& env, const analysis_options& options,
                                 double tolerance = converged_a);

    // The stations of `tasks`, each solved as solve_station solves it, in
    // their order. The fixed-point iteration runs on several stations side by
    // side: their passes do not depend on each other, so the processor
    // overlaps them.
    static std::vector<sta_res> solve_stations(const std::vector<station_task>& tasks,
                                               const environment& env,
                                               const analysis_options& options,
                                               double tolerance = converged_a);
    // The same into `results` (resized to the tasks' count), which keeps its
    // memory from one call to the next.
    static void solve_stations(const std::vector<station_task>& tasks, const environment& env,
                               const analysis_options& options, std::vector<sta_res>& results,
                               double tolerance = converged_a);

    // Prandtl's loss factor of the tip (and of the hub) at inflow angle phi
    // (radians), never below loss_floor: the momentum terms divide by it.
    static double loss_factor(const station_input& station, double phi);
    static constexpr double loss_floor = 1e-3;
    // A station at (or beyond) the tip radius or at (or inside) the hub
    // radius: its loss factor is 0 at every inflow angle, and with tip loss
    // it carries no load.
    static bool at_blade_end(const station_input& station);

    const analysis_options& options() const { return options_; }
    void options(const analysis_options& o) { options_ = o; }

    int sum_up(propeller& prop, environment& env, station_results& sta, results& tot);

    // bet and sum_up at one operating point: its totals record.
    tot_res totals(propeller& prop, environment& env);

private:
    // solve_stations, with `memory` (one per task, or null) keeping what the
    // robust solver learns of each station's polar.
    static void solve_tasks(const std::vector<station_task>& tasks, const environment& env,
                            const analysis_options& options, std::vector<sta_res>& results,
                            double tolerance, std::vector<station_scan_bounds>* memory);

    analysis_options options_;
    // bet's working lists, kept so that a solver analysing point after point
    // takes no memory per point.
    std::vector<station_task> tasks_;
    std::vector<char> loaded_;
    std::vector<sta_res> solved_;
    std::vector<station_scan_bounds> scan_bounds_;
};

// The stations of the propeller, hub to tip, each with its result (as many
// rows as both lists have); leaves the propeller's cursor on its end.
std::vector<station_row> station_rows(propeller& prop, station_results& sta);
// The same, with the stations that the options leave without load (tip loss:
// at the hub and at or beyond the tip) marked no_load.
std::vector<station_row> station_rows(propeller& prop, station_results& sta,
                                      const analysis_options& options);

#endif
