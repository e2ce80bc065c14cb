// Xvfb writes the number of the display it chose to the descriptor named by
// -displayfd once it accepts connections; -noreset keeps it from resetting
// when its last client leaves, which would refuse a client arriving then.
#include "platform/xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>

namespace {

// How long a server may take to end after it was asked to.
const double stop_seconds = 5;

// Reads from fd until a line end or its end, at most `seconds` in all.
// Returns what was read, without the line end.
std::string read_line_from(int fd, double seconds) {
    using clock_type = std::chrono::steady_clock;
    const auto deadline = clock_type::now() + std::chrono::duration_cast<clock_type::duration>(
                                                  std::chrono::duration<double>(seconds));
    std::string text;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now())
                .count();
        if (left <= 0) return text;
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return text;
        char buffer[64];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = text.find('\n');
        if (end != std::string::npos) return text.substr(0, end);
    }
}

}  // namespace

bool x_server::start(std::string& error, double seconds) {
    stop();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "Xvfb could not be started (no pipe for its display number)";
        return false;
    }
    spawn_options options;
    options.argv = {"Xvfb",     "-displayfd", "3", "-nolisten",   "tcp",
                    "-noreset", "-screen",    "0", "1280x1024x24"};
    options.descriptor_3 = fds[1];
    // Asked to end, so that it removes its lock file and socket.
    options.parent_death_signal = SIGTERM;
    const bool started = server_.start(options, error);
    if (!started) error = "Xvfb could not be started (" + error + ")";
    close(fds[1]);
    const std::string number = started ? read_line_from(fds[0], seconds) : "";
    close(fds[0]);
    if (!started) return false;
    bool valid = !number.empty();
    for (char c : number) valid = valid && std::isdigit(static_cast<unsigned char>(c));
    if (!valid) {
        error = "Xvfb did not start: it named no display within " +
                std::to_string(static_cast<int>(seconds)) + " s";
        stop();
        return false;
    }
    display_ = ":" + number;
    return true;
}

void x_server::stop() {
    display_.clear();
    if (!server_.running()) return;
    server_.signal_group(SIGTERM);
    server_.wait_for(stop_seconds, nullptr);
}
