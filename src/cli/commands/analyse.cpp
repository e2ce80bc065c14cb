// twirlo-cli analyse: one operating point
#include "cli/commands.h"

#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/analysis.h"
#include "core/checks.h"
#include "core/environment.h"
#include "core/propeller.h"
#include "core/results.h"
#include "core/textio.h"

namespace cli {

namespace {

// "1, 2, 5"
std::string station_list(const std::vector<int>& stations) {
    std::string s;
    for (const int n : stations) s += (s.empty() ? "" : ", ") + std::to_string(n);
    return s;
}

void print_totals(std::ostream& out, const tot_res& r, bool extended, double mach,
                  const station_checks& checks) {
    std::vector<std::pair<const char*, std::string>> lines = {
        {"thrust [N]:", fmt_g(r.thrust())},
        {"torque [N*m]:", fmt_g(r.torque())},
        {"power [W]:", fmt_g(r.power())},
        {"advance ratio:", fmt_g(r.adv_ratio())},
        {"efficiency:", fmt_g(r.eff())},
        {"Ct:", fmt_g(r.ct())},
        {"Cp:", fmt_g(r.cp())},
        {"tip Mach number:", fmt_g(std::round(mach * 1000) / 1000)},
        {"failed stations:", std::to_string(r.errors())}};
    if (extended) lines.emplace_back("extended stations:", std::to_string(r.extended()));
    if (!checks.reynolds_outside.empty())
        lines.emplace_back("Re outside polar:", station_list(checks.reynolds_outside));
    if (!checks.aoa_outside.empty())
        lines.emplace_back("aoa outside polar:", station_list(checks.aoa_outside));
    for (const auto& line : lines)
        out << std::left << std::setw(20) << line.first << line.second << '\n';
}

// The cells of a text table, right-aligned in columns.
void print_cells(std::ostream& out, const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i)
        out << std::right << std::setw(i + 1 < cells.size() ? 15 : 7) << cells[i];
    out << '\n';
}

// One row per station, hub to tip, as the station table file has it, or
// as a text table with the same numbers.
void print_stations(std::ostream& out, propeller& prop, station_results& sta, bool csv) {
    const std::vector<station_row> rows = station_rows(prop, sta);
    if (csv) {
        out << station_csv_header() << '\n';
        for (const station_row& r : rows) out << station_csv_row(r) << '\n';
        return;
    }
    print_cells(out, {"radius [m]", "chord [m]", "angle [deg]", "thrust [N/m]", "torque [N*m/m]",
                      "reynoldsnr", "aoa [deg]", "cl", "error"});
    for (const station_row& r : rows) {
        std::vector<std::string> cells;
        std::istringstream fields(station_csv_row(r));
        for (std::string cell; std::getline(fields, cell, ';');) cells.push_back(cell);
        print_cells(out, cells);
    }
}

// A station whose polar file could not be read failed for want of a file:
// one line per such station, naming the file and why.
int report_unread_polars(const context& c, propeller& prop, station_results& sta) {
    int status = cli_ok;
    prop.rewind();
    sta.rewind();
    for (; !prop.at_end() && !sta.at_end(); prop.next_station(), sta.next_station()) {
        if (sta.station().error() != station_error::polar_not_loaded) continue;
        const sta_data& s = prop.station();
        const std::string where = "station " + std::to_string(prop.nr_of_station()) + ": ";
        const std::string af_reason = read_problem(s.af_filename());
        if (!af_reason.empty())
            failure(
                c, where + with_reason("cannot read the airfoil file " + in_quotes(s.af_filename()),
                                       af_reason));
        else
            failure(c, where + cannot_read("polar file", s.foil.polar_filename()) + " (named in " +
                           in_quotes(s.af_filename()) + ")");
        status = cli_failed;
    }
    return status;
}

// One line on the error stream about the failed stations: how many, why, and
// the options that would solve them.
void report_failed_stations(const context& c, const station_checks& checks, int stations,
                            const analysis_options& options, const environment& env) {
    const int total = checks.failed_total();
    if (total == 0) return;
    const struct {
        int code;
        const char* reason;
    } reasons[] = {
        {station_error::reynolds_out_of_range, "Reynolds number outside the polar"},
        {station_error::aoa_out_of_range, "angle of attack outside the polar"},
        {station_error::too_many_iterations, "not converged"},
        {station_error::polar_not_loaded, "polar file not read"},
    };
    std::string text = std::to_string(total) + " of " + std::to_string(stations) +
                       (stations == 1 ? " station" : " stations") + " failed:";
    bool first = true;
    for (const auto& r : reasons) {
        const int n = checks.failed[static_cast<std::size_t>(r.code)];
        if (n == 0) continue;
        text += std::string(first ? " " : ", ") + std::to_string(n) + " " + r.reason;
        first = false;
    }
    std::vector<std::string> fixes;
    const bool outside = checks.failed[station_error::reynolds_out_of_range] +
                             checks.failed[station_error::aoa_out_of_range] >
                         0;
    if (outside && !options.extend_polar) fixes.push_back("--extend-polar");
    // At standstill the fixed-point iteration cannot run at all.
    if ((checks.failed[station_error::too_many_iterations] > 0 || env.velocity() == 0) &&
        options.solver != solver_kind::robust)
        fixes.push_back("--solver robust");
    if (!fixes.empty()) {
        text += "; " + fixes[0];
        for (std::size_t i = 1; i < fixes.size(); ++i) text += " and " + fixes[i];
        text += " would solve them";
    } else if (checks.failed[station_error::polar_not_loaded] > 0) {
        text += "; the polar files named above must be readable";
    } else if (outside) {
        text += "; polars over a wider range of Reynolds numbers and angles would solve them";
    }
    c.err << program << ": " << text << '\n';
}

int run_analyse(const context& c, const command_line& cl) {
    double rpm = 0, velocity = 0;
    if (cl.has("rpm") && !read_number(cl.value("rpm"), rpm))
        return usage_error(c, "invalid rotational speed " + in_quotes(cl.value("rpm")));
    if (cl.has("velocity") && !read_number(cl.value("velocity"), velocity))
        return usage_error(c, "invalid velocity " + in_quotes(cl.value("velocity")));
    analysis_options options;
    const std::string problem = read_analysis_options(cl, options);
    if (!problem.empty()) return usage_error(c, problem);

    const std::string& prop_file = cl.operands[0];
    const std::string& env_file = cl.operands[1];
    propeller prop;
    if (prop.load(prop_file) != 0) return failure(c, cannot_read("propeller file", prop_file));
    if (prop.stations() == 0)
        return failure(c, "the propeller file " + in_quotes(prop_file) + " holds no station");
    environment env;
    if (env.load(env_file) != 0) return failure(c, cannot_read("environment file", env_file));
    if (cl.has("rpm")) env.rpm(rpm);
    if (cl.has("velocity")) env.velocity(velocity);

    analysis solver;
    solver.options(options);
    station_results sta;
    results tot;
    tot.clear();
    solver.bet(prop, env, sta);
    solver.sum_up(prop, env, sta, tot);
    tot.rewind();

    const double mach = tip_mach(env, prop.diameter());
    const station_checks checks = check_stations(prop, sta);
    const bool csv = cl.has("csv");
    if (csv)
        c.out << results_csv_header() << '\n' << results_csv_row(tot.data()) << '\n';
    else
        print_totals(c.out, tot.data(), options.extend_polar, mach, checks);
    if (cl.has("stations")) {
        c.out << '\n';
        print_stations(c.out, prop, sta, csv);
    }
    const int status = report_unread_polars(c, prop, sta);
    report_failed_stations(c, checks, sta.size(), options, env);
    if (mach > tip_mach_limit)
        c.err << program << ": warning: tip Mach number " << fmt_g(std::round(mach * 1000) / 1000) << " above "
              << fmt_g(tip_mach_limit) << ": the polars of incompressible flow do not hold there\n";
    return status;
}

}  // namespace

command_def analyse_command() {
    return {"analyse",
            "PROP ENV [OPTION]...",
            {{"PROP", "propeller file"}, {"ENV", "environment file"}},
            "analyse one operating point",
            "Analyse the propeller of the propeller file PROP at the operating point of the\n"
            "environment file ENV and print thrust, torque, power, advance ratio,\n"
            "efficiency, thrust and power coefficient, the tip Mach number and the number\n"
            "of failed stations, and the stations whose Reynolds number or angle of attack\n"
            "lies outside their polar's table (also those the extended polar answered).\n"
            "When stations failed, one line on standard error says how many, why, and\n"
            "which options would solve them; a tip Mach number above 0.7 is warned of.\n",
            with_analysis_options(
                {{"rpm", "N", "rotational speed [rpm] instead of ENV's"},
                 {"velocity", "V", "flight velocity [m/s] instead of ENV's"},
                 {"stations", nullptr, "also print the results of every blade station"},
                 {"csv", nullptr,
                  "print the header and the row of a results file\n"
                  "(and the station table) separated by ';'"}}),
            run_analyse};
}

}  // namespace cli
