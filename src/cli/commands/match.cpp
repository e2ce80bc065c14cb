// twirlo-cli match: the operating point at which a motor on its battery
// drives a propeller, over flight velocities, for one or several propellers.
#include "cli/commands.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "core/analysis.h"
#include "core/environment.h"
#include "core/motor.h"
#include "core/propeller.h"
#include "core/textio.h"

namespace cli {

namespace {

// The columns of a row; the same names as keys of --json.
const char* const columns[] = {"velocity",    "rpm",       "thrust",         "torque",
                               "shaft-power", "current",   "electric-power", "motor-eff",
                               "prop-eff",    "total-eff", "g-per-W",        "over-limit"};
// Taken from the array so that the loops follow it. A new column also needs a cell in row_cells()
// and a heading in print_text_block(), at the same position, because all three are indexed alike.
constexpr int column_count = sizeof columns / sizeof columns[0];

// Source of the numbers for the text, CSV and JSON outputs, in the order of columns. Callers use
// it for matched points and otherwise give the reason from no_point_text(). The last cell is a
// flag, which the text and JSON outputs leave out and write in their own way.
std::vector<std::string> row_cells(const match_point& p) {
    return {fmt_g(p.velocity),
            fmt_g(p.motor.rpm),
            fmt_g(p.propeller.thrust()),
            fmt_g(p.propeller.torque()),
            fmt_g(p.propeller.power()),
            fmt_g(p.motor.current),
            fmt_g(p.motor.electric_power),
            fmt_g(p.motor.efficiency),
            fmt_g(p.prop_efficiency),
            fmt_g(p.total_efficiency),
            fmt_g(p.grams_per_watt),
            p.over_limit ? "1" : "0"};
}

// The separator goes before each name but the first, which gives "velocity;rpm;thrust;..." without
// a trailing ";".
std::string csv_header() {
    std::string h;
    for (int i = 0; i < column_count; ++i) h += std::string(i ? ";" : "") + columns[i];
    return h;
}

std::string joined(const std::vector<std::string>& cells, const char* sep) {
    std::string s;
    for (std::size_t i = 0; i < cells.size(); ++i) s += (i ? sep : "") + cells[i];
    return s;
}

// Why there is no point, with the speeds that tell where to look.
std::string no_point_text(const match_point& p) {
    // Starts with the general text of the outcome and adds a hint for three cases; other outcomes
    // keep the plain text. The solver hint is tied to a velocity of exactly 0.
    std::string text = match_outcome_text(p.outcome);
    if (p.outcome == match_outcome::motor_too_weak)
        text += " (from " + fmt_g(p.analysed_from) +
                " rpm up; below, the blades stall beyond "
                "their polars)";
    else if (p.outcome == match_outcome::motor_too_strong)
        text += " (" + fmt_g(p.no_load) + " rpm)";
    else if (p.outcome == match_outcome::analysis_failed && p.velocity == 0)
        text +=
            " (at velocity 0 the fixed-point iteration fails at every station: "
            "try --solver robust)";
    return text;
}

// ---- JSON ----

std::string json_point(const match_point& p) {
    // Every point gets "velocity" and "matched", so a reader can test "matched" before looking for
    // other keys.
    std::string s = "{\"velocity\":" + json_number(p.velocity) +
                    ",\"matched\":" + (p.outcome == match_outcome::matched ? "true" : "false");
    // Leaves early: an unmatched point carries "problem" in place of the result keys.
    if (p.outcome != match_outcome::matched)
        return s + ",\"problem\":" + json_string(no_point_text(p)) + "}";
    const std::vector<std::string> cells = row_cells(p);
    // Skips both ends of the row: the velocity is written above, and the flag below as true or
    // false instead of "1" or "0". With 12 columns i runs from 1 to 10, "rpm" to "g-per-W". The
    // numbers are read back from the formatted cells, so JSON shows the same rounding as the text
    // and CSV outputs.
    for (int i = 1; i < column_count - 1; ++i)
        s += ",\"" + std::string(columns[i]) + "\":" + json_number(to_double(cells[i]));
    s += std::string(",\"over-limit\":") + (p.over_limit ? "true" : "false");
    s += ",\"failed-stations\":" + std::to_string(p.propeller.errors());
    return s + "}";
}

// ---- reading the command line ----

struct match_input {
    motor m;
    supply s;
    analysis_options options;
    environment env;
    // Empty while --velocity has not been given; read_input then puts in the environment's
    // velocity. After cli_ok there is at least one, and run_match takes front() without a test.
    std::vector<double> velocities;
    std::vector<std::string> prop_files;
};

// "V" or "FROM:TO:COUNT" (COUNT velocities from FROM to TO, both included).
bool read_velocities(const std::string& text, std::vector<double>& velocities) {
    // On a false return the velocities passed in are unchanged, because they are assigned after
    // the last check of either form.
    const std::size_t a = text.find(':');
    double v = 0;
    if (a == std::string::npos) {
        if (!read_number(text, v)) return false;
        velocities = {v};
        return true;
    }
    // In "0:20:5" the colons are at 1 and 4, which gives the parts "0", "20" and "5". A single
    // colon is refused.
    const std::size_t b = text.find(':', a + 1);
    if (b == std::string::npos) return false;
    double from = 0, to = 0, count = 0;
    // The limits on count come before it is cast to int below, and the comparison with floor()
    // refuses fractions such as 2.5.
    if (!read_number(text.substr(0, a), from) || !read_number(text.substr(a + 1, b - a - 1), to) ||
        !read_number(text.substr(b + 1), count) || count < 1 || count > 100000 ||
        count != std::floor(count))
        return false;
    const int n = static_cast<int>(count);
    velocities.clear();
    // One velocity is a case of its own, since n - 1 would divide by zero; it takes FROM and
    // ignores TO. "0:20:5" gives 0 + 20 * i / 4, that is 0, 5, 10, 15 and 20. A FROM above TO
    // gives falling velocities.
    for (int i = 0; i < n; ++i)
        velocities.push_back(n == 1 ? from : from + (to - from) * i / (n - 1));
    return true;
}

// The files and values of the command line; cli_ok, or the status of the
// problem reported.
int read_input(const context& c, const command_line& cl, match_input& in) {
    // Values and options are checked before the files are loaded, so a mistyped option is reported
    // without touching a file. The exception is is_environment_file(), which has to look at an
    // operand to sort it.
    if (!cl.has("volts")) return usage_error(c, "missing battery voltage: give it as --volts U");
    // Each entry points into in.s, so read_number() stores straight into the supply, and an option
    // not given leaves the default there. A further numeric option of the supply takes one more
    // row.
    const struct {
        const char* option;
        double* value;
        const char* what;
    } numbers[] = {{"volts", &in.s.volts, "battery voltage"},
                   {"throttle", &in.s.throttle, "throttle"},
                   {"battery-resistance", &in.s.resistance, "battery resistance"}};
    for (const auto& n : numbers) {
        if (cl.has(n.option) && !read_number(cl.value(n.option), *n.value))
            return usage_error(
                c, std::string("invalid ") + n.what + " " + in_quotes(cl.value(n.option)));
    }
    // Comes after the loop because it judges the supply as a whole, with the options and the
    // remaining defaults in place.
    const supply_error se = check_supply(in.s);
    if (se != supply_error::none) return usage_error(c, supply_error_text(se));
    if (cl.has("velocity") && !read_velocities(cl.value("velocity"), in.velocities))
        return usage_error(
            c, "invalid velocity " + in_quotes(cl.value("velocity")) + ": V or FROM:TO:COUNT");
    if (cl.has("csv") && cl.has("json"))
        return usage_error(c, "--csv and --json exclude each other");
    const std::string problem = read_analysis_options(cl, in.options);
    if (!problem.empty()) return usage_error(c, problem);

    // PROP ENV MOTOR, or PROP... [ENV] --motor MOTOR.
    std::vector<std::string> ops = cl.operands;
    // An empty env_file means that no environment was named; the load further down is then
    // skipped.
    std::string env_file, motor_file;
    if (cl.has("motor")) {
        motor_file = cl.value("motor");
        // With a single operand the test is not made, so that at least one propeller remains. For
        // "a.prop b.prop air.env" the last one is taken off and two propellers are left; if the
        // last is no environment file, all three count as propellers.
        if (ops.size() >= 2 && is_environment_file(ops.back())) {
            env_file = ops.back();
            ops.pop_back();
        }
    } else {
        // Without --motor there must be exactly three operands. The command table demands just
        // one, so the missing ones are found here, and testing from low to high names the first
        // that is lacking.
        if (ops.size() < 2) return usage_error(c, "missing environment file operand ENV");
        if (ops.size() < 3) return usage_error(c, "missing motor file operand MOTOR (or --motor)");
        if (ops.size() > 3)
            return usage_error(c, "extra operand " + in_quotes(ops[3]) +
                                      ": several propellers take the motor as --motor MOTOR");
        env_file = ops[1];
        motor_file = ops[2];
        // Keeps PROP alone, so this form gives one propeller and run_match prints no ranking.
        ops.resize(1);
    }
    in.prop_files = ops;

    // A file that can't be read and a file with unsuitable contents get different messages; both
    // end the command.
    const motor_error me = load_motor(motor_file, in.m);
    if (me == motor_error::no_file) return failure(c, cannot_read("motor file", motor_file));
    if (me != motor_error::none)
        return failure(c, "the motor file " + in_quotes(motor_file) +
                              " is no motor file: " + motor_error_text(me));
    // Without an environment file in.env keeps the values it was constructed with, the standard
    // air of the help text.
    if (!env_file.empty() && in.env.load(env_file) != 0)
        return failure(c, cannot_read("environment file", env_file));
    // Has to follow the load above, since the default velocity comes from the environment file.
    if (in.velocities.empty()) in.velocities = {in.env.velocity()};
    return cli_ok;
}

// ---- output ----

struct prop_block {
    std::string file;
    std::string name;
    std::vector<match_point> points;
    match_point ranked;    // at the ranking velocity
    match_point statical;  // at velocity 0
};

// Prints a heading line and then one line per point, matched or not, so that gaps in the velocity
// range stay visible.
void print_text_block(std::ostream& out, const prop_block& b) {
    const char* const heads[] = {"velocity",  "rpm",         "thrust [N]",   "torque [N*m]",
                                 "shaft [W]", "current [A]", "electric [W]", "motor eff",
                                 "prop eff",  "total eff",   "g/W",          "over Imax"};
    // Stops before the last column: the flag is shown as the words "over Imax" behind a row
    // instead. The width is given again for each item because setw() holds for one output.
    for (int i = 0; i + 1 < column_count; ++i)
        out << std::right << std::setw(i ? 13 : 9) << heads[i];
    out << '\n';
    for (const match_point& p : b.points) {
        // The velocity keeps its 9 places, so it lines up with the other rows, and the reason
        // takes the place of the numbers.
        if (p.outcome != match_outcome::matched) {
            out << std::right << std::setw(9) << fmt_g(p.velocity) << "  " << no_point_text(p)
                << '\n';
            continue;
        }
        const std::vector<std::string> cells = row_cells(p);
        for (int i = 0; i + 1 < column_count; ++i)
            out << std::right << std::setw(i ? 13 : 9) << cells[static_cast<std::size_t>(i)];
        out << (p.over_limit ? "  over Imax" : "") << '\n';
    }
}

// A maximum current of 0 or less counts as no limit and is shown as "none".
std::string motor_line(const motor& m) {
    return "motor: " + m.name + ": Kv " + fmt_g(m.kv) + " rpm/V, R " + fmt_g(m.resistance) +
           " ohm, I0 " + fmt_g(m.no_load_current) + " A, Imax " +
           (m.max_current > 0 ? fmt_g(m.max_current) + " A" : "none");
}

std::string supply_line(const match_input& in) {
    return "supply: " + fmt_g(in.s.volts) + " V, throttle " + fmt_g(in.s.throttle) +
           ", series resistance " + fmt_g(in.s.resistance) + " ohm; no-load speed " +
           fmt_g(no_load_rpm(in.m, in.s)) + " rpm";
}

// The propellers in order of a value of their points, best first; those
// without a point last, in their order.
std::vector<const prop_block*> ranked(const std::vector<prop_block>& blocks,
                                      match_point prop_block::*which,
                                      double (*value)(const match_point&)) {
    // The pointers lead into blocks, so the result is good as long as that vector lives and is not
    // changed. which selects the point to compare, value the figure taken from it; both rankings
    // share this code.
    std::vector<const prop_block*> order;
    for (const prop_block& b : blocks) order.push_back(&b);
    // The stable sort keeps propellers with equal values, and those without a point, in the order
    // of the command line. Thrusts of 5, none and 8 come out as 8, 5, none.
    std::stable_sort(order.begin(), order.end(), [&](const prop_block* x, const prop_block* y) {
        const bool mx = (x->*which).outcome == match_outcome::matched;
        const bool my = (y->*which).outcome == match_outcome::matched;
        if (mx != my) return mx;
        // Two propellers without a point compare as equal, which the sort needs for a consistent
        // order; mx also keeps value() from being called on a point that holds no result.
        return mx && value(x->*which) > value(y->*which);
    });
    return order;
}

// Plain functions, so that their addresses can be passed as value to the rankings.
double thrust_of(const match_point& p) { return p.propeller.thrust(); }
double grams_per_watt_of(const match_point& p) { return p.grams_per_watt; }

void print_ranking(std::ostream& out, const std::vector<prop_block>& blocks, const char* title,
                   match_point prop_block::*which, double (*value)(const match_point&)) {
    out << title << '\n';
    // Counts matched propellers. As ranked() puts the others last, the numbers run without a gap
    // and the lines with "-" follow them.
    int place = 0;
    for (const prop_block* b : ranked(blocks, which, value)) {
        const match_point& p = b->*which;
        out << "  ";
        if (p.outcome != match_outcome::matched) {
            out << "-  " << b->file << ": " << no_point_text(p) << '\n';
            continue;
        }
        // Thrust and g/W are both printed whichever of them sets the order, so the two rankings
        // can be compared.
        out << ++place << ". " << b->file << ": thrust " << fmt_g(thrust_of(p)) << " N, "
            << fmt_g(grams_per_watt_of(p)) << " g/W, " << fmt_g(p.motor.rpm) << " rpm, "
            << fmt_g(p.motor.current) << " A" << (p.over_limit ? " (over Imax)" : "") << '\n';
    }
}

// Gives the file names, best first. Propellers without a point are left out, so the array can be
// shorter than the list of propellers, or empty.
std::string json_ranking(const std::vector<prop_block>& blocks, match_point prop_block::*which,
                         double (*value)(const match_point&)) {
    std::string s = "[";
    bool first = true;
    for (const prop_block* b : ranked(blocks, which, value)) {
        if ((b->*which).outcome != match_outcome::matched) continue;
        s += std::string(first ? "" : ",") + json_string(b->file);
        first = false;
    }
    return s + "]";
}

// Works in three stages: read the input, compute all propellers, then report and print. An
// unreadable propeller file therefore ends the command before any result reaches standard output,
// even if earlier propellers were already computed.
int run_match(const context& c, const command_line& cl) {
    match_input in;
    const int read = read_input(c, cl, in);
    if (read != cli_ok) return read;

    const bool several = in.prop_files.size() > 1;
    // The g/W ranking uses the first velocity, the same one that b.ranked is taken from below.
    const double rank_velocity = in.velocities.front();
    std::vector<prop_block> blocks;
    for (const std::string& file : in.prop_files) {
        propeller prop;
        if (prop.load(file) != 0) return failure(c, cannot_read("propeller file", file));
        // Stopped here with a message of its own, before the analysis is given a blade without
        // stations.
        if (prop.stations() == 0)
            return failure(c, "the propeller file " + in_quotes(file) + " holds no station");
        prop_block b;
        b.file = file;
        b.name = prop.name();
        b.points = match_motor(prop, in.env, in.m, in.s, in.options, in.velocities, 0);
        b.ranked = b.points.front();
        if (several) {
            // The ranking by static thrust needs a point at velocity 0. One already among the
            // points is reused: 0:20:5 contains it, while 5:20:4 costs one more match. With a
            // single propeller statical stays unset, and the outputs below don't read it.
            const auto at_rest = std::find_if(b.points.begin(), b.points.end(),
                                              [](const match_point& p) { return p.velocity == 0; });
            b.statical = at_rest != b.points.end()
                             ? *at_rest
                             : match_motor(prop, in.env, in.m, in.s, in.options, 0.0);
        }
        blocks.push_back(b);
    }

    int status = cli_ok;
    for (const prop_block& b : blocks) {
        // Goes through the requested velocities. A static point computed just for the ranking is
        // not reported here and leaves the exit status alone; its problem shows in the ranking or
        // under "static".
        for (const match_point& p : b.points) {
            if (p.outcome == match_outcome::matched) continue;
            // The return value of failure() is dropped on purpose of going on: the loop names each
            // unmatched velocity, and the matched ones are still printed below.
            failure(c, (several ? in_quotes(b.file) + ", " : std::string()) + "velocity " +
                           fmt_g(p.velocity) + ": " + no_point_text(p));
            status = cli_failed;
        }
    }

    std::ostream& out = c.out;
    // The propeller column appears in header and rows under the same condition, so both have the
    // same number of fields. Unmatched points give no row; standard error has already named them.
    if (cl.has("csv")) {
        out << (several ? "propeller;" : "") << csv_header() << '\n';
        for (const prop_block& b : blocks) {
            for (const match_point& p : b.points) {
                if (p.outcome != match_outcome::matched) continue;
                out << (several ? b.file + ";" : "") << joined(row_cells(p), ";") << '\n';
            }
        }
    } else if (cl.has("json")) {
        out << "{\"motor\":{\"name\":" << json_string(in.m.name)
            << ",\"kv\":" << json_number(in.m.kv)
            << ",\"resistance\":" << json_number(in.m.resistance)
            << ",\"no-load-current\":" << json_number(in.m.no_load_current)
            << ",\"max-current\":" << json_number(in.m.max_current)
            << "},\"supply\":{\"volts\":" << json_number(in.s.volts)
            << ",\"throttle\":" << json_number(in.s.throttle)
            << ",\"battery-resistance\":" << json_number(in.s.resistance)
            << ",\"no-load-rpm\":" << json_number(no_load_rpm(in.m, in.s)) << "},\"propellers\":[";
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            out << (i ? "," : "") << "{\"file\":" << json_string(blocks[i].file)
                << ",\"name\":" << json_string(blocks[i].name) << ",\"points\":[";
            for (std::size_t k = 0; k < blocks[i].points.size(); ++k)
                out << (k ? "," : "") << json_point(blocks[i].points[k]);
            out << "]";
            // Written even without a match, in which case it holds "matched":false and the
            // problem. That tells why a file is absent from the static-thrust ranking.
            if (several) out << ",\"static\":" << json_point(blocks[i].statical);
            out << "}";
        }
        out << "]";
        if (several)
            out << ",\"ranking\":{\"static-thrust\":"
                << json_ranking(blocks, &prop_block::statical, thrust_of)
                << ",\"g-per-W\":{\"velocity\":" << json_number(rank_velocity) << ",\"propellers\":"
                << json_ranking(blocks, &prop_block::ranked, grams_per_watt_of) << "}}";
        out << "}\n";
    } else {
        out << motor_line(in.m) << '\n' << supply_line(in) << '\n';
        for (const prop_block& b : blocks) {
            out << "\npropeller: " << b.name << " (" << b.file << ")\n";
            print_text_block(out, b);
        }
        if (several) {
            out << '\n';
            print_ranking(out, blocks,
                          "ranked by static thrust (velocity 0):", &prop_block::statical,
                          thrust_of);
            // The title is a temporary string; c_str() stays valid because the temporary lives
            // until the call has returned.
            print_ranking(out, blocks,
                          ("ranked by g/W at velocity " + fmt_g(rank_velocity) + ":").c_str(),
                          &prop_block::ranked, grams_per_watt_of);
        }
    }
    // Results are printed in either case; cli_failed tells that at least one requested velocity
    // had no operating point.
    return status;
}

}  // namespace

// The description is filled in order, and the operand rules are then set by name.
// with_analysis_options() joins the options of this command with the shared ones that
// read_analysis_options() reads.
command_def match_command() {
    command_def def{
        "match",
        "PROP ENV MOTOR --volts U [OPTION]...\n"
        "  or:  twirlo-cli match PROP... [ENV] --motor MOTOR --volts U [OPTION]...",
        {{"PROP", "propeller file"}, {"ENV", "environment file"}, {"MOTOR", "motor file"}},
        "the operating point of a motor driving propellers",
        "Find the rpm at which the motor of the motor file MOTOR, on a battery of U\n"
        "volts, drives the propeller of PROP at the density and viscosity of the\n"
        "environment file ENV: where the motor's torque equals the propeller's torque\n"
        "from the analysis. Prints per flight velocity: velocity [m/s], rpm, thrust\n"
        "[N], torque [N*m], shaft power [W], current [A], electric power drawn from\n"
        "the supply [W], motor, propeller and total efficiency, thrust per electric\n"
        "watt [g/W] and whether the current exceeds the motor's Imax.\n"
        "With --motor, every operand is a propeller file, except a last one that holds\n"
        "the four numbers of an environment file (without it: standard air); one block\n"
        "per propeller is printed, then the propellers ranked by static thrust and by\n"
        "g/W at the (first) velocity. A velocity without operating point is named on\n"
        "standard error and makes the exit status 1.\n",
        with_analysis_options(
            {{"motor", "MOTOR", "the motor file, for one or several propellers"},
             {"volts", "U", "battery voltage [V]"},
             {"throttle", "F", "fraction of the battery voltage reaching the motor\n(default 1)"},
             {"battery-resistance", "R",
              "resistance of battery and controller in series\n[ohm] (default 0)"},
             {"velocity", "V|FROM:TO:COUNT",
              "flight velocity [m/s], or COUNT velocities from\nFROM to TO (default: ENV's)"},
             {"csv", nullptr,
              "print the rows separated by ';' under a header\n(several propellers: the file "
              "first)"},
             {"json", nullptr, "print the results as JSON"}}),
        run_match};
    // One operand is enough for "PROP --motor MOTOR"; the form without --motor needs three, which
    // read_input checks.
    def.required = 1;
    // Lets any number of propellers follow. Too many operands without --motor therefore get as far
    // as read_input, which refuses them and points to --motor.
    def.last_repeats = true;
    return def;
}

}  // namespace cli
