// The XFOIL driver. Each run gets a scratch folder of its own in the system's
// temporary directory, holding a copy of the coordinates file under a short
// name (XFOIL's load command takes at most 64 characters), the command script,
// XFOIL's output file and everything else XFOIL writes, and a log of what it
// prints; the folder is removed when the run has been read. XFOIL draws into
// a window: a private X server (Xvfb) serves all runs of one generation when
// it is installed, else the display this program was given.
#include "xfoil/xfoil.h"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>

#include "core/parallel.h"
#include "core/textio.h"
#include "platform/process.h"
#include "platform/xserver.h"

namespace fs = std::filesystem;

namespace {

const char* const xfoil_program = "xfoil";
const char* const timeout_variable = "TWIRLO_XFOIL_TIMEOUT";
const double standard_timeout = 120;

const int xfoil_heading_lines = 12;
const std::size_t xfoil_min_data_length = 62;
const std::size_t xfoil_question_mark_span = 63;

// The coordinates file's name in a scratch folder, and XFOIL's log there.
const char* const coordinates_copy = "coordinates.dat";
const char* const log_name = "xfoil.log";
// What XFOIL prints when its load command fails, and how much of its log is
// searched for it (the load is its first command).
const char* const load_failed_mark = "LOAD NOT COMPLETED";
const std::size_t log_head_bytes = 256 * 1024;
// How much of the end of the log a failure report quotes.
const std::size_t log_tail_bytes = 4096;
const std::size_t log_tail_lines = 8;
// The most that one XFOIL run may write into a file (its log above all): a
// run printing without end is stopped there instead of filling the disk.
const unsigned long long xfoil_file_limit = 64ULL << 20;
const char* const xfoil_file_limit_text = "64 MiB";
// Scratch folders are named "twirlo-xfoil-<process id>-XXXXXX".
const char* const scratch_prefix = "twirlo-xfoil-";

// The two sweeps of a Reynolds number: upward from the start angle, then
// downward from one increment below it.
struct sweep_files {
    const char* script;
    const char* output;
    const char* name;
};
const sweep_files sweeps[2] = {{"xfoil_pos.xfb", "polars_pos.tmp", "upward sweep"},
                               {"xfoil_neg.xfb", "polars_neg.tmp", "downward sweep"}};

double step_reynolds(const job_polar& job, int k) {
    return grid_value(job.rnr_from, job.rnr_to, job.rnr_steps, k);
}

// One command or answer per line; numbers in "%g" form whatever the locale.
std::string script_text(const job_polar& r, double reynolds, int sweep) {
    const double from = sweep == 0 ? r.aoa_from : r.aoa_from - r.aoa_inc;
    const double to = sweep == 0 ? r.aoa_to_pos : -r.aoa_to_neg;
    std::string s = "load " + std::string(coordinates_copy) + "\n";
    if (r.panels != 0)
        s += "ppar\nn " + std::to_string(r.panels) + "\nt " + fmt_g(r.le_te) + "\n\n\n";
    s += "oper\nvpar\nn " + fmt_g(r.ncrit) + "\n\niter\n" + std::to_string(r.iterations) + "\nv " +
         fmt_g(reynolds) + "\npacc\n" + sweeps[sweep].output + "\n\nas " + fmt_g(from) + " " +
         fmt_g(to) + " " + fmt_g(r.aoa_inc) + "\n\nquit\n";
    return s;
}

// XFOIL marks unconverged or overflowing values with "?"; such lines and
// short lines are no data.
bool is_data_line(std::string_view line) {
    if (line.size() < xfoil_min_data_length) return false;
    const std::size_t span = std::min(line.size(), xfoil_question_mark_span);
    return line.substr(0, span).find('?') == std::string_view::npos;
}

// Adds the data lines of an XFOIL output file's text under `reynolds`.
void add_output(polar& target, double reynolds, const std::string& text) {
    text_lines lines(text);
    std::string_view line;
    for (int i = 0; i < xfoil_heading_lines && lines.next(line); ++i) {
    }
    while (lines.next(line)) {
        if (!is_data_line(line)) continue;
        const char* p = line.data();
        const char* const end = p + line.size();
        double aoa = 0, cl = 0, cd = 0;
        scan_double(p, end, aoa);
        scan_double(p, end, cl);
        scan_double(p, end, cd);
        target.add_data(reynolds, aoa, cl, cd);
    }
}

bool write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// Up to `count` bytes of a file from `offset` on ("" when it cannot be read).
std::string read_part(const fs::path& file, std::size_t offset, std::size_t count) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "";
    in.seekg(static_cast<std::streamoff>(offset));
    std::string text(count, '\0');
    in.read(&text[0], static_cast<std::streamsize>(count));
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return text;
}

// The last lines XFOIL printed that hold anything, without trailing blanks.
std::vector<std::string> log_tail(const fs::path& log) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(log, ec);
    if (ec) return {};
    const std::size_t offset =
        size > log_tail_bytes ? static_cast<std::size_t>(size - log_tail_bytes) : 0;
    const std::string text = read_part(log, offset, log_tail_bytes);
    std::vector<std::string> lines;
    text_lines all(text);
    std::string_view line;
    bool first = true;
    while (all.next(line)) {
        const bool partial = first && offset > 0;  // cut off at its start
        first = false;
        const std::size_t end = line.find_last_not_of(" \t\r");
        if (partial || end == std::string_view::npos) continue;
        lines.emplace_back(line.substr(0, end + 1));
    }
    if (lines.size() > log_tail_lines)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(log_tail_lines));
    return lines;
}

// A folder of its own in the system's temporary directory, removed with
// everything in it when the object goes.
class scratch_folder {
public:
    scratch_folder() {
        std::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        if (ec) return;
        const std::string pattern =
            scratch_prefix + std::to_string(static_cast<long>(::getpid())) + "-XXXXXX";
        std::string name = fs::absolute(base / pattern, ec).string();
        if (!ec && mkdtemp(&name[0]) != nullptr) path_ = name;
    }
    ~scratch_folder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    bool made() const { return !path_.empty(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// What every run of one generation shares.
struct run_context {
    const std::vector<std::string>* environment;
    double timeout;
    const cancel_flag* cancel;
};

enum class run_end { ok, failed, cancelled };

struct run_result {
    run_end end = run_end::failed;
    std::string output;             // the output file's text
    std::string failure;            // why it failed
    std::vector<std::string> tail;  // the last lines XFOIL printed
};

std::string signal_name(int sig) {
    const char* abbrev = sigabbrev_np(sig);
    return abbrev != nullptr ? "SIG" + std::string(abbrev) : std::to_string(sig);
}

// Runs XFOIL on one sweep of one Reynolds number in a scratch folder.
run_result run_sweep(const std::string& coordinates, const job_polar& job, double reynolds,
                     int sweep, const run_context& context) {
    run_result result;
    scratch_folder folder;
    if (!folder.made()) {
        result.failure = "no scratch folder could be made in the temporary directory";
        return result;
    }
    const fs::path script = folder.path() / sweeps[sweep].script;
    const fs::path log = folder.path() / log_name;
    if (!write_text(folder.path() / coordinates_copy, coordinates) ||
        !write_text(script, script_text(job, reynolds, sweep))) {
        result.failure = "the scratch folder " + folder.path().string() + " could not be written";
        return result;
    }
    spawn_options spawn;
    spawn.argv = {xfoil_program};
    spawn.input_file = script.string();
    spawn.output_file = log.string();
    spawn.directory = folder.path().string();
    spawn.environment = context.environment;
    spawn.file_size_limit = xfoil_file_limit;
    child_process xfoil;
    std::string error;
    if (!xfoil.start(spawn, error)) {
        result.failure = "XFOIL could not be started (" + error + ")";
        return result;
    }
    const exit_info exit = xfoil.wait_for(context.timeout, context.cancel);
    const std::string head = read_part(log, 0, log_head_bytes);
    switch (exit.kind) {
    case exit_kind::cancelled:
        result.end = run_end::cancelled;
        return result;
    case exit_kind::timed_out:
        result.failure =
            "XFOIL did not finish within " + fmt_g(context.timeout) + " s and was stopped";
        break;
    case exit_kind::signalled:
        if (exit.code == SIGXFSZ)
            result.failure = std::string("XFOIL wrote more than ") + xfoil_file_limit_text +
                             " into a file and was stopped";
        else
            result.failure = "XFOIL crashed (" + signal_name(exit.code) + ")";
        break;
    case exit_kind::not_run:
        result.failure = "XFOIL could not be waited for";
        break;
    case exit_kind::exited:
        if (head.find(load_failed_mark) != std::string::npos) {
            result.failure = "XFOIL could not load the coordinates";
        } else if (!load_text((folder.path() / sweeps[sweep].output).string(), result.output)) {
            result.failure = "XFOIL wrote no output";
            if (exit.code != 0)
                result.failure += " (exit status " + std::to_string(exit.code) + ")";
        } else {
            result.end = run_end::ok;
            return result;
        }
        break;
    }
    result.tail = log_tail(log);
    return result;
}

// The X display for the runs: a private server when Xvfb is installed, else
// this program's DISPLAY. "" with the reason in `why` when there is none.
std::string choose_display(x_server& server, std::string& why) {
    std::string server_error;
    if (!find_on_path("Xvfb").empty()) {
        if (server.start(server_error)) return server.display();
    }
    const char* given = std::getenv("DISPLAY");
    if (given != nullptr && *given != '\0') return given;
    why = "XFOIL needs an X display, but there is none: " +
          (server_error.empty() ? std::string("Xvfb is not installed")
                                : "the private X server failed (" + server_error + ")") +
          " and DISPLAY is not set";
    return "";
}

}  // namespace

int remove_stale_scratch_folders() {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return 0;
    DIR* dir = ::opendir(base.c_str());
    if (dir == nullptr) return 0;
    std::vector<fs::path> stale;
    const std::size_t prefix = std::strlen(scratch_prefix);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix, scratch_prefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix, &end, 10);
        if (pid <= 0 || end == nullptr || *end != '-') continue;  // not ours to judge
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still there
        struct stat st;
        const fs::path path = base / name;
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
            stale.push_back(path);
    }
    ::closedir(dir);
    int removed = 0;
    for (const fs::path& path : stale)
        if (fs::remove_all(path, ec) > 0 && !ec) ++removed;
    return removed;
}

double xfoil_default_timeout() {
    const char* text = std::getenv(timeout_variable);
    const double seconds = text != nullptr ? to_double(text) : 0;
    return seconds > 0 ? seconds : standard_timeout;
}

std::string generate_polars(const std::vector<job_polar>& jobs, const std::vector<polar*>& targets,
                            const xfoil_options& options, const polar_step& step,
                            const polar_finished& finished) {
    remove_stale_scratch_folders();
    const std::size_t count = jobs.size();
    std::vector<polar_outcome> outcomes(count);

    // The runs in the order in which their output is added: per job and
    // Reynolds number the upward sweep, then the downward one. A job whose
    // coordinates cannot be read fails before any run.
    struct run_item {
        std::size_t job;
        int step;
        int sweep;
    };
    std::vector<run_item> items;
    std::vector<std::size_t> first_item(count + 1);
    std::vector<std::string> coordinates(count);
    // The first failed run of each job: its later runs are not started.
    std::vector<std::size_t> first_failure(count, items.max_size());
    for (std::size_t r = 0; r < count; ++r) {
        first_item[r] = items.size();
        if (jobs[r].rnr_steps < 1) continue;
        // Counted before the list of runs is made: a job too large fails.
        std::string refused = too_large(jobs[r]);
        if (refused.empty() &&
            static_cast<long long>(items.size()) + 2LL * jobs[r].rnr_steps > max_polar_runs)
            refused = "its " + std::to_string(2LL * jobs[r].rnr_steps) +
                      " XFOIL runs would take the batch beyond " + std::to_string(max_polar_runs) +
                      " runs";
        if (!refused.empty()) {
            outcomes[r].state = polar_state::failed;
            outcomes[r].failure = refused;
            continue;
        }
        if (!load_text(jobs[r].coordinates_file, coordinates[r])) {
            outcomes[r].state = polar_state::failed;
            outcomes[r].failure =
                "the coordinates file \"" + jobs[r].coordinates_file + "\" cannot be read";
            continue;
        }
        for (int k = 0; k < jobs[r].rnr_steps; ++k)
            for (int sweep = 0; sweep < 2; ++sweep) items.push_back({r, k, sweep});
    }
    first_item[count] = items.size();

    x_server server;
    std::vector<std::string> environment;
    if (!items.empty()) {
        std::string why;
        const std::string display = choose_display(server, why);
        if (display.empty()) {
            for (std::size_t r = 0; r < count; ++r)
                if (finished) finished(r, polar_outcome());
            return why;
        }
        environment = environment_with("DISPLAY", display);
    }
    const run_context context{&environment,
                              options.timeout > 0 ? options.timeout : xfoil_default_timeout(),
                              options.cancel};

    std::mutex lock;  // guards everything below, the polars and the callbacks
    std::vector<run_result> results(items.size());
    std::vector<char> ran(items.size(), 0);
    std::size_t front = 0;      // the job whose output is added next
    std::size_t next_item = 0;  // its next run
    bool stopped = false;       // a run was cancelled: nothing more is added

    // Adds the output of every run that has ended, in order, up to the first
    // run still going; finishes the jobs on the way.
    auto advance = [&] {
        while (!stopped && front < count) {
            polar_outcome& outcome = outcomes[front];
            if (next_item == first_item[front + 1]) {
                if (outcome.state != polar_state::failed) outcome.state = polar_state::done;
                if (finished) finished(front, outcome);
                ++front;
                continue;
            }
            if (!ran[next_item]) return;
            const run_item& item = items[next_item];
            const job_polar& job = jobs[front];
            const run_result& result = results[next_item];
            const double reynolds = step_reynolds(job, item.step);
            if (result.end == run_end::cancelled) {
                stopped = true;
                return;
            }
            if (result.end == run_end::failed) {
                outcome.state = polar_state::failed;
                outcome.failure = "Reynolds number " + fmt_g(reynolds) + " (" +
                                  std::to_string(item.step + 1) + " of " +
                                  std::to_string(job.rnr_steps) + "), " + sweeps[item.sweep].name +
                                  ": " + result.failure;
                outcome.xfoil_output = result.tail;
                next_item = first_item[front + 1];  // the rest of its runs is not used
                continue;
            }
            add_output(*targets[front], reynolds, result.output);
            results[next_item].output.clear();
            if (item.sweep == 1) {
                ++outcome.steps_done;
                if (step) step(front, item.step + 1, job.rnr_steps);
            }
            ++next_item;
        }
    };

    auto body = [&](std::size_t i) {
        const run_item& item = items[i];
        bool skip;
        {
            std::lock_guard<std::mutex> hold(lock);
            skip = first_failure[item.job] < i;
        }
        run_result result;
        if (skip)
            result.failure = "not run after an earlier failure";
        else if (options.cancel != nullptr && options.cancel->load())
            result.end = run_end::cancelled;
        else
            result = run_sweep(coordinates[item.job], jobs[item.job],
                               step_reynolds(jobs[item.job], item.step), item.sweep, context);
        std::lock_guard<std::mutex> hold(lock);
        if (result.end == run_end::failed)
            first_failure[item.job] = std::min(first_failure[item.job], i);
        results[i] = std::move(result);
        ran[i] = 1;
        advance();
    };

    {
        std::lock_guard<std::mutex> hold(lock);
        advance();  // jobs before the first run
    }
    parallel_for(items.size(), options.workers, body, options.cancel);
    // Cancelled: the jobs from the first one not complete on are cancelled,
    // unless they had failed already.
    std::lock_guard<std::mutex> hold(lock);
    for (; front < count; ++front) {
        polar_outcome& outcome = outcomes[front];
        if (outcome.state != polar_state::failed) outcome.state = polar_state::cancelled;
        if (finished) finished(front, outcome);
    }
    return "";
}

xfoil_polar_maker::xfoil_polar_maker(const xfoil_options& options) : options_(options) {}

int xfoil_polar_maker::make(const job_polar& job, polar& target,
                            const polar_progress& progress) const {
    polar_step step;
    if (progress) step = [&progress](std::size_t, int k, int steps) { progress(k, steps); };
    polar_state state = polar_state::not_run;
    generate_polars({job}, {&target}, options_, step,
                    [&state](std::size_t, const polar_outcome& o) { state = o.state; });
    return state == polar_state::done ? 0 : 1;
}
