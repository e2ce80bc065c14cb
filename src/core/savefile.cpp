// Atomic saves: a temporary file in the target's directory, checked writes,
// fsync, close, rename over the target.
#include "core/savefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>

namespace {

std::atomic<unsigned long> temp_counter{0};

// The temporary file's name keeps at most this much of the target's name, so
// that it stays within the length a directory entry may have.
const std::size_t temp_stem_length = 64;
const int temp_name_tries = 100;

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// As many links as the system follows in one path before it gives up.
const int max_link_hops = 40;

// The file that a save replaces: a symbolic link is followed, so that the
// file it points to gets the new content and the link stays; a dangling
// link's target is created. "" with errno ELOOP for a loop of links.
std::string resolve_target(const std::string& filename) {
    std::string path = filename;
    for (int hop = 0; hop <= max_link_hops; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), &link[0], link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return path;
        link.resize(static_cast<std::size_t>(n));
        path = link[0] == '/' ? link : directory_of(path) + "/" + link;
    }
    errno = ELOOP;
    return "";
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name in dir that no file has yet: ".<name>.<pid>-<count>-<clock>.part".
std::string temp_name(const std::string& dir, const std::string& base) {
    const unsigned long count = temp_counter.fetch_add(1);
    const unsigned long clock =
        static_cast<unsigned long>(std::clock()) ^ static_cast<unsigned long>(std::time(nullptr));
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld-%lu-%lx.part", static_cast<long>(::getpid()), count,
                  clock & 0xffffffUL);
    return dir + "/." + base.substr(0, temp_stem_length) + suffix;
}

void sync_directory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the rename is durable once the directory is; a failure here loses nothing
    ::close(fd);
}

// The temporary files of the saves in progress in this process, so that a
// program that must end at once can take them away (abandon_saves). Once
// abandoned, no save starts or completes any more.
struct saves_in_progress {
    std::mutex lock;
    std::set<std::string> temps;
    bool abandoned = false;
};

saves_in_progress& in_progress() {
    static saves_in_progress* saves = new saves_in_progress;  // lives until _exit
    return *saves;
}

}  // namespace

void abandon_saves() {
    saves_in_progress& saves = in_progress();
    saves.lock.lock();  // held for good: a save still running waits for ever
    saves.abandoned = true;
    for (const std::string& temp : saves.temps) ::unlink(temp.c_str());
    saves.temps.clear();
}

save_file::save_file(const std::string& filename) : target_(resolve_target(filename)) {
    if (filename.empty() || target_.empty()) return;
    struct stat old;
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    // Only a regular file is replaced, and only one that may be written:
    // a directory, a device or a read-only file stays as it is. Read-only
    // by its mode bits, so that it stays also for root, whom access()
    // lets write anything; access() adds what the bits do not tell (an
    // immutable file, another owner's).
    if (exists && !S_ISREG(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return;
    }
    if (exists && ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                   ::access(target_.c_str(), W_OK) != 0)) {
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) errno = EACCES;
        return;
    }
    const std::string dir = directory_of(target_);
    const std::string base = base_of(target_);
    if (base.empty()) return;
    if (base.size() > NAME_MAX) {  // the rename would refuse it at the end
        errno = ENAMETOOLONG;
        return;
    }
    std::lock_guard<std::mutex> hold(in_progress().lock);
    if (in_progress().abandoned) {
        errno = ECANCELED;
        return;
    }
    for (int i = 0; i < temp_name_tries && fd_ < 0; ++i) {
        temp_ = temp_name(dir, base);
        // Mode 0666 less the umask, as for any new file; an existing file's
        // owner and mode are carried over below.
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        temp_.clear();  // errno tells why
        return;
    }
    in_progress().temps.insert(temp_);
    if (exists) {
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::fchown(fd_, old.st_uid, old.st_gid) != 0) {
            // Not allowed to give the file away: it stays ours.
        }
        ::fchmod(fd_, old.st_mode & 07777);
    }
}

save_file::~save_file() { discard(); }

void save_file::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (temp_.empty()) return;
    std::lock_guard<std::mutex> hold(in_progress().lock);
    if (in_progress().temps.erase(temp_) > 0) ::unlink(temp_.c_str());
    temp_.clear();
}

bool save_file::write(std::string_view text) {
    if (fd_ < 0) return false;
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            discard();
            failed_ = true;
            errno = err;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

save_status save_file::commit(std::string_view text) {
    if (fd_ < 0) return failed_ ? save_status::not_written : save_status::not_opened;
    if (!write(text)) return save_status::not_written;  // errno tells why
    const bool flushed = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    bool renamed = false;
    {
        // Renamed whole or not at all when the program is abandoning its saves.
        std::lock_guard<std::mutex> hold(in_progress().lock);
        renamed = flushed && closed && in_progress().temps.count(temp_) > 0 &&
                  ::rename(temp_.c_str(), target_.c_str()) == 0;
        if (renamed) in_progress().temps.erase(temp_);
    }
    if (!renamed) {
        const int err = errno;
        discard();
        errno = err;
        return save_status::not_written;
    }
    temp_.clear();
    sync_directory(directory_of(target_));
    return save_status::saved;
}

save_status save_text(const std::string& filename, std::string_view text) {
    save_file file(filename);
    if (!file.opened()) return save_status::not_opened;
    return file.commit(text);
}
