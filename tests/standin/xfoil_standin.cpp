// Stands in for XFOIL in tests. Reads a command script on standard input and
// takes the line after "pacc" as its output file name <out>. Then, in the
// working directory:
// - appends "<out> <Reynolds number as written after 'v '>" to runs.log;
// - keeps a copy of its standard input as <out>.script;
// - when a file "expect_overlap" exists, announces itself with <out>.started
//   and waits (at most 5 s) for both sweeps' markers, writing no output when
//   the other run does not start meanwhile (markers are not removed: one
//   Reynolds number per test);
// - copies <out>.fixture to <out> when that file exists (else writes nothing).
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

bool wait_for_both_sweeps() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists("polars_pos.tmp.started") && fs::exists("polars_neg.tmp.started")) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

int main() {
    std::ostringstream all;
    all << std::cin.rdbuf();
    const std::string script = all.str();

    std::istringstream lines(script);
    std::string line, output, reynolds;
    bool after_pacc = false;
    while (std::getline(lines, line)) {
        if (after_pacc && output.empty()) output = line;
        after_pacc = line == "pacc";
        if (line.rfind("v ", 0) == 0) reynolds = line.substr(2);
    }
    if (output.empty()) return 1;

    std::ofstream(output + ".script", std::ios::binary) << script;
    std::ofstream("runs.log", std::ios::app) << output << ' ' << reynolds << '\n';

    if (fs::exists("expect_overlap")) {
        std::ofstream(output + ".started") << "started\n";
        if (!wait_for_both_sweeps()) return 1;
    }

    std::error_code ec;
    if (fs::exists(output + ".fixture")) fs::copy_file(output + ".fixture", output, fs::copy_options::overwrite_existing, ec);
    return 0;
}
