// twirlo-exec: starts an outside program for this program's process code, so
// that the program, and whatever it starts itself, ends with the process that
// started it. posix_spawn cannot set a parent-death signal between fork and
// exec, and the signal would not reach the program's own children anyway. So
// the launcher, spawned in the program's place (in the program's new process
// group), asks for a signal when its parent dies, starts the program and
// waits for it: when the parent is gone it sends SIGNAL to the whole process
// group, and otherwise ends as the program ended (the same exit status, or
// the same signal).
//
//   twirlo-exec PARENT-PID SIGNAL FILE-SIZE-LIMIT PROGRAM [ARGUMENT...]
//
// PARENT-PID is the starting process: when it has ended already the
// launcher ends at once. FILE-SIZE-LIMIT is in bytes, 0 for none; a program
// that writes beyond it gets SIGXFSZ. PROGRAM is a path, not looked up.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

const int launch_failed = 127;  // the shells' status for a program not run
// What the launcher itself gets when its parent dies: caught, never fatal.
const int parent_gone = SIGTERM;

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

// Ends the launcher as the program ended.
[[noreturn]] void end_as(int status) {
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(launch_failed);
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
    // The signals are taken one by one below, never by a handler.
    sigset_t waited, old;
    sigemptyset(&waited);
    sigaddset(&waited, parent_gone);
    sigaddset(&waited, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &waited, &old);
    if (::prctl(PR_SET_PDEATHSIG, parent_gone, 0, 0, 0) != 0) {
        say("cannot set the parent-death signal for", argv[4]);
        return launch_failed;
    }
    // The parent may have ended before the signal was set: then it never comes.
    auto orphaned = [parent] { return static_cast<unsigned long long>(::getppid()) != parent; };
    if (orphaned()) return launch_failed;
    if (limit > 0) {
        const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0) {
            say("cannot limit the file size of", argv[4]);
            return launch_failed;
        }
    }
    const pid_t program = ::fork();
    if (program < 0) {
        say("cannot start", argv[4]);
        return launch_failed;
    }
    if (program == 0) {
        ::sigprocmask(SIG_SETMASK, &old, nullptr);
        ::execv(argv[4], argv + 4);
        say("cannot run", argv[4]);
        ::_exit(launch_failed);
    }
    int signals_sent = 0;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(program, &status, WNOHANG);
        if (r == program) end_as(status);
        if (r < 0 && errno != EINTR) return launch_failed;
        // A SIGTERM to the group reaches the launcher too: only a parent
        // that is gone makes it act.
        siginfo_t info;
        if (!orphaned()) {
            ::sigwaitinfo(&waited, &info);
            continue;
        }
        // The parent is gone: the group gets the signal, and SIGKILL when it
        // has not ended a few seconds later.
        ::kill(0, signals_sent++ == 0 ? static_cast<int>(signal) : SIGKILL);
        const timespec grace{5, 0};
        ::sigtimedwait(&waited, &info, &grace);
    }
}
