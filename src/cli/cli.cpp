// The commands of twirlo-cli: each reads its arguments, calls the model as
// the window's tabs do, and turns results and failures into text. Usage
// errors end with status 2, failed operations with status 1, both with one
// line on the error stream per problem.
#include "cli/cli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/airfoil.h"
#include "core/analysis.h"
#include "batch/batchmodes.h"
#include "core/environment.h"
#include "core/filecache.h"
#include "plot/plot.h"
#include "core/propeller.h"
#include "core/results.h"
#include "core/savefile.h"
#include "core/textio.h"
#include "core/version.h"


namespace {

const char* const program = "twirlo-cli";

// ---------------------------------------------------------------------------
// Command line

struct context {
    std::ostream& out;
    std::ostream& err;
    bool progress;
    const cancel_flag* cancel;
    std::string command;  // the command running, for the hint after a usage error
};

int usage_error(const context& c, const std::string& text) {
    const std::string help = c.command.empty() ? "--help" : c.command + " --help";
    c.err << program << ": " << text << '\n'
          << "Try '" << program << ' ' << help << "' for more information.\n";
    return cli_usage;
}

int failure(const context& c, const std::string& text) {
    c.err << program << ": " << text << '\n';
    return cli_failed;
}

// A file name or a value as messages quote it.
std::string in_quotes(const std::string& file) { return "\"" + file + "\""; }

struct option_spec {
    const char* name;   // without the leading "--"
    const char* value;  // the value's name in the help; nullptr for a flag
    const char* help;
    char letter = 0;  // the short form "-x", if any
};

struct command_line {
    std::vector<std::string> operands;
    std::map<std::string, std::string> options;

    bool has(const char* name) const { return options.count(name) != 0; }
    const std::string& value(const char* name) const { return options.at(name); }
};

// "-" alone and "-" before a digit or a point (a negative number) are operands.
bool is_option(const std::string& arg) {
    if (arg.size() < 2 || arg[0] != '-') return false;
    return !((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.');
}

bool asks_for_help(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") return false;
        if (arg == "--help" || arg == "-h") return true;
    }
    return false;
}

// Splits arguments into operands and options. Options may stand anywhere;
// "--" ends them. An option with a value takes it as "--name=value" or from
// the next argument. Returns the problem, "" when there is none.
std::string parse_arguments(const std::vector<std::string>& args,
                            const std::vector<option_spec>& specs, command_line& parsed) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            parsed.operands.insert(parsed.operands.end(), args.begin() + i + 1, args.end());
            break;
        }
        if (!is_option(arg)) {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg.compare(0, 2, "--") != 0) {
            // "-x", "-x VALUE" or "-xVALUE"
            const option_spec* spec = nullptr;
            for (const option_spec& s : specs) {
                if (s.letter == arg[1]) spec = &s;
            }
            const std::string letter = arg.substr(1, 1);
            if (spec == nullptr || (spec->value == nullptr && arg.size() > 2))
                return "invalid option -- '" + letter + "'";
            if (spec->value == nullptr)
                parsed.options[spec->name] = "";
            else if (arg.size() > 2)
                parsed.options[spec->name] = arg.substr(2);
            else if (i + 1 < args.size())
                parsed.options[spec->name] = args[++i];
            else
                return "option requires an argument -- '" + letter + "'";
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
        const option_spec* spec = nullptr;
        for (const option_spec& s : specs) {
            if (name == s.name) spec = &s;
        }
        if (spec == nullptr) return "unrecognized option '" + arg.substr(0, equals) + "'";
        if (spec->value == nullptr) {
            if (equals != std::string::npos)
                return "option '--" + name + "' doesn't allow an argument";
            parsed.options[name] = "";
        } else if (equals != std::string::npos) {
            parsed.options[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            parsed.options[name] = args[++i];
        } else {
            return "option '--" + name + "' requires an argument";
        }
    }
    return "";
}

// The whole text as one finite number, "." as the decimal point.
bool read_number(const std::string& text, double& value) {
    const char* p = text.c_str();
    const char* const end = p + text.size();
    return scan_double(p, end, value) && p == end && std::isfinite(value);
}

// The analysis options given on the command line: "" when they are right,
// else the problem.
std::string read_analysis_options(const command_line& cl, analysis_options& options) {
    if (cl.has("solver")) {
        const std::string& kind = cl.value("solver");
        if (kind == "robust")
            options.solver = solver_kind::robust;
        else if (kind == "fixed-point")
            options.solver = solver_kind::fixed_point;
        else
            return "invalid solver " + in_quotes(kind) + ": robust or fixed-point";
    }
    options.tip_loss = cl.has("tip-loss");
    options.extend_polar = cl.has("extend-polar");
    return "";
}

// ---------------------------------------------------------------------------
// Messages about files

std::string system_text(int error) { return std::generic_category().message(error); }

// Why a file cannot be read, in the system's words; "" when it seems readable.
std::string read_problem(const std::string& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return system_text(errno);
    if (S_ISDIR(st.st_mode)) return system_text(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (::access(file.c_str(), R_OK) != 0) return system_text(errno);
    return "";
}

// Why a file cannot be written; "" when nothing is seen against it.
std::string write_problem(const std::string& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return system_text(EISDIR);
    std::string dir = std::filesystem::path(file).parent_path().string();
    if (dir.empty()) dir = ".";
    if (::stat(dir.c_str(), &st) != 0) return system_text(errno);
    if (!S_ISDIR(st.st_mode)) return system_text(ENOTDIR);
    if (::access(dir.c_str(), W_OK) != 0) return system_text(errno);
    return "";
}

std::string with_reason(const std::string& text, const std::string& reason) {
    return reason.empty() ? text : text + ": " + reason;
}

std::string cannot_read(const std::string& kind, const std::string& file) {
    return with_reason("cannot read the " + kind + " " + in_quotes(file), read_problem(file));
}

std::string cannot_write(const std::string& kind, const std::string& file) {
    return with_reason("cannot write the " + kind + " " + in_quotes(file), write_problem(file));
}

// A save that failed with `result`: one that could not even start, or one
// whose writing failed (a full disk), which leaves any old file as it was.
std::string save_failed(const std::string& kind, const std::string& file, int result) {
    if (result != to_result(save_status::not_written)) return cannot_write(kind, file);
    return "cannot write the " + kind + " " + in_quotes(file) +
           ": writing it failed (is the disk full?); an old file of that name is unchanged";
}

// ---------------------------------------------------------------------------
// analyse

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

// ---------------------------------------------------------------------------
// batch and polars: progress line and report

using steady = std::chrono::steady_clock;

std::string duration_text(double seconds) {
    const long long s = std::llround(seconds);
    const long long h = s / 3600, m = s / 60 % 60, sec = s % 60;
    std::string text = h > 0 ? std::to_string(h) + ":" + (m < 10 ? "0" : "") : "";
    text += std::to_string(m) + ":" + (sec < 10 ? "0" : "") + std::to_string(sec);
    return text;
}

std::string rate_text(double rate) {
    return rate >= 100 ? std::to_string(std::llround(rate)) : fmt_g(std::round(rate * 10) / 10);
}

// One line on the error stream, redrawn in place at most ten times a second:
// the job last heard of, the steps done of the whole batch (the jobs may run
// side by side), steps per second, time left.
class progress_line {
public:
    progress_line(const context& c, const char* unit, const std::vector<long long>& steps_per_job)
        : err_(c.err),
          shown_(c.progress),
          unit_(unit),
          done_(steps_per_job.size(), 0),
          start_(steady::now()) {
        for (long long steps : steps_per_job) total_ += steps;
    }

    // `done` steps of job `job` (1-based) are finished.
    void show(int job, long long done) {
        if (!shown_ || job < 1 || static_cast<std::size_t>(job) > done_.size()) return;
        std::lock_guard<std::mutex> hold(lock_);
        long long& job_done = done_[static_cast<std::size_t>(job) - 1];
        if (done > job_done) {
            all_done_ += done - job_done;
            job_done = done;
        }
        const steady::time_point now = steady::now();
        if (drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        drawn_ = true;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        std::string text = "job " + std::to_string(job) + " of " + std::to_string(done_.size()) +
                           ": " + std::to_string(all_done_) + " of " + std::to_string(total_) +
                           " " + unit_;
        if (all_done_ > 0 && seconds > 0.5) {
            const double rate = all_done_ / seconds;
            text += ", " + rate_text(rate) + "/s, " + duration_text((total_ - all_done_) / rate) +
                    " left";
        }
        draw(text);
    }

    void clear() {
        std::lock_guard<std::mutex> hold(lock_);
        if (!drawn_) return;
        draw("");
        err_ << '\r' << std::flush;
        drawn_ = false;
    }

private:
    void draw(const std::string& text) {
        err_ << '\r' << text;
        if (text.size() < width_) err_ << std::string(width_ - text.size(), ' ');
        width_ = text.size();
        err_ << std::flush;
    }

    std::ostream& err_;
    bool shown_;
    std::string unit_;
    std::vector<long long> done_;  // steps done per job
    long long all_done_ = 0, total_ = 0;
    steady::time_point start_, last_;
    bool drawn_ = false;
    std::size_t width_ = 0;
    std::mutex lock_;
};

// The steps of every job: operating points of an analysis job, Reynolds
// numbers of a polar job.
std::vector<long long> job_steps(batch_analysis& batch) {
    std::vector<long long> steps;
    for (int n = 1; batch.goto_job(n) == 0; ++n)
        steps.push_back(batch.rpm_steps() > 0 && batch.velocity_steps() > 0
                            ? static_cast<long long>(batch.rpm_steps()) * batch.velocity_steps()
                            : 0);
    batch.rewind();
    return steps;
}

std::vector<long long> job_steps(batch_polar& batch) {
    std::vector<long long> steps;
    for (int n = 1; batch.goto_job(n) == 0; ++n) steps.push_back(std::max(batch.rnr_steps(), 0));
    batch.rewind();
    return steps;
}

// What went wrong in a batch, one line each: why it stopped, each job's
// first problem and a file that could not be written, and a cancelled run.
std::vector<std::string> batch_problems(const batch_report& report) {
    std::vector<std::string> problems;
    if (!report.stopped.empty()) problems.push_back(report.stopped);
    int cancelled_job = 0;
    for (const job_report& j : report.jobs) {
        const std::string job = "job " + std::to_string(j.job) + ": ";
        if (!j.problems.empty()) problems.push_back(job + j.problems.front());
        if (j.file_result == file_state::failed)
            problems.push_back(job + cannot_write(j.file_kind, j.file));
        if (j.state == job_state::cancelled && cancelled_job == 0) cancelled_job = j.job;
    }
    if (report.cancelled)
        problems.push_back(cancelled_job > 0
                               ? "cancelled during job " + std::to_string(cancelled_job)
                               : "cancelled");
    return problems;
}

// Runs a batch with the progress line until it ends or the run is
// cancelled, then prints its report: the text on the output, every problem
// on the error stream. The progress of a job counts its steps done.
template <class Batch>
int run_jobs(const context& c, Batch& batch, const char* unit) {
    progress_line line(c, unit, job_steps(batch));
    const batch_progress progress = [&line](int job, int, int done, int) { line.show(job, done); };
    const int result = batch.exec(progress, c.cancel);
    line.clear();
    c.out << batch.report().text();
    c.out.flush();
    for (const std::string& problem : batch_problems(batch.report())) failure(c, problem);
    return result == batch_complete ? cli_ok : cli_failed;
}

// A number of workers: a whole number of at least 1.
bool read_workers(const std::string& text, int& workers) {
    double n = 0;
    if (!read_number(text, n) || n < 1 || n > 1024 || n != std::floor(n)) return false;
    workers = static_cast<int>(n);
    return true;
}

// ---------------------------------------------------------------------------
// batch

int run_batch(const context& c, const command_line& cl) {
    int workers = 0;
    if (cl.has("jobs") && !read_workers(cl.value("jobs"), workers))
        return usage_error(c, "invalid number of workers " + in_quotes(cl.value("jobs")));
    analysis_options options;
    const std::string problem = read_analysis_options(cl, options);
    if (!problem.empty()) return usage_error(c, problem);
    const std::string& file = cl.operands[0];
    batch_analysis batch;
    if (batch.load(file) != 0) return failure(c, cannot_read("batch-analysis file", file));
    batch.options(options);
    batch.workers(workers);
    return run_jobs(c, batch, "points");
}

// ---------------------------------------------------------------------------
// polars

int run_polars(const context& c, const command_line& cl) {
    int workers = 0;
    if (cl.has("jobs") && !read_workers(cl.value("jobs"), workers))
        return usage_error(c, "invalid number of workers " + in_quotes(cl.value("jobs")));
    double timeout = 0;
    if (cl.has("timeout") && !(read_number(cl.value("timeout"), timeout) && timeout > 0))
        return usage_error(c, "invalid time limit " + in_quotes(cl.value("timeout")));
    const std::string& file = cl.operands[0];
    batch_polar batch;
    if (batch.load(file) != 0) return failure(c, cannot_read("batch-polar file", file));
    batch.workers(workers);
    batch.timeout(timeout);
    return run_jobs(c, batch, "Reynolds numbers");
}

// ---------------------------------------------------------------------------
// dxf

int run_dxf(const context& c, const command_line& cl) {
    const std::string& prop_file = cl.operands[0];
    const std::string& out_file = cl.operands[1];
    propeller prop;
    if (prop.load(prop_file) != 0) return failure(c, cannot_read("propeller file", prop_file));
    if (prop.stations() < 2)
        return failure(c, "nothing written to " + in_quotes(out_file) + ": the propeller " +
                              in_quotes(prop_file) + " has fewer than two stations");
    const int saved = prop.save_dxf(out_file);
    if (saved != 0) return failure(c, save_failed("DXF file", out_file, saved));
    return cli_ok;
}

// ---------------------------------------------------------------------------
// ctb

int run_ctb(const context& c, const command_line& cl) {
    const char* const names[] = {"thickness", "camber", "position"};
    double values[3];
    for (int i = 0; i < 3; ++i) {
        if (!read_number(cl.operands[static_cast<std::size_t>(i)], values[i]))
            return usage_error(c, std::string("invalid ") + names[i] + " " +
                                      in_quotes(cl.operands[static_cast<std::size_t>(i)]));
    }
    const double thickness = values[0], camber = values[1], position = values[2];
    const std::string& out_file = cl.operands[3];
    if (cl.has("name") && cl.value("name").find_first_of("\r\n") != std::string::npos)
        return usage_error(c, "the name must be one line");

    airfoil foil;
    if (foil.create_ctb(camber, position, thickness) == airfoil::ctb_not_finite)
        return usage_error(c,
                           "no contour for these values: some of its points would not be finite "
                           "numbers (at position 1 the camber line has no height at the trailing "
                           "edge)");
    // The coordinates reader keeps only points inside its bounds: a contour
    // that leaves them would not come back as it was written.
    double u = 0, v = 0;
    for (foil.rewind(); !foil.at_end(); foil.next_point()) {
        foil.get_point(1, 0, u, v);
        if (!in_contour_bounds(point(u + 0.25, v)))
            return usage_error(c,
                               "the contour does not fit a coordinates file: its heights "
                               "must stay between -1 and 1");
    }
    if (cl.has("name")) foil.name(cl.value("name"));
    const int saved = foil.save_selig(out_file);
    if (saved != 0) return failure(c, save_failed("coordinates file", out_file, saved));
    return cli_ok;
}

// ---------------------------------------------------------------------------
// plot

int run_plot(const context& c, const command_line& cl) {
    if (!cl.has("output")) return usage_error(c, "missing plot file: give it as -o OUT.svg");
    const std::string& csv = cl.operands[0];
    const std::string& out_file = cl.value("output");
    if (format_of(out_file) == plot_format::unknown)
        return usage_error(
            c, "the plot file's name must end in .png, .svg or .pdf: " + in_quotes(out_file));
    std::string error;
    switch (plot_results_file(csv, out_file, error)) {
    case plot_done:
        return cli_ok;
    case plot_no_file:
        return failure(c, cannot_read("results file", csv));
    case plot_not_results:
        return failure(c, in_quotes(csv) +
                              " is no results file: its first line is not the "
                              "results header");
    case plot_cannot_write:
        return failure(c, cannot_write("plot file", out_file));
    default:
        return failure(c, error);
    }
}

// ---------------------------------------------------------------------------
// The commands and their help

struct command_def {
    const char* name;
    const char* synopsis;                                       // operands and options
    std::vector<std::pair<const char*, const char*>> operands;  // name, what it is
    const char* summary;
    const char* description;
    std::vector<option_spec> options;
    int (*run)(const context&, const command_line&);
};

// The analysis options of analyse and batch, all off by default.
std::vector<option_spec> with_analysis_options(std::vector<option_spec> specs) {
    specs.push_back({"solver", "KIND",
                     "fixed-point (the default) or robust: each station solved\n"
                     "for its inflow angle; it always converges, also at\n"
                     "velocity 0 (static thrust)"});
    specs.push_back({"tip-loss", nullptr, "Prandtl's tip and hub loss factor"});
    specs.push_back({"extend-polar", nullptr,
                     "continue polars beyond their angles of attack and\n"
                     "Reynolds numbers (extended stations count as solved)"});
    return specs;
}

const std::vector<command_def>& commands() {
    static const std::vector<command_def> list = {
        {"analyse",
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
         run_analyse},
        {"batch",
         "FILE.ba [OPTION]...",
         {{"FILE.ba", "batch-analysis file"}},
         "run every job of a batch-analysis file",
         "Run every job of the batch-analysis file FILE.ba: analyse each job's propeller\n"
         "over its grid of rpm and velocity and write the job's results file. Shows\n"
         "progress when standard error is a terminal and prints a report per job.\n",
         with_analysis_options(
             {{"jobs", "N", "points computed at a time (default: one per core)"}}),
         run_batch},
        {"polars",
         "FILE.bp [OPTION]...",
         {{"FILE.bp", "batch-polar file"}},
         "make the polars of a batch-polar file with XFOIL",
         "Run every job of the batch-polar file FILE.bp: calculate each job's polar with\n"
         "XFOIL (xfoil on PATH) and write the job's polar file; a job that fails leaves\n"
         "its polar file as it was. XFOIL draws on a private X server when Xvfb is on\n"
         "PATH, else on DISPLAY. Shows progress when standard error is a terminal and\n"
         "prints a report per job.\n",
         {{"jobs", "N", "XFOIL runs at a time (default: one per core)"},
          {"timeout", "S",
           "time limit of one XFOIL run in seconds (default:\n"
           "TWIRLO_XFOIL_TIMEOUT, else 120)"}},
         run_polars},
        {"dxf",
         "PROP OUT.dxf",
         {{"PROP", "propeller file"}, {"OUT.dxf", "DXF file"}},
         "export the blade as a DXF drawing",
         "Export the blade of the propeller file PROP (at least two stations) as a\n"
         "three-dimensional wire frame to the DXF file OUT.dxf.\n",
         {},
         run_dxf},
        {"ctb",
         "THICKNESS CAMBER POSITION OUT.dat [OPTION]...",
         {{"THICKNESS", "thickness"},
          {"CAMBER", "camber"},
          {"POSITION", "position"},
          {"OUT.dat", "coordinates file"}},
         "write a CTB airfoil contour",
         "Write the CTB airfoil of the given thickness, maximum camber and position of\n"
         "the maximum camber (all as fractions of the chord) to the coordinates file\n"
         "OUT.dat.\n",
         {{"name", "NAME", "the airfoil's name instead of the generated one"}},
         run_ctb},
        {"plot",
         "RESULTS.csv -o OUT.svg|OUT.png|OUT.pdf",
         {{"RESULTS.csv", "results file"}},
         "plot a results file",
         "Plot the results file RESULTS.csv: Ct, Cp and efficiency over the advance\n"
         "ratio, thrust and power over the velocity, one curve per rpm, operating\n"
         "points with failed stations marked. The plot file's name ends in .png, .svg\n"
         "or .pdf, which sets its format.\n",
         {{"output", "FILE", "the plot file to write", 'o'}},
         run_plot},
    };
    return list;
}

const command_def* find_command(const std::string& name) {
    for (const command_def& cmd : commands()) {
        if (name == cmd.name) return &cmd;
    }
    return nullptr;
}

// "  -h, --help" and "      --name=VALUE" with the help text in a column.
void print_option(std::ostream& out, const std::string& left, const std::string& help) {
    const std::size_t column = 24;
    out << left;
    std::size_t width = left.size();
    if (width + 2 > column) {
        out << '\n';
        width = 0;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = help.find('\n', start);
        out << std::string(column - width, ' ')
            << help.substr(start, end == std::string::npos ? end : end - start) << '\n';
        if (end == std::string::npos) break;
        start = end + 1;
        width = 0;
    }
}

void print_command_help(std::ostream& out, const command_def& cmd) {
    out << "Usage: " << program << ' ' << cmd.name << ' ' << cmd.synopsis << '\n'
        << cmd.description << "\nOptions:\n";
    for (const option_spec& o : cmd.options) {
        const std::string letter = o.letter ? std::string("  -") + o.letter + ", " : "      ";
        print_option(out, letter + "--" + o.name + (o.value ? std::string("=") + o.value : ""),
                     o.help);
    }
    print_option(out, "  -h, --help", "display this help and exit");
    out << "\nRelative file names, also those inside the files, are taken from the current\n"
           "directory. Exit status: 0 on success, 1 when an operation failed, 2 for a\n"
           "usage error.\n";
}

void print_main_help(std::ostream& out) {
    out << "Usage: " << program << " COMMAND [ARGUMENT]...\n"
        << "   or: " << program << " COMMAND --help\n"
        << "Analyse propellers by blade element momentum theory, make airfoil polars with\n"
           "XFOIL, generate CTB airfoils and export blades, from the command line.\n\n"
           "Commands:\n";
    for (const command_def& cmd : commands()) {
        const std::string synopsis = cmd.synopsis;
        print_option(
            out,
            std::string("  ") + cmd.name + " " + synopsis.substr(0, synopsis.find(" [OPTION]")),
            cmd.summary);
    }
    out << "\nOptions:\n";
    print_option(out, "  -h, --help", "display this help and exit");
    print_option(out, "      --version", "output version information and exit");
    out << "\nRun '" << program << " COMMAND --help' for the arguments of a command.\n"
        << "Relative file names, also those inside the files, are taken from the current\n"
           "directory. Exit status: 0 on success, 1 when an operation failed, 2 for a\n"
           "usage error.\n";
}

void print_version(std::ostream& out) {
    out << program << " (TWIRLO) " << twirlo_version << '\n'
        << "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

int run_command(context& c, std::vector<std::string> args) {
    if (args.empty()) return usage_error(c, "missing command");
    const std::string first = args.front();
    if (first == "--help" || first == "-h") {
        print_main_help(c.out);
        return cli_ok;
    }
    if (first == "--version") {
        print_version(c.out);
        return cli_ok;
    }
    if (is_option(first)) {
        command_line ignored;
        std::string problem = parse_arguments({first}, {}, ignored);
        return usage_error(c, problem);
    }
    const command_def* cmd = find_command(first);
    if (cmd == nullptr) return usage_error(c, "unknown command " + in_quotes(first));
    c.command = cmd->name;
    args.erase(args.begin());
    if (asks_for_help(args)) {
        print_command_help(c.out, *cmd);
        return cli_ok;
    }
    command_line parsed;
    const std::string problem = parse_arguments(args, cmd->options, parsed);
    if (!problem.empty()) return usage_error(c, problem);
    if (parsed.operands.size() < cmd->operands.size())
        return usage_error(c, std::string("missing ") +
                                  cmd->operands[parsed.operands.size()].second + " operand " +
                                  cmd->operands[parsed.operands.size()].first);
    if (parsed.operands.size() > cmd->operands.size())
        return usage_error(c, "extra operand " + in_quotes(parsed.operands[cmd->operands.size()]));
    return cmd->run(c, parsed);
}

}  // namespace

int cli_main(int argc, char** argv, std::ostream& out, std::ostream& err, bool progress,
             const cancel_flag* cancel) {
    context c{out, err, progress, cancel, ""};
    int status = run_command(c, std::vector<std::string>(argv + 1, argv + argc));
    out.flush();
    if (!out) {
        err << program << ": write error on standard output\n";
        if (status == cli_ok) status = cli_failed;
    }
    return status;
}
