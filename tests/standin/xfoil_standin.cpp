// Stands in for XFOIL in tests. Reads a command script on standard input,
// echoes it to standard output, and takes the line after "pacc" as its output
// file name <out> (in its working directory, where XFOIL writes it). The
// test's files live in the directory named by XFOIL_STANDIN_DIR (default: the
// working directory), called <dir> below. In <dir> it
// - appends "<out> <Reynolds number as written after 'v '>" to runs.log;
// - keeps a copy of its standard input as <out>.script, the file its load
//   command names as <out>.coordinates, and its working directory's path and
//   file names, one per line, as <out>.where;
// - when the file named by the load command is missing or empty, prints
//   XFOIL's "LOAD NOT COMPLETED" and ends without output;
// - when XFOIL_STANDIN_HANG holds that Reynolds number (or "all"), starts a
//   helper process that sleeps for ever, writes both process ids to
//   <dir>/hung.pids, and sleeps for ever itself;
// - when XFOIL_STANDIN_HELPER holds that Reynolds number (or "all"), starts a
//   helper process that sleeps for ever, appends its id to <dir>/helper.pids
//   and goes on as usual (a helper left behind by a run that ends normally);
// - when XFOIL_STANDIN_CRASH holds that Reynolds number (or "all"), aborts;
// - when XFOIL_STANDIN_FLOOD holds that Reynolds number (or "all"), prints
//   without end;
// - when a file "expect_overlap" exists, announces itself with <out>.started
//   and waits (at most 5 s) for both sweeps' markers, writing no output when
//   the other run does not start meanwhile (markers are not removed: one
//   Reynolds number per test);
// - copies <out>.fixture to <out> when that file exists (else writes nothing).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path dir;

bool wait_for_both_sweeps() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(dir / "polars_pos.tmp.started") &&
            fs::exists(dir / "polars_neg.tmp.started"))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool selected(const char* variable, const std::string& reynolds) {
    const char* value = std::getenv(variable);
    return value != nullptr && (std::string(value) == "all" || reynolds == value);
}

[[noreturn]] void sleep_for_ever() {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(60));
}

}  // namespace

int main() {
    const char* given = std::getenv("XFOIL_STANDIN_DIR");
    dir = given != nullptr ? fs::path(given) : fs::current_path();

    std::ostringstream all;
    all << std::cin.rdbuf();
    const std::string script = all.str();

    std::cout << " XFOIL stand-in\n";
    std::istringstream lines(script);
    std::string line, output, reynolds, load;
    bool after_pacc = false;
    while (std::getline(lines, line)) {
        std::cout << " c> " << line << "\n";
        if (after_pacc && output.empty()) output = line;
        after_pacc = line == "pacc";
        if (line.rfind("v ", 0) == 0) reynolds = line.substr(2);
        if (line.rfind("load ", 0) == 0) load = line.substr(5);
    }
    std::cout.flush();
    if (output.empty()) return 1;

    std::ofstream(dir / (output + ".script"), std::ios::binary) << script;
    std::ofstream(dir / "runs.log", std::ios::app) << output << ' ' << reynolds << '\n';
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(fs::current_path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::ofstream where(dir / (output + ".where"));
        where << fs::current_path().string() << '\n';
        for (const std::string& n : names) where << n << '\n';
    }
    std::error_code ec;
    if (!fs::exists(load) || fs::file_size(load, ec) == 0) {
        std::cout << " *** LOAD NOT COMPLETED ***\n";
        return 0;
    }
    fs::copy_file(load, dir / (output + ".coordinates"), fs::copy_options::overwrite_existing, ec);

    if (selected("XFOIL_STANDIN_HANG", reynolds)) {
        const pid_t helper = fork();
        if (helper == 0) sleep_for_ever();
        std::ofstream(dir / "hung.pids", std::ios::app) << getpid() << '\n' << helper << '\n';
        std::cout << " hanging at Reynolds number " << reynolds << std::endl;
        sleep_for_ever();
    }
    if (selected("XFOIL_STANDIN_HELPER", reynolds)) {
        const pid_t helper = fork();
        if (helper == 0) sleep_for_ever();
        std::ofstream(dir / "helper.pids", std::ios::app) << helper << '\n';
    }
    if (selected("XFOIL_STANDIN_CRASH", reynolds)) {
        std::cout << " crashing at Reynolds number " << reynolds << std::endl;
        std::abort();
    }

    if (selected("XFOIL_STANDIN_FLOOD", reynolds)) {
        const std::string junk(1023, 'x');
        for (;;) std::cout << junk << '\n';
    }

    if (fs::exists(dir / "expect_overlap")) {
        std::ofstream(dir / (output + ".started")) << "started\n";
        if (!wait_for_both_sweeps()) return 1;
    }

    if (fs::exists(dir / (output + ".fixture")))
        fs::copy_file(dir / (output + ".fixture"), output, fs::copy_options::overwrite_existing,
                      ec);
    return 0;
}
