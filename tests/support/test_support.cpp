#include "test_support.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

scratch_dir::scratch_dir() {
    previous_ = fs::current_path().string();
    std::random_device rd;
    for (;;) {
        fs::path p = fs::temp_directory_path() / ("twirlo-test-" + std::to_string(rd()));
        if (fs::create_directory(p)) {
            path_ = p.string();
            break;
        }
    }
    fs::current_path(path_);
}

scratch_dir::~scratch_dir() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::remove_all(path_, ec);
}

void write_file(const std::string& name, const std::string& content) {
    std::ofstream out(name, std::ios::binary);
    out << content;
}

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

std::string source_dir() { return TWIRLO_SOURCE_DIR; }
std::string binary_dir() { return TWIRLO_BINARY_DIR; }
