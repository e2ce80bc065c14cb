// Entry of twirlo-cli: Ctrl-C (SIGINT) and SIGTERM ask a running batch to
// stop instead of ending the program at once, so that no file is left half
// written and the report says what was done.
#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "cli/cli.h"

namespace {

cancel_flag cancelled{false};
static_assert(cancel_flag::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void on_stop_signal(int) { cancelled.store(true); }

}  // namespace

int main(int argc, char** argv) {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return cli_main(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) == 1, &cancelled);
}
