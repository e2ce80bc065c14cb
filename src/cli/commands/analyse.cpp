// twirlo-cli analyse: one operating point
#include "cli/commands.h"

#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/analysis.h"
#include "core/environment.h"
#include "core/filecache.h"
#include "core/propeller.h"
#include "core/results.h"
#include "core/textio.h"

namespace cli {

namespace {

void print_totals(std::ostream& out, const tot_res& r, bool extended) {
    std::vector<std::pair<const char*, std::string>> lines = {
        {"thrust [N]:", fmt_g(r.thrust())},
        {"torque [N*m]:", fmt_g(r.torque())},
        {"power [W]:", fmt_g(r.power())},
        {"advance ratio:", fmt_g(r.adv_ratio())},
        {"efficiency:", fmt_g(r.eff())},
        {"Ct:", fmt_g(r.ct())},
        {"Cp:", fmt_g(r.cp())},
        {"failed stations:", std::to_string(r.errors())}};
    if (extended) lines.emplace_back("extended stations:", std::to_string(r.extended()));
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
    file_store files;  // the polars the propeller's stations read are not read again
    propeller prop;
    if (prop.load(prop_file, files) != 0)
        return failure(c, cannot_read("propeller file", prop_file));
    if (prop.stations() == 0)
        return failure(c, "the propeller file " + in_quotes(prop_file) + " holds no station");
    environment env;
    if (env.load(env_file, files) != 0)
        return failure(c, cannot_read("environment file", env_file));
    if (cl.has("rpm")) env.rpm(rpm);
    if (cl.has("velocity")) env.velocity(velocity);

    analysis solver;
    solver.options(options);
    station_results sta;
    results tot;
    tot.clear();
    solver.bet(prop, env, sta, files);
    solver.sum_up(prop, env, sta, tot);
    tot.rewind();

    const bool csv = cl.has("csv");
    if (csv)
        c.out << results_csv_header() << '\n' << results_csv_row(tot.data()) << '\n';
    else
        print_totals(c.out, tot.data(), options.extend_polar);
    if (cl.has("stations")) {
        c.out << '\n';
        print_stations(c.out, prop, sta, csv);
    }
    return report_unread_polars(c, prop, sta);
}

}  // namespace

command_def analyse_command() {
    return {"analyse",
            "PROP ENV [OPTION]...",
            {{"PROP", "propeller file"}, {"ENV", "environment file"}},
            "analyse one operating point",
            "Analyse the propeller of the propeller file PROP at the operating point of the\n"
            "environment file ENV and print thrust, torque, power, advance ratio,\n"
            "efficiency, thrust and power coefficient and the number of failed stations.\n",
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
