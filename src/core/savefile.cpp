// Atomic saves: a temporary file in the target's directory, checked writes,
// fsync, close, rename over the target.
#include "core/savefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

std::atomic<unsigned long> temp_counter{0};

// The temporary file's name keeps at most this much of the target's name, so
// that it stays within the length a directory entry may have.
const std::size_t temp_stem_length = 64;
const int temp_name_tries = 100;

// The file that a save replaces: a symbolic link is followed, so that the
// file it points to gets the new content and the link stays.
std::string resolve_target(const std::string& filename) {
    struct stat st;
    if (::lstat(filename.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return filename;
    char* real = ::realpath(filename.c_str(), nullptr);
    if (real == nullptr) return filename;  // a dangling link: replaced itself
    std::string resolved(real);
    std::free(real);
    return resolved;
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name in dir that no file has yet: ".<name>.<pid>-<count>-<clock>.part".
std::string temp_name(const std::string& dir, const std::string& base) {
    const unsigned long count = temp_counter.fetch_add(1);
    const unsigned long clock = static_cast<unsigned long>(std::clock()) ^
                                static_cast<unsigned long>(std::time(nullptr));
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

}  // namespace

save_file::save_file(const std::string& filename) : target_(resolve_target(filename)) {
    if (filename.empty()) return;
    struct stat old;
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    // Only a regular file is replaced, and only one that may be written:
    // a directory, a device or a read-only file stays as it is.
    if (exists && (!S_ISREG(old.st_mode) || ::access(target_.c_str(), W_OK) != 0)) return;
    const std::string dir = directory_of(target_);
    const std::string base = base_of(target_);
    if (base.empty()) return;
    for (int i = 0; i < temp_name_tries && fd_ < 0; ++i) {
        temp_ = temp_name(dir, base);
        // Mode 0666 less the umask, as for any new file; an existing file's
        // owner and mode are carried over below.
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        temp_.clear();
        return;
    }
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
    if (!temp_.empty()) ::unlink(temp_.c_str());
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
            discard();
            failed_ = true;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

save_status save_file::commit(std::string_view text) {
    if (fd_ < 0) return failed_ ? save_status::not_written : save_status::not_opened;
    if (!write(text)) return save_status::not_written;
    const bool flushed = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!flushed || !closed || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        discard();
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
