#include "test_support.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

scratch_dir::scratch_dir() {
    previous_ = fs::current_path().string();
    std::random_device rd;
    for (;;) {
        fs::path p = fs::temp_directory_path() / ("twirlo-test-" + std::to_string(rd()));
        // False means the name is already taken, so another number is drawn; other failures throw.
        if (fs::create_directory(p)) {
            path_ = p.string();
            break;
        }
    }
    fs::current_path(path_);
}

scratch_dir::~scratch_dir() {
    std::error_code ec;
    // Leaves the directory before deleting it; the error codes keep the destructor from throwing.
    fs::current_path(previous_, ec);
    fs::remove_all(path_, ec);
}

void write_file(const std::string& name, const std::string& content) {
    std::ofstream out(name, std::ios::binary);
    out << content;
}

// A file that cannot be opened reads as empty, which process_ends relies on.
std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> read_lines(const std::string& name) {
    std::vector<std::string> lines;
    std::ifstream in(name, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool file_exists(const std::string& name) { return fs::exists(name); }

env_override::env_override(const std::string& name, const char* value) : name_(name) {
    const char* old = std::getenv(name.c_str());
    had_ = old != nullptr;
    // Copied before setenv or unsetenv can invalidate the pointer; had_ tells an empty value from
    // an unset one.
    if (had_) old_ = old;
    if (value != nullptr)
        setenv(name.c_str(), value, 1);
    else
        unsetenv(name.c_str());
}

env_override::~env_override() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

std::string install_xfoil_standin() {
    setenv("XFOIL_STANDIN_DIR", fs::current_path().c_str(), 1);
    fs::create_directory("bin");
    // Throws if the link exists, so install once per directory.
    fs::create_symlink(std::string(TWIRLO_STANDIN_DIR) + "/xfoil_standin", "bin/xfoil");
    return fs::absolute("bin").string();
}

void write_xfoil_fixture(const std::string& output, const std::vector<double>& angles) {
    std::string text;
    for (int i = 0; i < 12; ++i) text += " heading\n";
    for (double a : angles) {
        std::string line = "  " + std::to_string(a) + "   0.5000   0.01000   0.00500  -0.0500";
        // Angle 5 gives 48 characters, padded to 70 with the last one set to 1.
        line.resize(70, ' ');
        line.back() = '1';
        text += line + "\n";
    }
    write_file(output + ".fixture", text);
}

bool process_ends(int pid) {
    for (int i = 0; i < 500; ++i) {
        const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        // Searches from the end because the name may itself contain a parenthesis; in "12 (a) b) Z
        // 1" the state is Z.
        const std::size_t close = stat.rfind(')');  // the state follows the name in parentheses
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string source_dir() { return TWIRLO_SOURCE_DIR; }
std::string binary_dir() { return TWIRLO_BINARY_DIR; }

in_data_dir::in_data_dir() : previous_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(source_dir() + "/data");
}

in_data_dir::~in_data_dir() { std::filesystem::current_path(previous_); }

bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}
