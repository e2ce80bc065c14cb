// Starting an outside program with posix_spawn: the program is looked up on
// PATH and starts in a process group of its own, so that killing the group
// takes down whatever it started itself. It is started through the launcher
// twirlo-exec, which gives it a parent-death signal and a file size limit
// (posix_spawn has no step between fork and exec for them); without the
// launcher it is started directly.
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

// How long one look at a running program lasts while it is waited for: the
// delay with which a cancel request is noticed.
const std::chrono::milliseconds wait_slice(50);
// Without a process descriptor to wait on, the program is looked at this
// often instead.
const std::chrono::milliseconds poll_interval(5);

std::string error_text(int err) { return std::generic_category().message(err); }

const char* const launcher_name = "twirlo-exec";

// The launcher: next to the running program (where it is installed), else
// where the build made it; "" when neither exists.
std::string find_launcher() {
    std::error_code ec;
    std::vector<std::string> places;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string dir(self, static_cast<std::size_t>(n));
        dir.erase(dir.rfind('/') + 1);
        places.push_back(dir + launcher_name);
    }
#ifdef TWIRLO_LAUNCHER_BUILD_PATH
    places.emplace_back(TWIRLO_LAUNCHER_BUILD_PATH);
#endif
    for (const std::string& p : places)
        if (::access(p.c_str(), X_OK) == 0) return p;
    return "";
}

// The program's path as the launcher takes it: looked up on PATH when it
// holds no "/", and absolute, since the launcher may start in another
// working directory. "" when it is not on PATH.
std::string program_path(const std::string& program) {
    std::string path = program.find('/') == std::string::npos ? find_on_path(program) : program;
    if (path.empty() || path[0] == '/') return path;
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return "";
    return std::string(cwd) + "/" + path;
}

// The NUL-terminated pointers of a list of strings, as the spawn call takes.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// Whether process pid has ended, without reaping it (its process group stays
// valid until it is reaped).
bool has_ended(pid_t pid) {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    int r;
    do {
        r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (r < 0 && errno == EINTR);
    return r < 0 || info.si_pid == pid;  // an error: nothing left to wait for
}

// A descriptor that becomes readable when process pid ends, or -1 where the
// system has none.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Reaps process pid; its status, or -1 with status 0 when that fails.
int reap(pid_t pid, int& status) {
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) status = 0;
    return r < 0 ? -1 : 0;
}

}  // namespace

child_process::~child_process() {
    if (pid_ > 0) {
        signal_group(SIGKILL);
        wait();
    }
}

bool child_process::start(const spawn_options& options, std::string& error) {
    if (pid_ > 0) wait();  // one program at a time per object
    if (options.argv.empty()) {
        error = error_text(EINVAL);
        return false;
    }
    // Descriptor 3 of the program: a descriptor that is 3 already is moved
    // out of the way first, so that it can be duplicated onto 3.
    int fd3 = options.descriptor_3;
    int moved = -1;
    if (fd3 == 3) {
        moved = fcntl(fd3, F_DUPFD_CLOEXEC, 4);
        fd3 = moved;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    const std::string& in =
        options.input_file.empty() ? std::string("/dev/null") : options.input_file;
    const std::string& out =
        options.output_file.empty() ? std::string("/dev/null") : options.output_file;
    int err = posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    if (err == 0)
        err = posix_spawn_file_actions_addopen(&actions, 1, out.c_str(),
                                               O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err == 0) err = posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (err == 0 && options.descriptor_3 >= 0)
        err = fd3 < 0 ? errno : posix_spawn_file_actions_adddup2(&actions, fd3, 3);
    // After the files, so that their names are taken relative to this
    // program's working directory.
    if (err == 0 && !options.directory.empty())
        err = posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
    sigset_t none;
    sigemptyset(&none);
    if (err == 0)
        err = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    if (err == 0) err = posix_spawnattr_setpgroup(&attr, 0);
    if (err == 0) err = posix_spawnattr_setsigmask(&attr, &none);
    // Through the launcher when there is one: it takes the program's path.
    static const std::string launcher = find_launcher();
    std::vector<std::string> args = options.argv;
    if (err == 0 && !launcher.empty()) {
        const std::string program = program_path(args[0]);
        if (program.empty()) err = ENOENT;
        args[0] = program;
        args.insert(args.begin(), {launcher, std::to_string(::getpid()),
                                   std::to_string(options.parent_death_signal),
                                   std::to_string(options.file_size_limit)});
    }
    if (err == 0) {
        std::vector<std::string> env;
        if (options.environment != nullptr) env = *options.environment;
        std::vector<char*> argv = c_strings(args);
        std::vector<char*> envp = c_strings(env);
        pid_t pid = -1;
        err = posix_spawnp(&pid, args[0].c_str(), &actions, &attr, argv.data(),
                           options.environment != nullptr ? envp.data() : environ);
        if (err == 0) pid_ = pid;
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (moved >= 0) close(moved);
    if (err != 0) error = error_text(err);
    return err == 0;
}

int child_process::wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    const int r = reap(static_cast<pid_t>(pid_), status);
    pid_ = -1;
    if (r < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void child_process::signal_group(int signal) {
    if (pid_ > 0) kill(-static_cast<pid_t>(pid_), signal);
}

exit_info child_process::wait_for(double seconds, const cancel_flag* cancel) {
    exit_info result;
    if (pid_ <= 0) return result;
    const pid_t pid = static_cast<pid_t>(pid_);
    // A limit beyond longest_wait_seconds (or inf) would overflow the clock's
    // count of nanoseconds: it is no limit.
    const bool limited = seconds > 0 && seconds <= longest_wait_seconds;
    const auto deadline =
        clock_type::now() + std::chrono::duration_cast<clock_type::duration>(
                                std::chrono::duration<double>(limited ? seconds : 0));
    const int pidfd = open_pidfd(pid);
    for (;;) {
        if (has_ended(pid)) break;
        if (cancel != nullptr && cancel->load()) {
            result.kind = exit_kind::cancelled;
            break;
        }
        const auto now = clock_type::now();
        if (limited && now >= deadline) {
            result.kind = exit_kind::timed_out;
            break;
        }
        auto slice =
            pidfd >= 0 ? clock_type::duration(wait_slice) : clock_type::duration(poll_interval);
        if (limited && deadline - now < slice) slice = deadline - now;
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(slice).count();
            poll(&p, 1, static_cast<int>(ms) + 1);
        } else {
            std::this_thread::sleep_for(slice);
        }
    }
    if (pidfd >= 0) close(pidfd);
    // The program has ended or is about to be killed: either way nothing it
    // started may stay behind.
    signal_group(SIGKILL);
    int status = 0;
    const bool reaped = reap(pid, status) == 0;
    pid_ = -1;
    if (reaped && result.kind == exit_kind::not_run) {
        if (WIFEXITED(status)) {
            result.kind = exit_kind::exited;
            result.code = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.kind = exit_kind::signalled;
            result.code = WTERMSIG(status);
        }
    }
    return result;
}

std::string find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr || program.empty()) return "";
    std::string rest = path;
    for (;;) {
        const std::size_t colon = rest.find(':');
        std::string dir = rest.substr(0, colon);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) return "";
        rest.erase(0, colon + 1);
    }
}

std::vector<std::string> environment_with(const std::string& name, const std::string& value) {
    std::vector<std::string> env;
    const std::string prefix = name + "=";
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) env.emplace_back(*e);
    env.push_back(prefix + value);
    return env;
}
