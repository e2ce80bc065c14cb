// The one piece every reader harness shares: the readers take a file name,
// so each input is written to a scratch file first.
#ifndef TWIRLO_FUZZ_FILE_H
#define TWIRLO_FUZZ_FILE_H

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// The input as a file; its name stays the same for the whole run. It lies
// in TMPDIR, else in memory (/dev/shm) where there is such a place: a disk
// file system may flush a file that is truncated and written again at every
// close, which slows the run down a hundredfold.
inline const std::string& fuzz_file(const std::uint8_t* data, std::size_t size) {
    static const std::string name = [] {
        const char* tmp = std::getenv("TMPDIR");
        if (tmp == nullptr) tmp = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string dir = std::string(tmp) + "/twirlo-fuzz-XXXXXX";
        if (::mkdtemp(&dir[0]) == nullptr) std::abort();
        return dir + "/input";
    }();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return name;
}

#endif
