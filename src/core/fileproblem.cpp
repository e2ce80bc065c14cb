// Why a file cannot be read or written, as stat and access tell.
#include "core/fileproblem.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#include "core/textio.h"

// Finds out why a file cannot be read or written by asking the system about its type, its
// permissions and its size or the space left, and returns the first obstacle as text. errno is
// turned into text before another system call can overwrite it. An empty result describes only the
// moment of asking, so opening the file can still fail.
std::string system_text(int error) { return std::generic_category().message(error); }

std::string read_problem(const std::string& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return system_text(errno);
    if (S_ISDIR(st.st_mode)) return system_text(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (::access(file.c_str(), R_OK) != 0) return system_text(errno);
    if (static_cast<unsigned long long>(st.st_size) > max_text_size)
        return "it is larger than 1 GiB, the most a file may hold";
    return "";
}

std::string write_problem(const std::string& file) {
    struct stat st;
    const bool exists = ::stat(file.c_str(), &st) == 0;
    // A file that does not exist yet can still be written, so other stat failures are left to the
    // directory checks below.
    if (!exists && errno == ELOOP) return system_text(ELOOP);
    if (exists && S_ISDIR(st.st_mode)) return system_text(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) return "not a regular file";
    // The mode bits are looked at separately because access grants root writing even when no write
    // bit is set.
    if (exists && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "the file is read-only";
    if (exists && ::access(file.c_str(), W_OK) != 0)
        return system_text(errno) + (errno == EPERM ? " (is the file immutable?)" : "");
    if (std::filesystem::path(file).filename().string().size() > NAME_MAX)
        return system_text(ENAMETOOLONG);
    std::string dir = std::filesystem::path(file).parent_path().string();
    if (dir.empty()) dir = ".";
    if (::stat(dir.c_str(), &st) != 0) return system_text(errno);
    if (!S_ISDIR(st.st_mode)) return system_text(ENOTDIR);
    if (::access(dir.c_str(), W_OK) != 0) return system_text(errno);
    struct statvfs fs;
    if (::statvfs(dir.c_str(), &fs) == 0 && (::geteuid() == 0 ? fs.f_bfree : fs.f_bavail) == 0)
        return system_text(ENOSPC);  // root may still use the blocks kept for it
    return "";
}
