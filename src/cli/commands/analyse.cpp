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
#include "core/atmosphere.h"
#include "core/batchjobs.h"
#include "core/checks.h"
#include "core/environment.h"
#include "core/filecache.h"
#include "core/filekind.h"
#include "core/propeller.h"
#include "core/results.h"
#include "core/textio.h"

namespace cli {

namespace {

// "1, 2, 5"
std::string station_list(const std::vector<int>& stations) {
    std::string s;
    // The separator goes before each number but the first, so an empty list gives an empty text.
    for (const int n : stations) s += (s.empty() ? "" : ", ") + std::to_string(n);
    return s;
}

void print_totals(std::ostream& out, const tot_res& r, bool extended, double mach,
                  const station_checks& checks) {
    // The rows are collected first because the last ones depend on the options and the checks. The
    // Mach number is rounded to three decimals: 0.65432 becomes 654.32, then 654, then 0.654.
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
    // Shown whenever polars may be extended, even if the count is 0; the two lists below appear
    // only when they have a station to name.
    if (extended) lines.emplace_back("extended stations:", std::to_string(r.extended()));
    if (!checks.reynolds_outside.empty())
        lines.emplace_back("Re outside polar:", station_list(checks.reynolds_outside));
    if (!checks.aoa_outside.empty())
        lines.emplace_back("aoa outside polar:", station_list(checks.aoa_outside));
    // setw holds for the next item alone, so the label is padded and the value is not. The longest
    // labels have 18 characters, which leaves two spaces in the 20 columns.
    for (const auto& line : lines)
        out << std::left << std::setw(20) << line.first << line.second << '\n';
}

// The cells of a text table, right-aligned in columns.
void print_cells(std::ostream& out, const std::vector<std::string>& cells) {
    // The last column holds the short error code and is narrower. The alignment is set anew for
    // each cell, because print_totals leaves the stream left-aligned.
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
    // These titles must keep the number and order of the fields in station_csv_row, as the cells
    // below are placed by position alone.
    print_cells(out, {"radius [m]", "chord [m]", "angle [deg]", "thrust [N/m]", "torque [N*m/m]",
                      "reynoldsnr", "aoa [deg]", "cl", "error"});
    for (const station_row& r : rows) {
        std::vector<std::string> cells;
        // Splits the finished CSV row at ";" instead of formatting the numbers a second time, so
        // the table can't differ from the file in its digits.
        std::istringstream fields(station_csv_row(r));
        for (std::string cell; std::getline(fields, cell, ';');) cells.push_back(cell);
        print_cells(out, cells);
    }
}

// A station whose polar file could not be read failed for want of a file:
// one line per such station, naming the file and why.
int report_unread_polars(const context& c, propeller& prop, station_results& sta) {
    // Walks the propeller and its results side by side through their built-in positions. Both are
    // rewound first and advanced together, so that a result is matched with its own station; the
    // loop ends with the shorter of the two. The positions are left where the loop stops. Returns
    // cli_failed if at least one station lacked its polar, else cli_ok.
    int status = cli_ok;
    prop.rewind();
    sta.rewind();
    for (; !prop.at_end() && !sta.at_end(); prop.next_station(), sta.next_station()) {
        if (sta.station().error() != station_error::polar_not_loaded) continue;
        const sta_data& s = prop.station();
        const std::string where = "station " + std::to_string(prop.nr_of_station()) + ": ";
        // The polar's name comes from the airfoil file, so that file is examined first. Only if no
        // problem is found with it is the polar file blamed, together with the airfoil file that
        // names it.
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
    // The counts may cover a whole sweep: 20 stations at 6 operating points make 120, so a total
    // can exceed the blade's number of stations.
    const int total = checks.failed_total();
    if (total == 0) return;
    // The order of this table is the order of the reasons in the message.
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
        // The failure counts are indexed by error code. With 2 and 1 failures the text reads, say,
        // "3 of 20 stations failed: 2 Reynolds number outside the polar, 1 not converged".
        const int n = checks.failed[static_cast<std::size_t>(r.code)];
        if (n == 0) continue;
        text += std::string(first ? " " : ", ") + std::to_string(n) + " " + r.reason;
        first = false;
    }
    std::vector<std::string> fixes;
    const bool outside = checks.failed[station_error::reynolds_out_of_range] +
                             checks.failed[station_error::aoa_out_of_range] >
                         0;
    // An option is proposed only if it is not in use already; repeating it would help nobody.
    if (outside && !options.extend_polar) fixes.push_back("--extend-polar");
    // At standstill the fixed-point iteration cannot run at all.
    if ((checks.failed[station_error::too_many_iterations] > 0 || env.velocity() == 0) &&
        options.solver != solver_kind::robust)
        fixes.push_back("--solver robust");
    // Options come first. If none is left to propose, an unread polar file is mentioned before
    // polars that are too narrow. If none of these applies, the message ends after the reasons.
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

// A value or a sweep of --rpm or --velocity: "V", or "FROM:TO:COUNT" for
// COUNT values from FROM to TO, both included.
struct sweep {
    // A single value is a sweep with count 1 and from equal to to, so the loops in run_analyse
    // need no special case for it.
    double from = 0, to = 0;
    int count = 1;
    double at(int k) const { return grid_value(from, to, count, k); }
};

// "1000:2000:5" is cut at its two colons into 1000, 2000 and 5. A third colon lands in the count's
// text, which then fails to read as a number. When this returns false `s` may be partly
// overwritten, so the caller has to give up.
bool read_sweep(const std::string& text, sweep& s) {
    const std::size_t first = text.find(':');
    if (first == std::string::npos) {
        s.count = 1;
        // The comma expression copies from to to only after the number was read, and then yields
        // true.
        return read_number(text, s.from) && ((s.to = s.from), true);
    }
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string::npos) return false;
    double count = 0;
    // The count must be a whole number from 1 to a million, which also keeps the cast below within
    // the range of int.
    if (!read_number(text.substr(0, first), s.from) ||
        !read_number(text.substr(first + 1, second - first - 1), s.to) ||
        !read_number(text.substr(second + 1), count) || count < 1 || count > 1e6 ||
        count != std::floor(count))
        return false;
    s.count = static_cast<int>(count);
    return true;
}

const char* json_bool(bool b) { return b ? "true" : "false"; }

// One operating point as a JSON object.
std::string json_point(const std::string& prop_file, const std::string& env_file,
                       const environment& env, const analysis_options& options, const tot_res& r,
                       const std::vector<station_row>* stations) {
    // The inputs are taken from `env` as it stands at this point of the sweep, so they show the
    // values really used, after options have replaced those of the file. Without an environment
    // file its name is null, as is the stall delay when no model is chosen. Numbers go through
    // json_number, so an efficiency that is not finite can't spoil the syntax.
    std::string j =
        "{\"propeller\":" + json_string(prop_file) +
        ",\"environment\":" + (env_file.empty() ? "null" : json_string(env_file)) +
        ",\"inputs\":{\"rpm\":" + json_number(env.rpm()) +
        ",\"velocity\":" + json_number(env.velocity()) +
        ",\"density\":" + json_number(env.density()) +
        ",\"viscosity\":" + json_number(env.viscosity()) + "}" + ",\"options\":{\"solver\":" +
        (options.solver == solver_kind::robust ? "\"robust\"" : "\"fixed-point\"") +
        ",\"tip_loss\":" + json_bool(options.tip_loss) +
        ",\"extend_polar\":" + json_bool(options.extend_polar) + ",\"stall_delay\":" +
        (options.stall_delay == stall_delay_model::snel       ? "\"snel\""
         : options.stall_delay == stall_delay_model::du_selig ? "\"du-selig\""
                                                              : "null") +
        ",\"pitch_offset\":" + json_number(options.pitch_offset) + "}" +
        ",\"totals\":{\"thrust\":" + json_number(r.thrust()) +
        ",\"torque\":" + json_number(r.torque()) + ",\"power\":" + json_number(r.power()) +
        ",\"advance_ratio\":" + json_number(r.adv_ratio()) +
        ",\"efficiency\":" + json_number(r.eff()) + ",\"ct\":" + json_number(r.ct()) +
        ",\"cp\":" + json_number(r.cp()) + "}" +
        ",\"failed_stations\":" + std::to_string(r.errors()) +
        ",\"extended_stations\":" + std::to_string(r.extended());
    // A null pointer leaves the key out altogether, while an empty list would give "stations":[].
    if (stations != nullptr) {
        j += ",\"stations\":[";
        for (std::size_t i = 0; i < stations->size(); ++i) {
            const station_row& s = (*stations)[i];
            j += std::string(i > 0 ? "," : "") + "{\"radius\":" + json_number(s.radius) +
                 ",\"chord\":" + json_number(s.chord) + ",\"angle\":" + json_number(s.angle) +
                 ",\"thrust\":" + json_number(s.res.thrust()) +
                 ",\"torque\":" + json_number(s.res.torque()) +
                 ",\"reynolds\":" + json_number(s.res.rnr()) +
                 ",\"aoa\":" + json_number(s.res.aoa()) + ",\"cl\":" + json_number(s.res.cl()) +
                 ",\"error\":" + std::to_string(s.res.error()) + "}";
        }
        j += "]";
    }
    return j + "}";
}

// Works in three stages. The options are checked first, where a problem is a usage error; then the
// files are checked and loaded, where a problem is a failure; only then does output begin. A wrong
// argument or an unreadable propeller file thus leaves no half-written table or JSON on the output
// stream.
int run_analyse(const context& c, const command_line& cl) {
    sweep rpm, velocity;
    if (cl.has("rpm") && !read_sweep(cl.value("rpm"), rpm))
        return usage_error(c, "invalid rotational speed " + in_quotes(cl.value("rpm")));
    if (cl.has("velocity") && !read_sweep(cl.value("velocity"), velocity))
        return usage_error(c, "invalid velocity " + in_quotes(cl.value("velocity")));
    analysis_options options;
    std::string problem = read_analysis_options(cl, options);
    if (!problem.empty()) return usage_error(c, problem);
    air_options air;
    problem = read_air_options(cl, air);
    if (!problem.empty()) return usage_error(c, problem);
    const bool csv = cl.has("csv"), json = cl.has("json"), with_stations = cl.has("stations");
    if (csv && json) return usage_error(c, "--csv and --json exclude each other");
    // Goes by the count and not by the notation: "1000:2000:1" is a single point and gives a bare
    // JSON object, not an array.
    const bool swept = rpm.count > 1 || velocity.count > 1;
    // Totals and station rows have different columns, and over several points they would alternate
    // in one output.
    if (swept && with_stations && csv)
        return usage_error(c, "--stations with --csv takes one operating point; use --json");

    // The command's entry requires one operand, so this index is valid.
    const std::string& prop_file = cl.operands[0];
    const std::string env_file = cl.operands.size() > 1 ? cl.operands[1] : "";
    // Without an environment file there is nothing to take a missing speed or velocity from, so
    // both options are needed.
    if (env_file.empty() && !(cl.has("rpm") && cl.has("velocity")))
        return usage_error(c, "missing environment file operand ENV");
    // Files of another kind are named before anything is read.
    const std::vector<std::string> wrong = check_analysis_files(prop_file, env_file);
    // Names each wrong file before giving up, so that two mistakes show in one run.
    for (const std::string& w : wrong) failure(c, w);
    if (!wrong.empty()) return cli_failed;
    file_store files;  // the polars the propeller's stations read are not read again
    propeller prop;
    if (prop.load(prop_file, files) != 0)
        return failure(c, cannot_read("propeller file", prop_file));
    if (prop.stations() == 0)
        return failure(c, "the propeller file " + in_quotes(prop_file) + " holds no station");
    environment env;
    if (env_file.empty()) {
        // The International Standard Atmosphere at sea level.
        air_state sea_level;
        // Altitude 0 and a default temperature choice; the air options are applied on top of this
        // further down.
        standard_atmosphere(0, {}, sea_level);
        env.density(sea_level.density);
        env.viscosity(sea_level.viscosity);
    } else if (env.load(env_file, files) != 0) {
        return failure(c, cannot_read("environment file", env_file));
    }
    // apply() changes only what the options give, so it is handed the values of the file or of the
    // standard atmosphere to start from.
    double density = env.density(), viscosity = env.viscosity();
    air.apply(density, viscosity);
    env.density(density);
    env.viscosity(viscosity);
    // An option that was not given becomes a sweep of one value, its count still being 1. This has
    // to wait until the environment is loaded, and must come before the loops, which overwrite
    // both values in `env`.
    if (!cl.has("rpm")) rpm.from = rpm.to = env.rpm();
    if (!cl.has("velocity")) velocity.from = velocity.to = env.velocity();

    analysis solver;
    solver.options(options);
    station_results sta;
    results tot;
    if (csv) c.out << results_csv_header() << '\n';
    // The bracket and the commas are written by hand around the points as they are finished; the
    // closing bracket after the loops depends on the same two flags.
    if (json && swept) c.out << "[";
    int status = cli_ok;
    // What failed over every point, for the one line about failed stations.
    station_checks failed_over_points;
    int stations_over_points = 0;
    bool standstill = false;
    double top_mach = 0;
    for (int i = 0; i < rpm.count; ++i) {
        // The velocity runs fastest: 2 speeds and 3 velocities give the three velocities at the
        // first speed, then the three at the second.
        for (int k = 0; k < velocity.count; ++k) {
            env.rpm(rpm.at(i));
            env.velocity(velocity.at(k));
            // `tot` is reused, so the previous point's totals are cleared and its data() below is
            // this point's record. The order of the next calls matters: bet() works out the
            // stations in `sta`, sum_up() adds them up into `tot`, and the rewind goes back to the
            // record just made.
            tot.clear();
            solver.bet(prop, env, sta, files);
            solver.sum_up(prop, env, sta, tot);
            tot.rewind();
            const double mach = tip_mach(env, prop.diameter());
            const station_checks checks = check_stations(prop, sta);
            // Adds the failures up by error code over the points, for the single message after the
            // loops.
            for (std::size_t e = 0; e < checks.failed.size(); ++e)
                failed_over_points.failed[e] += checks.failed[e];
            stations_over_points += sta.size();
            // Remembered separately, because `env` holds just the last point's velocity when the
            // loops are done.
            if (checks.failed_total() > 0 && env.velocity() == 0) standstill = true;
            top_mach = std::fmax(top_mach, mach);
            const bool first = i == 0 && k == 0;
            if (json) {
                // The rows are a local of this block, as json_point gets only a pointer to them
                // and needs them until it returns.
                const std::vector<station_row> rows =
                    with_stations ? station_rows(prop, sta) : std::vector<station_row>();
                c.out << (first ? "" : ",")
                      << json_point(prop_file, env_file, env, options, tot.data(),
                                    with_stations ? &rows : nullptr);
            } else if (csv) {
                c.out << results_csv_row(tot.data()) << '\n';
            } else {
                if (!first) c.out << '\n';
                if (swept)
                    c.out << "rpm " << fmt_g(env.rpm()) << ", velocity " << fmt_g(env.velocity())
                          << " m/s:\n";
                print_totals(c.out, tot.data(), options.extend_polar, mach, checks);
            }
            // In JSON the stations are already inside the point's object.
            if (with_stations && !json) {
                c.out << '\n';
                print_stations(c.out, prop, sta, csv);
            }
            // Asked for the first point only, so a sweep doesn't repeat the same messages for each
            // combination. This is also the only place in the loops that changes the exit status:
            // stations that failed for other reasons are reported, but leave it at success.
            if (first) status = report_unread_polars(c, prop, sta);
        }
    }
    if (json) c.out << (swept ? "]\n" : "\n");
    // A sweep from 0 to 30 m/s ends with `env` at 30. The copy is set back to 0 if stations failed
    // at rest, so that the report can propose the robust solver on that ground too.
    environment at_rest = env;
    if (standstill) at_rest.velocity(0);
    report_failed_stations(c, failed_over_points, stations_over_points, options, at_rest);
    // Judged by the highest Mach number of the sweep and printed once. It goes to the error
    // stream, so CSV and JSON output stay readable by programs, and the status is not changed.
    if (top_mach > tip_mach_limit)
        c.err << program << ": warning: tip Mach number "
              << fmt_g(std::round(top_mach * 1000) / 1000) << " above " << fmt_g(tip_mach_limit)
              << ": the polars of incompressible flow do not hold there\n";
    return status;
}

}  // namespace

command_def analyse_command() {
    // The members are filled by position, so these must follow the order in command_def. The 1 at
    // the end makes ENV optional for the general operand check; run_analyse itself then insists on
    // --rpm and --velocity. In the help the command's own options come first, then those of the
    // analysis, then those of the air.
    return {"analyse",
            "PROP [ENV] [OPTION]...",
            {{"PROP", "propeller file"}, {"ENV", "environment file"}},
            "analyse operating points",
            "Analyse the propeller of the propeller file PROP at the operating point of the\n"
            "environment file ENV and print thrust, torque, power, advance ratio,\n"
            "efficiency, thrust and power coefficient, the tip Mach number and the number\n"
            "of failed stations, and the stations whose Reynolds number or angle of attack\n"
            "lies outside their polar's table (also those the extended polar answered).\n"
            "When stations failed, one line on standard error says how many, why, and\n"
            "which options would solve them; a tip Mach number above 0.7 is warned of.\n"
            "Without ENV the air is the standard atmosphere's at sea level (or as the\n"
            "air options say) and --rpm and --velocity are needed. --rpm and --velocity\n"
            "also take FROM:TO:COUNT (COUNT values, both ends included): then every\n"
            "combination is analysed, rpm by rpm, as a batch's results file lists them.\n",
            with_air_options(with_analysis_options(
                {{"rpm", "N", "rotational speed [rpm] instead of ENV's,\nor FROM:TO:COUNT"},
                 {"velocity", "V", "flight velocity [m/s] instead of ENV's,\nor FROM:TO:COUNT"},
                 {"stations", nullptr, "also print the results of every blade station"},
                 {"csv", nullptr,
                  "print the header and the rows of a results file\n"
                  "(and the station table) separated by ';'"},
                 {"json", nullptr,
                  "print one JSON object per operating point (an array\n"
                  "for a sweep): inputs, options, totals, failed and\n"
                  "extended stations, with --stations the stations"}})),
            run_analyse,
            1};
}

}  // namespace cli
