// The change watch over inotify: one instance per watch, a watch on every
// file and every directory on its way, every notice counted as a change.
#include "platform/filewatch.h"

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A file system whose files change only through this machine's kernel, which
// then tells the watches.
bool local_file_system(const std::string& path) {
    struct statfs fs;
    return ::statfs(path.c_str(), &fs) == 0 &&
           file_watch::local_file_system_type(static_cast<unsigned long>(fs.f_type));
}

// What a directory watch takes: entries made, removed or renamed, and changes
// to the directory itself (its permissions decide whether files can be read).
const std::uint32_t directory_events =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB;
// What a file watch takes: writes, truncation, times, mode, links, removal.
const std::uint32_t file_events =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

enum class path_watch {
    watched,  // the path is watched
    absent,   // nothing deeper can exist until the watched parent changes
    refused   // this path's changes cannot all be noticed
};

}  // namespace

bool file_watch::local_file_system_type(unsigned long type) {
    switch (type) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

file_watch::file_watch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

file_watch::~file_watch() {
    if (fd_ >= 0) ::close(fd_);
}

bool file_watch::add(const std::string& filename) {
    std::lock_guard<std::mutex> hold(lock_);
    if (fd_ < 0 || filename.empty()) return false;
    // Top down, so that whatever happens to a path after its parent is
    // watched is noticed: the root or the working directory first.
    const bool absolute = filename[0] == '/';
    if (!add_path(absolute ? "/" : ".", true)) return false;
    std::size_t from = absolute ? 1 : 0;
    while (from < filename.size()) {
        const std::size_t slash = filename.find('/', from);
        const bool last = slash == std::string::npos;
        if (!last && slash == from) {  // "//"
            from = slash + 1;
            continue;
        }
        const std::string path = filename.substr(0, last ? std::string::npos : slash);
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
        if (S_ISLNK(st.st_mode)) return false;
        const bool directory = S_ISDIR(st.st_mode);
        if (!last && !directory) return true;  // the name cannot be opened
        if (!add_path(path, directory)) return false;
        if (last) break;
        from = slash + 1;
    }
    return true;
}

bool file_watch::add_path(const std::string& path, bool directory) {
    if (!local_file_system(path)) return false;
    const std::uint32_t events = directory ? directory_events | IN_ONLYDIR : file_events;
    return inotify_add_watch(fd_, path.c_str(), events | IN_DONT_FOLLOW | IN_MASK_ADD) >= 0;
}

std::uint64_t file_watch::changes() {
    std::lock_guard<std::mutex> hold(lock_);
    if (fd_ < 0) return ++changes_;
    alignas(inotify_event) char notices[4096];
    bool changed = false;
    for (;;) {
        const ssize_t n = ::read(fd_, notices, sizeof notices);
        if (n > 0) {
            changed = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Nothing more waiting; any other answer leaves nothing to trust.
        if (!(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) changed = true;
        break;
    }
    if (changed) ++changes_;
    return changes_;
}
