// A private X server (Xvfb) for outside programs that need a display: started
// on a display number it picks itself, reachable only through its local
// socket, and stopped when the object goes.
#ifndef TWIRLO_XSERVER_H
#define TWIRLO_XSERVER_H

#include <string>

#include "platform/process.h"

class x_server {
public:
    x_server() = default;
    x_server(const x_server&) = delete;
    x_server& operator=(const x_server&) = delete;
    ~x_server() { stop(); }

    // Starts Xvfb (looked up on PATH) and waits at most `seconds` for it to
    // name its display. Returns false, with the reason in `error`, when it
    // does not start.
    bool start(std::string& error, double seconds = 10);
    // The display of the running server (":N"), "" when none runs.
    const std::string& display() const { return display_; }
    // Stops the server; nothing when none runs.
    void stop();

private:
    child_process server_;
    std::string display_;
};

#endif
