// Notices of changes to files from the kernel (Linux inotify), so that a
// batch can tell with one look that none of the files its objects came from
// has changed, instead of looking at every file.
#ifndef TWIRLO_FILEWATCH_H
#define TWIRLO_FILEWATCH_H

#include <cstdint>
#include <mutex>
#include <string>

#include "core/changewatch.h"

// Watches files and the directories on their way. Any change to a watched
// file's content or attributes, and any file or directory made, removed or
// renamed in a watched directory counts as a change, whichever file it
// concerns: a count that stays the same between two moments means that no
// watched file changed in between, nor which file a watched name names.
// Safe to use from several threads at once.
class file_watch : public change_watch {
public:
    file_watch();
    ~file_watch() override;
    file_watch(const file_watch&) = delete;
    file_watch& operator=(const file_watch&) = delete;

    // Starts watching filename and every directory on its way (as far as
    // they exist). False when the watch could not tell every change: no
    // watches to be had, a symbolic link on the way, or a file system that
    // can be changed from elsewhere (network and user-space file systems).
    bool add(const std::string& filename) override;

    // The number of changes noticed so far (every notice waiting is taken).
    // A notice is queued before the call that made the change returns, so a
    // change made before this call is counted by it.
    std::uint64_t changes() override;

    // Whether the watch trusts files on a file system of this type (statfs's
    // f_type): those whose files change only through this machine's kernel.
    static bool local_file_system_type(unsigned long type);

private:
    bool add_path(const std::string& path, bool directory);

    std::mutex lock_;  // guards everything below
    int fd_ = -1;
    std::uint64_t changes_ = 0;
};

#endif
