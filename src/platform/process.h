// Starting an outside program without a shell, in a process group of its
// own, and waiting for it: without limit, or until a time limit or a cancel
// request, after which the whole group is killed.
#ifndef TWIRLO_PROCESS_H
#define TWIRLO_PROCESS_H

#include <signal.h>

#include <string>
#include <vector>

#include "core/cancel.h"

// How a program is started.
struct spawn_options {
    // The program (looked up on PATH when it holds no "/") and its arguments.
    std::vector<std::string> argv;
    // Its standard input; "" reads from /dev/null.
    std::string input_file;
    // Its standard output and error, both into this file (created or
    // truncated); "" discards them.
    std::string output_file;
    // Its working directory; "" keeps this program's.
    std::string directory;
    // Its environment as NAME=value entries; nullptr passes this program's.
    const std::vector<std::string>* environment = nullptr;
    // An open descriptor handed to the program as its descriptor 3; -1 none.
    int descriptor_3 = -1;
    // The signal the program gets when the thread that started it ends (this
    // program exits, is killed or crashes), so that no program outlives it.
    int parent_death_signal = SIGKILL;
    // The largest file the program may write, in bytes (its output file
    // included); beyond it the system ends it with SIGXFSZ. 0: no limit.
    unsigned long long file_size_limit = 0;
};

// How a program ended.
enum class exit_kind {
    exited,     // it ended by itself with an exit status
    signalled,  // a signal ended it (a crash)
    timed_out,  // it was killed at the time limit
    cancelled,  // it was killed on a cancel request
    not_run,    // nothing was started, or waiting failed
};

struct exit_info {
    exit_kind kind = exit_kind::not_run;
    int code = 0;  // exit status or signal number
};

class child_process {
public:
    child_process() = default;
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;
    ~child_process();  // kills a program still running and waits for it

    // Starts a program as `options` say. Returns false when it cannot be
    // started; `error` then holds the system's reason ("No such file or
    // directory").
    bool start(const spawn_options& options, std::string& error);
    // Waits for the program to end; returns its exit status, or -1.
    int wait();
    // Waits for the program to end, at most `seconds` (none when 0 or less)
    // and only until *cancel becomes true; then kills its process group.
    exit_info wait_for(double seconds, const cancel_flag* cancel);
    // Sends `signal` to the program's process group.
    void signal_group(int signal);
    bool running() const { return pid_ > 0; }

private:
    long pid_ = -1;
};

// The longest time limit that wait_for keeps, in seconds (about 31 years);
// a longer one, or one that is no number, means no limit.
constexpr double longest_wait_seconds = 1e9;

// The full path of `program` on PATH, or "" when it is not there.
std::string find_on_path(const std::string& program);

// This program's environment as NAME=value entries, with `name` set to
// `value` (added when it is missing).
std::vector<std::string> environment_with(const std::string& name, const std::string& value);

#endif
