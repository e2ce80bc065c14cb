// twirlo-exec: starts an outside program for this program's process code, so
// that the program ends with the process that started it. posix_spawn cannot
// set a parent-death signal between fork and exec; this launcher, spawned in
// the program's place, sets it on itself and then replaces itself by the
// program (the signal survives exec), with a limit on the size of the files
// it writes when one is given.
//
//   twirlo-exec PARENT-PID SIGNAL FILE-SIZE-LIMIT PROGRAM [ARGUMENT...]
//
// PARENT-PID is the starting process: when it has ended already (before the
// signal was set) the launcher ends at once. SIGNAL is sent to the program
// when its parent ends. FILE-SIZE-LIMIT is in bytes, 0 for none; a program
// that writes beyond it gets SIGXFSZ. PROGRAM is a path, not looked up.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

const int launch_failed = 127;  // the shells' status for a program not run

bool to_number(const char* text, unsigned long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

void say(const char* what, const char* program) {
    const char* reason = std::strerror(errno);
    for (const char* part : {"twirlo-exec: ", what, " ", program, ": ", reason, "\n"})
        if (::write(STDERR_FILENO, part, std::strlen(part)) < 0) return;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long long parent = 0, signal = 0, limit = 0;
    if (argc < 5 || !to_number(argv[1], parent) || !to_number(argv[2], signal) ||
        !to_number(argv[3], limit) || signal < 1 || signal > 64) {
        errno = EINVAL;
        say("usage:", "PARENT-PID SIGNAL FILE-SIZE-LIMIT PROGRAM [ARGUMENT...]");
        return launch_failed;
    }
    if (::prctl(PR_SET_PDEATHSIG, static_cast<unsigned long>(signal), 0, 0, 0) != 0) {
        say("cannot set the parent-death signal for", argv[4]);
        return launch_failed;
    }
    // The parent may have ended before the signal was set: then it never comes.
    if (static_cast<unsigned long long>(::getppid()) != parent) return launch_failed;
    if (limit > 0) {
        const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0) {
            say("cannot limit the file size of", argv[4]);
            return launch_failed;
        }
    }
    ::execv(argv[4], argv + 4);
    say("cannot run", argv[4]);
    return launch_failed;
}
