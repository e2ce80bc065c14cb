// Entry of twirlo-cli. The command runs on a thread of its own while this
// thread waits for it and for the stop signals: Ctrl-C (SIGINT), SIGTERM and
// SIGHUP (a closed terminal, a dropped connection). On a signal a running
// batch is asked to stop, so that its report says what was done. A command
// that has not ended within a second (a long load, a DXF being written, an
// analysis) is ended at once: the temporary files of its saves in progress
// are removed first, so that every file is whole, old or new, and the
// programs it started (XFOIL, Xvfb) end with it by their parent-death signal.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>

#include "cli/cli.h"
#include "core/savefile.h"

namespace {

// How long a command may take to stop by itself after a signal.
const std::chrono::milliseconds stop_grace(600);
// How often the waiting thread looks whether the command has ended.
const long look_nanoseconds = 20 * 1000 * 1000;

// The signals that stop the program, blocked in every thread: this one
// takes them with sigtimedwait.
sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void say(const char* text) {
    if (::write(STDERR_FILENO, text, std::strlen(text)) < 0) {
        // nothing more can be said
    }
}

}  // namespace

int main(int argc, char** argv) {
    const sigset_t stops = stop_signals();
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);  // inherited by every thread made below
    static cancel_flag cancelled{false};
    std::atomic<bool> done{false};
    int status = cli_failed;
    const bool progress = isatty(STDERR_FILENO) == 1;
    std::thread command([&] {
        status = cli_main(argc, argv, std::cout, std::cerr, progress, &cancelled);
        std::cout.flush();
        done.store(true);
    });
    bool stopped = false;
    while (!done.load()) {
        const timespec slice{0, look_nanoseconds};
        if (sigtimedwait(&stops, nullptr, &slice) > 0) {
            stopped = true;
            break;
        }
    }
    if (stopped) {
        cancelled.store(true);
        const auto deadline = std::chrono::steady_clock::now() + stop_grace;
        while (!done.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done.load()) {
            abandon_saves();
            if (progress) say("\n");  // below the progress line
            say("twirlo-cli: stopped; files being written were left as they were\n");
            ::_exit(cli_failed);
        }
    }
    command.join();
    return status;
}
