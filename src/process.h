// Starting an outside program with a file on its standard input, without a
// shell, and waiting for it.
#ifndef TWIRLO_PROCESS_H
#define TWIRLO_PROCESS_H

#include <string>

class child_process {
public:
    child_process() = default;
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;
    ~child_process();  // waits for a program still running

    // Starts `program` (looked up on PATH) with `input_file` on its standard
    // input and its output discarded. Returns false when it cannot be started.
    bool start(const std::string& program, const std::string& input_file);
    // Waits for the program to end; returns its exit status, or -1.
    int wait();

private:
    long pid_ = -1;
};

#endif
