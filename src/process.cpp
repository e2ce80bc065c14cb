// Starting an outside program with posix_spawnp: the program is looked up on
// PATH, its standard input comes from a file, its output goes to /dev/null,
// and it inherits this program's environment (XFOIL needs DISPLAY).
#include "process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

extern char** environ;

child_process::~child_process() { wait(); }

bool child_process::start(const std::string& program, const std::string& input_file) {
    wait();  // one program at a time per object
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    bool ok = posix_spawn_file_actions_addopen(&actions, 0, input_file.c_str(), O_RDONLY, 0) == 0 &&
              posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
              posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0;
    if (ok) {
        std::vector<char> name(program.begin(), program.end());
        name.push_back('\0');
        char* argv[] = {name.data(), nullptr};
        pid_t pid = -1;
        ok = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
        if (ok) pid_ = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
    return ok;
}

int child_process::wait() {
    if (pid_ < 0) return -1;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(static_cast<pid_t>(pid_), &status, 0);
    } while (r < 0 && errno == EINTR);
    pid_ = -1;
    if (r < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
