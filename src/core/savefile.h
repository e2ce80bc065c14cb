// Saving a file so that it is never left half written: the new content goes
// to a temporary file next to the target, every write and the close are
// checked and the data is flushed to disk, and only then is the temporary
// file renamed over the target. On any failure the temporary file is
// removed and the old file keeps its content byte for byte.
#ifndef TWIRLO_SAVEFILE_H
#define TWIRLO_SAVEFILE_H

#include <string>
#include <string_view>

// The result of a save; the values are what the writers return.
enum class save_status : int {
    saved = 0,
    not_opened = 1,   // the file cannot be created there (or is no regular file)
    not_written = 2,  // a write, the flush to disk, the close or the rename failed
};

inline int to_result(save_status s) { return static_cast<int>(s); }

// One save in two steps, for writers that must know that the file can be
// created before they change anything (a failed open leaves their object as
// it was): the constructor creates the temporary file, commit writes the
// text and puts it in place. A save that is not committed leaves no trace.
class save_file {
public:
    explicit save_file(const std::string& filename);
    ~save_file();
    save_file(const save_file&) = delete;
    save_file& operator=(const save_file&) = delete;

    bool opened() const { return fd_ >= 0; }
    // Writes text as the file's whole content and renames the temporary file
    // over the target. Once only.
    save_status commit(std::string_view text);
    // Writes text as the next part of the content, for writers that write as
    // they go; commit then writes the last part. False when the write failed:
    // the save is then given up (commit says not_written).
    bool write(std::string_view text);

private:
    void discard();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool failed_ = false;  // a write failed
};

// After a save that failed, errno tells why (EACCES for a read-only file,
// ELOOP for a loop of symbolic links, ENOSPC for a full disk, ...).

// Both steps at once.
save_status save_text(const std::string& filename, std::string_view text);

// For a program that must end at once (on a signal): removes the temporary
// files of the saves in progress and lets no save start or complete any
// more, so that the program can _exit leaving every file whole, old or new.
// Call it only right before ending the process.
void abandon_saves();

#endif
