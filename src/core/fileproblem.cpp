// Why a file cannot be read or written, as stat and access tell.
#include "core/fileproblem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

std::string system_text(int error) { return std::generic_category().message(error); }

std::string read_problem(const std::string& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return system_text(errno);
    if (S_ISDIR(st.st_mode)) return system_text(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (::access(file.c_str(), R_OK) != 0) return system_text(errno);
    return "";
}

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
