// twirlo-cli as a user runs it: the built program started in a scratch copy
// of the sample data, its output, messages, files and exit status.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/batchmodes.h"
#include "core/airfoil.h"
#include "core/analysis.h"
#include "core/atmosphere.h"
#include "core/design.h"
#include "core/environment.h"
#include "core/polar.h"
#include "core/propeller.h"
#include "core/results.h"
#include "core/section.h"
#include "core/textio.h"
#include "core/version.h"
#include "platform/process.h"
#include "test_support.h"

// Runs the built command-line program as a child process and checks its exit status, output,
// messages and written files, either against fixed texts or against numbers computed in this
// process through the same model classes. The fixture copies the sample data into the current
// directory, so the relative paths in arguments and data files resolve there. The usual route is
// run_cli: it makes capture files, start_cli spawns the program, wait_for reaps it, and only then
// are the captures read and removed. Cases that must act while the program runs call start_cli and
// wait_for themselves. The child gets environ as it is at the spawn, so a variable must be changed
// before that.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The status of -1 stays when the program could not be started, so a check for 0, 1 or 2 fails
// instead of passing on an untouched result.
struct run_result {
    int status = -1;  // exit status; 128 + signal when ended by a signal
    std::string out;
    std::string err;
};

// Splits at newlines and drops them: "a\nb\n" and "a\nb" both give two lines, an empty line gives
// an empty string, and empty text gives no line. A lost final newline therefore goes unnoticed
// here; checks that care about it compare the whole text instead.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string capture_file(const char* what) {
    // mkstemps replaces the six X and creates the file in one step, so test processes running side
    // by side do not share a name. It has to be told the length of the suffix, because the X no
    // longer stand at the end of the name.
    std::string name = (fs::temp_directory_path() / "twirlo-cli-XXXXXX").string() + what;
    const int fd = mkstemps(name.data(), static_cast<int>(std::string(what).size()));
    // Only the name is needed: the child opens the file itself. Whoever asked for the capture file
    // also removes it.
    if (fd >= 0) close(fd);
    return name;
}

int wait_for(pid_t pid) {
    int status = 0;
    // waitpid can be interrupted by a signal before the child has ended. Without the repeat,
    // status would still hold 0, which decodes as a normal exit with status 0.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A program ended by SIGINT (2) gives 130 and one ended by SIGTERM (15) gives 143, the way
    // shells report it. This keeps a death by signal apart from the program's own statuses 0, 1
    // and 2.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Starts twirlo-cli with `args` in the working directory, standard input
// from /dev/null, standard output to `out` and standard error to `err`.
pid_t start_cli(const std::vector<std::string>& args, const std::string& out,
                const std::string& err) {
    // By convention the first argument is the program itself; the operands and options follow it.
    std::vector<std::string> all{TWIRLO_CLI};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of `all`, so that vector must neither change nor go out
    // of scope before posix_spawn has returned. The array ends with a null pointer, which is how
    // the child finds the end of its arguments.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The file actions run in the child, in the order added, before the program begins. The test
    // process keeps its own standard streams untouched.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // O_TRUNC empties a target that already exists. The target may also be a device such as
    // /dev/full, on which creating and truncating have no effect.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The same open serves a capture file and the slave side of a terminal. O_NOCTTY keeps that
    // terminal from becoming the child's controlling terminal, so stop signals reach the program
    // only through kill.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_RDWR | O_NOCTTY | O_CREAT, 0600);
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, and pid holds a process only
    // when it returns 0. For that reason the result is tested below, not pid.
    const int started = posix_spawn(&pid, TWIRLO_CLI, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

// Waits (up to ten seconds) until the program has started the thread that
// runs its command, which it does right after blocking the stop signals for
// the thread that waits for them: a signal sent before would end it by the
// default action, which a slow start (a sanitizer build on a loaded machine)
// makes likely. (The blocked mask itself cannot tell: while the waiting
// thread waits, the kernel shows the signals it waits for as unblocked.)
// False when the program never gets there.
bool wait_until_started(pid_t pid) {
    // The kernel's text on the process, one "Key: value" per line; this makes the check depend on
    // Linux.
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    for (int i = 0; i < 1000; ++i) {
        // Opened anew on every pass, because the text describes the process at the time of
        // reading. A file that cannot be opened yields no line and simply counts as not started
        // yet.
        std::ifstream in(status);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("Threads:", 0) == 0 && std::stoi(line.substr(8)) >= 2) return true;
        // 10 ms for each of the 1000 passes makes the ten seconds.
        usleep(10000);
    }
    return false;
}

// Runs twirlo-cli to its end; `stdout_to` replaces the captured output.
run_result run_cli(const std::vector<std::string>& args, const std::string& stdout_to = "") {
    // An empty `stdout_to` asks for a capture file. A given target, such as /dev/full or a file
    // that a later step reads, is passed on as it is, and r.out then stays empty.
    const std::string out = stdout_to.empty() ? capture_file(".out") : stdout_to;
    const std::string err = capture_file(".err");
    run_result r;
    const pid_t pid = start_cli(args, out, err);
    // The wait comes before the reads below: only after the program has ended are its files
    // complete.
    if (pid > 0) r.status = wait_for(pid);
    // Only a capture file made here is read and removed. A target named by the caller is left for
    // the caller.
    if (stdout_to.empty()) {
        r.out = read_file(out);
        fs::remove(out);
    }
    r.err = read_file(err);
    fs::remove(err);
    return r;
}

// Runs twirlo-cli with its standard error on a terminal; once `cue` has
// appeared there, sends `sig`. `out.err` gets what the terminal showed.
run_result run_on_terminal(const std::vector<std::string>& args, const std::string& cue, int sig) {
    run_result r;
    // The test holds the master side of a pseudo-terminal and the child gets the slave side as
    // standard error, so the program finds a real terminal there. If any step of the setup fails,
    // the result is returned with status -1.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return r;
    const std::string out = capture_file(".out");
    const pid_t pid = start_cli(args, out, ptsname(master));
    bool signalled = false;
    char buf[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        // A timeout or an interrupted poll only repeats the wait; the loop is left through the
        // read below.
        if (poll(&p, 1, 1000) <= 0) continue;
        const ssize_t n = read(master, buf, sizeof buf);
        // Once the last descriptor of the slave side is closed, Linux makes the read on the master
        // fail with EIO instead of returning 0. Both therefore count as the end.
        if (n <= 0) break;  // the program ended and closed the terminal
        r.err.append(buf, static_cast<std::size_t>(n));
        // The cue is looked for in all the text so far, because one read may end in the middle of
        // it. The cue then stays in the text, so the flag is what limits the signal to one.
        if (!signalled && r.err.find(cue) != std::string::npos) {
            kill(pid, sig);
            signalled = true;
        }
    }
    close(master);
    r.status = wait_for(pid);
    // Standard output went to a file rather than to the terminal, so it can be read in one piece
    // after the program has ended.
    r.out = read_file(out);
    fs::remove(out);
    return r;
}

// The command is optional, so both "Try 'twirlo-cli --help'" and "Try 'twirlo-cli dxf --help'"
// match. The class holds lower-case letters only: a command with a hyphen, such as import-polar,
// would not match.
const std::string try_line_pattern = "Try 'twirlo-cli ([a-z]+ )?--help' for more information\\.";

// A scratch copy of the sample data as the working directory.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        // Copying a directory this way copies its contents, so "propellers" and "environments" end
        // up directly in the current directory and not below a "data" folder.
        fs::copy(fs::path(source_dir()) / "data", fs::current_path(), fs::copy_options::recursive);
    }
    // As a member it is constructed before SetUp runs and destroyed after the test body, so it
    // spans the copying as well as the test.
    scratch_dir dir_;
};

// Both paths are relative to the scratch copy. The program quotes them as given, and several
// expected messages and the JSON text spell them out, so a change here needs the same change
// there.
const char* const sample_prop = "propellers/sample_10x6.prop";
const char* const sample_env = "environments/sample.env";

// What the analysis tab computes for a propeller and an environment file.
struct tab_analysis {
    // The members are open to the tests, which change env or prop in memory between loading and
    // run() to get the numbers expected for options such as --rpm or --altitude.
    propeller prop;
    environment env;
    station_results sta;
    results tot;

    tab_analysis(const std::string& prop_file, const std::string& env_file) {
        prop.load(prop_file);
        env.load(env_file);
    }
    // The order matters: bet fills the station results and sum_up adds them up into the totals.
    // Both containers are cleared first, so run() can be repeated on one object with other inputs.
    // Keep the object alive while the returned reference is in use, and take what you need from it
    // before the next run().
    const tot_res& run(const analysis_options& options = analysis_options()) {
        analysis solver;
        solver.options(options);
        sta.clear();
        tot.clear();
        solver.bet(prop, env, sta);
        solver.sum_up(prop, env, sta, tot);
        // The totals are a sequence with a current position; rewinding puts it on the point just
        // computed before data() is read.
        tot.rewind();
        return tot.data();
    }
};

// ---------------------------------------------------------------------------

TEST_F(Cli, AnalyseGivesTheNumbersOfTheAnalysisTab) {
    // The model runs in this process on the same two files. The fixed numbers below tie the model
    // to known values, while the comparison with the program's output only shows that the two
    // agree.
    tab_analysis tab(sample_prop, sample_env);
    const tot_res& r = tab.run();
    // The sample propeller at 6000 rpm and 15 m/s.
    EXPECT_NEAR(r.thrust(), 1.61, 0.005);
    EXPECT_NEAR(r.power(), 35.6, 0.05);
    // The advance ratio is v/(n D) = 15/(100 * 0.254) = 0.591. The efficiency follows as thrust
    // times velocity over power, 1.61 * 15/35.6 = 0.678. Both lie within the tolerance of 0.005.
    EXPECT_NEAR(r.adv_ratio(), 0.59, 0.005);
    EXPECT_NEAR(r.eff(), 0.68, 0.005);

    const run_result text = run_cli({"analyse", sample_prop, sample_env});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    const std::vector<std::string> expected = {
        "thrust [N]:         " + fmt_g(r.thrust()), "torque [N*m]:       " + fmt_g(r.torque()),
        "power [W]:          " + fmt_g(r.power()), "advance ratio:      " + fmt_g(r.adv_ratio()),
        "efficiency:         " + fmt_g(r.eff()), "Ct:                 " + fmt_g(r.ct()),
        "Cp:                 " + fmt_g(r.cp()),
        // pi * 100/s * 0.254 m = 79.80 m/s and 15 m/s: 81.20 m/s at 340.29 m/s
        // (the default viscosity is that of air at 288.15 K).
        "tip Mach number:    0.239", "failed stations:    0"};
    // The whole list is compared, so an additional line fails the test just as a wrong number
    // does.
    EXPECT_EQ(lines_of(text.out), expected);

    const run_result csv = run_cli({"analyse", "--csv", sample_prop, sample_env});
    EXPECT_EQ(csv.status, 0);
    // Comparing the text instead of its lines also pins down the newline at the end of the row.
    EXPECT_EQ(csv.out, results_csv_header() + "\n" + results_csv_row(r) + "\n");
}

// The options must win over the values in the environment file: the model gets them set in memory
// while the program gets the unchanged file. The two runs spell the options both ways, "--rpm
// 4500" and "--rpm=4500", because a value that begins with a minus sign could be taken for an
// option.
TEST_F(Cli, AnalyseTakesRpmAndVelocityAndShowsTheStations) {
    tab_analysis tab(sample_prop, sample_env);
    tab.env.rpm(4500);
    tab.env.velocity(-0.5);  // a negative number as an option's value
    const tot_res& r = tab.run();

    const run_result csv = run_cli({"analyse", sample_prop, sample_env, "--rpm", "4500",
                                    "--velocity=-0.5", "--stations", "--csv"});
    EXPECT_EQ(csv.status, 0);
    // The first four entries are the totals header, the totals row, the empty line and the header
    // of the station table. The station rows added below therefore begin at index 4.
    std::vector<std::string> expected = {
        results_csv_header(), results_csv_row(r), "",
        "radius;chord;angle;thrust;torque;reynoldsnr;aoa;cl;error"};
    // Geometry and results are two sequences, each with its own position. Both are rewound and
    // then advanced together, so that every row joins the chord and angle of a station with the
    // results of the same station.
    tab.prop.rewind();
    tab.sta.rewind();
    for (; !tab.prop.at_end(); tab.prop.next_station(), tab.sta.next_station()) {
        const sta_res& s = tab.sta.station();
        expected.push_back(fmt_g(tab.prop.station_radius()) + ";" +
                           fmt_g(tab.prop.station().chord()) + ";" +
                           fmt_g(tab.prop.station().angle()) + ";" + fmt_g(s.thrust()) + ";" +
                           fmt_g(s.torque()) + ";" + fmt_g(s.rnr()) + ";" + fmt_g(s.aoa()) + ";" +
                           fmt_g(s.cl()) + ";" + std::to_string(s.error()));
    }
    EXPECT_EQ(lines_of(csv.out), expected);

    // The same table as aligned text: one header, one row per station with
    // the same numbers.
    const run_result text = run_cli(
        {"analyse", sample_prop, sample_env, "--rpm=4500", "--velocity", "-0.5", "--stations"});
    EXPECT_EQ(text.status, 0);
    const std::vector<std::string> lines = lines_of(text.out);
    // The totals (here with every station's angle of attack outside the
    // polar named), an empty line, the header and one row per station.
    ASSERT_EQ(lines.size(), 10u + 1 + 1 + 12);
    // Of the 24 lines, the totals take indices 0 to 9, the empty line is 10, the header 11, and
    // the stations are 12 to 23.
    EXPECT_EQ(lines[0], "thrust [N]:         " + fmt_g(r.thrust()));
    EXPECT_EQ(lines[9], "aoa outside polar:  1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12");
    EXPECT_NE(lines[11].find("radius [m]"), std::string::npos);
    // The first station is expected[4] and lines[12], hence the shift of 8. Both rows are split at
    // white space, so the column widths of the aligned table do not matter, only the numbers and
    // their order.
    for (std::size_t i = 4; i < expected.size(); ++i) {
        std::string row = expected[i];
        std::replace(row.begin(), row.end(), ';', ' ');
        std::istringstream a(row), b(lines[i + 8]);
        std::vector<std::string> want{std::istream_iterator<std::string>(a), {}};
        std::vector<std::string> got{std::istream_iterator<std::string>(b), {}};
        EXPECT_EQ(got, want) << lines[i + 8];
    }
    EXPECT_EQ(text.status, 0);
    // Failed stations are reported on standard error although the exit status is 0: the analysis
    // itself took place.
    EXPECT_EQ(text.err,
              "twirlo-cli: 12 of 12 stations failed: 12 angle of attack outside the polar; "
              "--extend-polar would solve them\n");
}

// The analysis options of the window's "model" group, from the command line.
TEST_F(Cli, AnalysisOptionsReachTheModel) {
    // The sets of options build on one another: `all` and `snel` start as copies of `robust`, and
    // `du_selig` starts as a copy of `snel`. A change to an earlier set, made before the copy,
    // carries over to the later ones.
    analysis_options robust;
    robust.solver = solver_kind::robust;
    analysis_options all = robust;
    all.tip_loss = true;
    all.extend_polar = true;
    analysis_options tip_loss;
    tip_loss.tip_loss = true;
    analysis_options snel = robust;
    snel.extend_polar = true;
    snel.stall_delay = stall_delay_model::snel;
    analysis_options du_selig = snel;
    du_selig.stall_delay = stall_delay_model::du_selig;
    du_selig.pitch_offset = -1.5;
    analysis_options offset;
    offset.pitch_offset = 2;
    const struct {
        std::vector<std::string> flags;
        analysis_options options;
    } cases[] = {
        {{"--solver=fixed-point"}, analysis_options()},
        {{"--solver", "robust"}, robust},
        {{"--tip-loss"}, tip_loss},
        {{"--solver=robust", "--tip-loss", "--extend-polar"}, all},
        {{"--solver=robust", "--extend-polar", "--stall-delay", "snel"}, snel},
        {{"--stall-delay=du-selig", "--solver=robust", "--extend-polar", "--pitch-offset=-1.5"},
         du_selig},
        {{"--pitch-offset", "2"}, offset},
    };
    // Seven sets of flags at two velocities give fourteen runs. The first case sets the
    // fixed-point solver explicitly and expects the numbers of default options, which fixes what
    // the default is.
    for (const auto& c : cases) {
        for (const char* velocity : {"15", "0"}) {  // 0: static thrust
            tab_analysis tab(sample_prop, sample_env);
            // The same text gives the velocity to the model and to the command line, so both sides
            // start from the same number.
            tab.env.velocity(std::stod(velocity));
            const tot_res& r = tab.run(c.options);
            std::vector<std::string> args = {"analyse", sample_prop, sample_env, "--csv",
                                             std::string("--velocity=") + velocity};
            args.insert(args.end(), c.flags.begin(), c.flags.end());
            const run_result csv = run_cli(args);
            EXPECT_EQ(csv.status, 0) << c.flags[0];
            EXPECT_EQ(csv.out, results_csv_header() + "\n" + results_csv_row(r) + "\n")
                << c.flags[0] << " at " << velocity << " m/s";
        }
    }
    // With the extended polar the text names the extended stations.
    tab_analysis tab(sample_prop, sample_env);
    tab.env.velocity(0);
    const tot_res& r = tab.run(all);
    // The check below is only worth something if this operating point really uses the extension,
    // so the model has to report at least one extended station first.
    ASSERT_GT(r.extended(), 0);
    const run_result text = run_cli({"analyse", sample_prop, sample_env, "--velocity=0",
                                     "--solver=robust", "--tip-loss", "--extend-polar"});
    const std::vector<std::string> text_lines = lines_of(text.out);
    EXPECT_NE(std::find(text_lines.begin(), text_lines.end(),
                        "extended stations:  " + std::to_string(r.extended())),
              text_lines.end());

    // A batch with all options writes what the batch with these options writes.
    write_file("opt.ba",
               "1\n\n./propellers/sample_10x6.prop\n./environments/sample.env\nopt.csv\n"
               "3000\n2\n6000\n0\n3\n15\n");
    const run_result batch =
        run_cli({"batch", "opt.ba", "--solver=robust", "--tip-loss", "--extend-polar"});
    EXPECT_EQ(batch.status, 0) << batch.err;
    // The same batch file runs in this process. save_to sends the rows to model.csv, so the
    // program's opt.csv stays in place for the comparison.
    batch_analysis model;
    model.load("opt.ba");
    model.save_to("model.csv");
    model.options(all);
    model.exec();
    EXPECT_EQ(read_file("opt.csv"), read_file("model.csv"));
}

// A station whose polar file cannot be read fails with error 4; the analysis
// is printed, and the file is named.
TEST_F(Cli, AnalyseNamesAPolarFileThatCannotBeRead) {
    // The contour named here exists and only the polar does not, so the polar file is the one
    // thing that can fail at the second station. The first station uses the sample airfoil and is
    // solved as usual.
    write_file("broken.af", "broken\n./airfoils/coordinates/naca4412.dat\n./polars/missing.pol\n");
    write_file("two.prop",
               "two\n2\n0.254\n2\n\n0.05\n0.024\n25.9\n0\n0\n./airfoils/naca4412.af\n"
               "\n0.1\n0.02\n13.6\n0\n0\nbroken.af\n");
    const run_result r = run_cli({"analyse", "two.prop", sample_env, "--stations", "--csv"});
    // Unlike an operating point outside the polar, which leaves the status at 0, a polar file that
    // cannot be read makes the run fail, although the results are still printed.
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> out = lines_of(r.out);
    ASSERT_EQ(out.size(), 6u);
    // The last field of the totals row is the number of failed stations. The six lines are the
    // totals header and row, the empty line, the station header and two stations.
    EXPECT_EQ(out[1].substr(out[1].size() - 2), ";1");  // one failed station
    // Radius, chord and angle of the failed station are still shown. Its results are all 0, and
    // the error code 4 closes the row.
    EXPECT_EQ(out[5], "0.1;0.02;13.6;0;0;0;0;0;4");
    EXPECT_EQ(r.err,
              "twirlo-cli: station 2: cannot read the polar file \"./polars/missing.pol\": No such "
              "file or directory (named in \"broken.af\")\n"
              "twirlo-cli: 1 of 2 stations failed: 1 polar file not read; the polar files named "
              "above must be readable\n");
}

// In this and later tests rfind(text, 0) == 0 asks whether a string begins with the text: the
// search may match at position 0 only, so the rest is not scanned.
TEST_F(Cli, HelpAndVersion) {
    const run_result help = run_cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: twirlo-cli COMMAND", 0), 0u);
    for (const char* command : {"analyse", "batch", "polars", "dxf", "ctb", "naca", "plot"}) {
        // The newline and two spaces before the name and the space after it match only an entry of
        // the command list, not the same word inside a sentence.
        EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
        // Help wins over everything else on the line.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{command, "--help"}, {command, "x", "-h", "--bogus"}}) {
            // The second set of arguments adds an unneeded operand and an unknown option. Each
            // would be a usage error by itself, yet the help must appear with status 0.
            const run_result r = run_cli(args);
            EXPECT_EQ(r.status, 0) << command;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out.rfind(std::string("Usage: twirlo-cli ") + command + " ", 0), 0u)
                << r.out;
        }
    }
    const run_result version = run_cli({"--version"});
    EXPECT_EQ(version.status, 0);
    // The general form is checked first. The check after it asks for the exact version followed
    // directly by a newline, so nothing may be appended to the number.
    EXPECT_TRUE(std::regex_search(version.out, std::regex("^twirlo-cli \\(TWIRLO\\) [0-9]")))
        << version.out;
    // The project's version, as CMake gives it to both programs.
    EXPECT_EQ(version.out.rfind(std::string("twirlo-cli (TWIRLO) ") + twirlo_version + "\n", 0),
              0u);
}

// A wrong command line: nothing on the output, the problem and a hint on
// standard error, status 2, no file written.
TEST_F(Cli, UsageErrors) {
    // The messages are written without the "twirlo-cli: " in front, which the loop adds. To add a
    // case, give the arguments and the first line of the expected message.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "missing command"},
        {{"analyze", "a", "b"}, "unknown command \"analyze\""},
        {{"-x"}, "invalid option -- 'x'"},
        {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
        {{"analyse", sample_prop}, "missing environment file operand ENV"},
        {{"analyse", sample_prop, sample_env, "extra"}, "extra operand \"extra\""},
        {{"analyse", sample_prop, sample_env, "--rpm"}, "option '--rpm' requires an argument"},
        {{"analyse", sample_prop, sample_env, "--rpm", "3000rpm"},
         "invalid rotational speed \"3000rpm\""},
        {{"analyse", sample_prop, sample_env, "--velocity=nan"}, "invalid velocity \"nan\""},
        {{"analyse", sample_prop, sample_env, "--csv=yes"},
         "option '--csv' doesn't allow an argument"},
        {{"analyse", sample_prop, sample_env, "--solver=newton"},
         "invalid solver \"newton\": robust or fixed-point"},
        {{"analyse", sample_prop, sample_env, "--stall-delay=viterna"},
         "invalid stall-delay model \"viterna\": snel or du-selig"},
        {{"batch", "x.ba", "--pitch-offset", "2deg"},
         "invalid pitch offset \"2deg\": degrees from -90 to 90"},
        {{"naca", "44120", "out.dat"}, "invalid NACA section \"44120\": four digits"},
        {{"naca", "4400", "out.dat"},
         "invalid NACA section \"4400\": the last two digits, the thickness, must not be 00"},
        {{"naca", "4012", "out.dat"},
         "invalid NACA section \"4012\": camber (first digit) and its position (second digit) "
         "are both 0 or both not"},
        {{"naca", "4412", "out.dat", "--points=2"},
         "invalid number of points \"2\": a whole number from 3 to 1000"},
        {{"batch", "x.ba", "--solver"}, "option '--solver' requires an argument"},
        {{"batch"}, "missing batch-analysis file operand FILE.ba"},
        {{"polars", "a.bp", "b.bp"}, "extra operand \"b.bp\""},
        {{"polars", "a.bp", "--jobs=0"}, "invalid number of workers \"0\""},
        {{"batch", "a.ba", "--jobs", "two"}, "invalid number of workers \"two\""},
        {{"polars", "a.bp", "--jobs", "1.5"}, "invalid number of workers \"1.5\""},
        {{"polars", "a.bp", "--timeout=-1"}, "invalid time limit \"-1\""},
        {{"dxf", sample_prop}, "missing DXF file operand OUT.dxf"},
        {{"ctb", "0.01", "0.1", "0.4"}, "missing coordinates file operand OUT.dat"},
        {{"ctb", "0,01", "0.1", "0.4", "out.dat"}, "invalid thickness \"0,01\""},
        {{"ctb", "0.01", "", "0.4", "out.dat"}, "invalid camber \"\""},
        {{"ctb", "0.01", "0.1", "1", "out.dat"},
         "no contour for these values: some of its points would not be finite numbers (at "
         "position 1 the camber line has no height at the trailing edge)"},
        {{"ctb", "0.01", "1.5", "0.4", "out.dat"},
         "the contour does not fit a coordinates file: its heights must stay between -1 and 1"},
        {{"ctb", "0.01", "0.1", "0.4", "out.dat", "--name", "two\nlines"},
         "the name must be one line"},
        {{"plot", "r.csv"}, "missing plot file: give it as -o OUT.svg"},
        {{"plot", "r.csv", "-o"}, "option requires an argument -- 'o'"},
        {{"plot", "r.csv", "-x", "out.svg"}, "invalid option -- 'x'"},
        {{"plot", "r.csv", "--output=out.txt"},
         "the plot file's name must end in .png, .svg or .pdf: \"out.txt\""},
    };
    for (const auto& c : cases) {
        const run_result r = run_cli(c.args);
        const std::vector<std::string> err = lines_of(r.err);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        // This has to be an ASSERT, because err[0] and err[1] are read next. It ends the whole
        // test, so the cases after a failing one are not run.
        ASSERT_EQ(err.size(), 2u) << r.err;
        EXPECT_EQ(err[0], "twirlo-cli: " + c.message);
        // The hint is matched by pattern, since cases with a valid command name it in the hint and
        // the cases without one do not.
        EXPECT_TRUE(std::regex_match(err[1], std::regex(try_line_pattern))) << err[1];
    }
    // Many of the cases above name out.dat, so one look after the loop shows whether any of them
    // wrote it.
    EXPECT_FALSE(file_exists("out.dat"));
    // The hint names the command that was given.
    EXPECT_EQ(lines_of(run_cli({"dxf"}).err).at(1),
              "Try 'twirlo-cli dxf --help' for more information.");
}

// An operation that fails: one line on standard error naming the file and
// the reason, status 1, no file written.
TEST_F(Cli, FailedOperations) {
    // A directory exists and has a name, but it can be neither read nor written as a file. It
    // therefore gives "Is a directory" where an absent path gives "No such file or directory".
    fs::create_directory("adir");
    // A results file with one valid row, so that the plot case which uses it can fail only on its
    // output path.
    write_file("r.csv", results_csv_header() + "\n3000;5;1;0.1;31.4;0.1;0.2;0.1;0.05;0\n");
    // A valid propeller with a single station: it loads without an error, and only the DXF export,
    // which needs two stations, refuses it.
    write_file("one.prop", "one\n2\n0.254\n1\n\n0.05\n0.024\n25.9\n0\n0\n./airfoils/naca4412.af\n");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"analyse", "nope.prop", sample_env},
         "cannot read the propeller file \"nope.prop\": No such file or directory"},
        {{"analyse", sample_prop, "adir"},
         "cannot read the environment file \"adir\": Is a directory"},
        {{"analyse", sample_env, sample_env},
         "\"environments/sample.env\" looks like an environment file, not a propeller file: "
         "give it where an environment file is asked for"},
        {{"batch", "nope.ba"},
         "cannot read the batch-analysis file \"nope.ba\": No such file or directory"},
        {{"polars", "nope.bp"},
         "cannot read the batch-polar file \"nope.bp\": No such file or directory"},
        {{"dxf", "nope.prop", "out.dxf"},
         "cannot read the propeller file \"nope.prop\": No such file or directory"},
        {{"dxf", sample_prop, "no/such/dir/out.dxf"},
         "cannot write the DXF file \"no/such/dir/out.dxf\": No such file or directory"},
        {{"dxf", sample_prop, "adir"}, "cannot write the DXF file \"adir\": Is a directory"},
        {{"dxf", "one.prop", "out.dxf"},
         "nothing written to \"out.dxf\": the propeller \"one.prop\" has fewer than two stations"},
        {{"ctb", "0.01", "0.1", "0.4", "no/such/dir/out.dat"},
         "cannot write the coordinates file \"no/such/dir/out.dat\": No such file or directory"},
        {{"plot", "nope.csv", "-o", "out.svg"},
         "cannot read the results file \"nope.csv\": No such file or directory"},
        {{"plot", sample_env, "-o", "out.svg"},
         "\"environments/sample.env\" is no results file: its first line is not the results "
         "header"},
        {{"plot", "r.csv", "-o", "no/such/dir/out.svg"},
         "cannot write the plot file \"no/such/dir/out.svg\": No such file or directory"},
    };
    for (const auto& c : cases) {
        const run_result r = run_cli(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.out, "");
        // The comparison is exact: one line and no hint. This separates a failed operation from a
        // usage error, which has a second line and status 2.
        EXPECT_EQ(r.err, "twirlo-cli: " + c.message + "\n");
    }
    EXPECT_FALSE(file_exists("out.dxf"));
    EXPECT_FALSE(file_exists("out.svg"));
    // An empty directory also shows that the attempt to write to it as a file left no temporary
    // file inside.
    EXPECT_TRUE(fs::is_empty("adir"));

    // Output that cannot be written is a failure too.
    const run_result full = run_cli({"analyse", sample_prop, sample_env}, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "twirlo-cli: write error on standard output\n");
}

// The file of the program and that of the model's own export must be equal byte for byte. Standard
// output and standard error are joined for the check, so both have to be empty.
TEST_F(Cli, DxfWritesWhatTheModelExports) {
    const run_result r = run_cli({"dxf", sample_prop, "userdata/blade.dxf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    propeller prop(sample_prop);
    // save_dxf returns 0 on success. Without the model's file there is nothing to compare with, so
    // the test ends here if the export fails.
    ASSERT_EQ(prop.save_dxf("model.dxf"), 0);
    EXPECT_EQ(read_file("userdata/blade.dxf"), read_file("model.dxf"));
}

// The NACA generator writes the model's contour; the sample NACA 6408 was
// made by it.
TEST_F(Cli, NacaWritesTheModelsContour) {
    const run_result r = run_cli({"naca", "6408", "naca.dat"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    // No --points is given, so this equality also holds the default number of points to that of
    // the sample file.
    EXPECT_EQ(read_file("naca.dat"), read_file("airfoils/coordinates/naca6408.dat"));
    EXPECT_EQ(run_cli({"naca", "0012", "thin.dat", "--points", "21", "--name", "zero"}).status, 0);
    airfoil foil;
    create_naca4(foil, "0012", 21);
    foil.name("zero");
    foil.save_selig("model.dat");
    EXPECT_EQ(read_file("thin.dat"), read_file("model.dat"));
    // One line for the name and 41 points: 2 * 21 - 1, which fits two sides of 21 points with one
    // point in common.
    EXPECT_EQ(read_lines("thin.dat").size(), 1u + 41);
}

// Doubtful results: a tip Mach number above 0.7 is warned of, failed
// stations are summed up on standard error with the options that solve
// them; the exit status stays 0.
TEST_F(Cli, AnalyseFlagsDoubtfulResults) {
    // 40000 rpm is far beyond what the sample propeller could do. The point is to get a supersonic
    // tip while the robust solver and the extended polar still solve every station.
    const run_result fast = run_cli({"analyse", sample_prop, sample_env, "--rpm=40000",
                                     "--velocity=0", "--solver=robust", "--extend-polar"});
    EXPECT_EQ(fast.status, 0);
    // pi * 666.7/s * 0.254 m = 532.0 m/s: Mach 1.563.
    EXPECT_NE(fast.out.find("tip Mach number:    1.563\n"), std::string::npos);
    // The exact comparison also shows that no line about failed stations follows the warning.
    EXPECT_EQ(fast.err,
              "twirlo-cli: warning: tip Mach number 1.563 above 0.7: the polars of "
              "incompressible flow do not hold there\n");
    // The extended polar answered stations beyond the table: named all the same.
    EXPECT_NE(fast.out.find("\nRe outside polar:   3, 4, 5"), std::string::npos) << fast.out;

    // Without flow the default solver fails at all stations, for two different reasons: 7 + 5 =
    // 12. The message therefore has to advise both options.
    const run_result standstill = run_cli({"analyse", sample_prop, sample_env, "--velocity=0"});
    EXPECT_EQ(standstill.status, 0);
    EXPECT_EQ(standstill.err,
              "twirlo-cli: 12 of 12 stations failed: 7 Reynolds number outside the polar, 5 angle "
              "of attack outside the polar; --extend-polar and --solver robust would solve them\n");
    // Runs the same point with exactly the options that the message advised, and so proves the
    // advice: no failed station and nothing on standard error.
    const run_result solved = run_cli(
        {"analyse", sample_prop, sample_env, "--velocity=0", "--extend-polar", "--solver=robust"});
    EXPECT_EQ(solved.status, 0);
    EXPECT_EQ(solved.err, "");
    EXPECT_NE(solved.out.find("failed stations:    0\n"), std::string::npos);
}

// The generation tab made the sample contour with "set" and "save".
TEST_F(Cli, CtbWritesTheContourOfTheGenerationTab) {
    // The operands are thickness, camber and position, in this order.
    const run_result r = run_cli({"ctb", "0.02", "0.04", "0.4", "ctb.dat"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(read_file("ctb.dat"), read_file("airfoils/coordinates/ctb_4_40_2.dat"));

    // A negative camber is a number, not an option; --name replaces the name.
    EXPECT_EQ(run_cli({"ctb", "0.01", "-0.05", "0.3", "inverted.dat", "--name", "inverted"}).status,
              0);
    airfoil foil;
    // create_ctb takes camber, position and thickness, an order other than that of the command
    // line: "0.01 -0.05 0.3" there is (-0.05, 0.3, 0.01) here.
    foil.create_ctb(-0.05, 0.3, 0.01);
    foil.name("inverted");
    foil.save_selig("model.dat");
    EXPECT_EQ(read_file("inverted.dat"), read_file("model.dat"));
    EXPECT_EQ(read_lines("inverted.dat").size(), 183u);
}

// The plot of a results file as SVG (with its curves' and axes' texts) and
// as PNG.
TEST_F(Cli, PlotDrawsAResultsFile) {
    // Two rotational speeds give two curves in the legend. The second row ends in 2 failed
    // stations, which is what brings the "failed stations" entry into the plot.
    write_file("r.csv", results_csv_header() +
                            "\n3000;5;1;0.1;31.4;0.16;0.16;0.05;0.03;0"
                            "\n3000;10;0.5;0.08;25.1;0.31;0.2;0.03;0.02;2"
                            "\n6000;5;4;0.3;188;0.08;0.1;0.06;0.04;0\n");
    const run_result svg = run_cli({"plot", "r.csv", "-o", "r.svg"});
    EXPECT_EQ(svg.status, 0) << svg.err;
    EXPECT_EQ(svg.out + svg.err, "");
    const std::string text = read_file("r.svg");
    // Only texts that must appear are looked for, because the drawing itself may change without
    // being wrong.
    for (const char* label :
         {"<svg", "advance ratio J [-]", "3000 rpm", "6000 rpm", "failed stations"})
        EXPECT_NE(text.find(label), std::string::npos) << label;

    const run_result png = run_cli({"plot", "--output=r.png", "r.csv"});
    EXPECT_EQ(png.status, 0) << png.err;
    // A PNG file begins with the byte 0x89 and the letters PNG. The escape ends before the P,
    // which is no hexadecimal digit, so the literal has exactly these four bytes.
    EXPECT_EQ(read_file("r.png").substr(0, 4), "\x89PNG");
}

// Several results files overlaid, named in the legend, under a title; a
// static sweep over the rpm; a wrong axis is a usage error and a file that
// cannot be read is named.
TEST_F(Cli, PlotOverlaysFilesAndDrawsStaticSweepsOverTheRpm) {
    // The three files share the header and differ in kind: a.csv and b.csv hold the same operating
    // points with other results, while static.csv has velocity 0 in every row.
    const std::string header = results_csv_header();
    write_file("a.csv", header +
                            "\n3000;5;1;0.1;31.4;0.16;0.16;0.05;0.03;0"
                            "\n3000;10;0.5;0.08;25.1;0.31;0.2;0.03;0.02;0\n");
    write_file("b.csv", header +
                            "\n3000;5;1.2;0.1;31.4;0.16;0.19;0.06;0.03;0"
                            "\n3000;10;0.7;0.08;25.1;0.31;0.28;0.04;0.02;0\n");
    write_file("static.csv", header +
                                 "\n3000;0;1;0.1;31.4;0;0;0.05;0.03;0"
                                 "\n6000;0;4;0.3;188;0;0;0.06;0.04;0\n");
    const run_result both =
        run_cli({"plot", "a.csv", "b.csv", "-o", "ab.svg", "--title", "10x6, tip loss"});
    EXPECT_EQ(both.status, 0) << both.err;
    const std::string ab = read_file("ab.svg");
    // The angle brackets around a label ask for the complete text of an SVG element, so a longer
    // text that merely contains "a.csv" does not count.
    for (const char* label : {">a.csv<", ">b.csv<", ">10x6, tip loss<"})
        EXPECT_NE(ab.find(label), std::string::npos) << label;
    // With one rotational speed in both files, the legend names the files and not the speed.
    EXPECT_EQ(ab.find("3000 rpm"), std::string::npos);

    // At velocity 0 the advance ratio is 0 in every row, and all points would fall on one vertical
    // line. The axis therefore switches to the rpm without being asked.
    const run_result sweep = run_cli({"plot", "static.csv", "-o", "s.svg"});
    EXPECT_EQ(sweep.status, 0) << sweep.err;
    const std::string s = read_file("s.svg");
    EXPECT_NE(s.find(">rpm [1/min]<"), std::string::npos);
    EXPECT_EQ(s.find(">advance ratio J [-]<"), std::string::npos);
    // An axis that was asked for is kept, even for a file where the automatic choice would be
    // another.
    const run_result over_j = run_cli({"plot", "static.csv", "-o", "j.svg", "--x", "j"});
    EXPECT_EQ(over_j.status, 0);
    EXPECT_NE(read_file("j.svg").find(">advance ratio J [-]<"), std::string::npos);

    const run_result bad_axis = run_cli({"plot", "a.csv", "-o", "x.svg", "--x", "time"});
    EXPECT_EQ(bad_axis.status, 2);
    EXPECT_NE(bad_axis.err.find("--x takes auto, j, velocity or rpm"), std::string::npos);
    // The first file could be drawn, but one unreadable file stops the whole plot, so no picture
    // with a curve left out is written.
    const run_result missing = run_cli({"plot", "a.csv", "nope.csv", "-o", "m.svg"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("\"nope.csv\""), std::string::npos) << missing.err;
    EXPECT_FALSE(file_exists("m.svg"));
}

// Jobs that cannot give a result fail the run: a propeller file of another
// kind, a grid without a point.
TEST_F(Cli, BatchJobsWithoutAResultFail) {
    // After the three file names a job lists start, count and end, first for the rpm and then for
    // the velocity. Job 1 has 2 * 2 = 4 points and an environment file in place of the propeller.
    // Job 2 has good files but an rpm count of 0, so 0 * 2 = 0 points.
    write_file("kinds.ba",
               "2\n\n./environments/sample.env\n./environments/sample.env\nk.csv\n"
               "1000\n2\n2000\n1\n2\n2\n"
               "\n./propellers/sample_10x6.prop\n./environments/sample.env\nz.csv\n"
               "1000\n0\n2000\n1\n2\n2\n");
    const run_result r = run_cli({"batch", "kinds.ba"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("job 1: failed, 0 of 4 points"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("job 2: failed, 0 of 0 points"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("looks like an environment file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the grid has no point"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists("k.csv"));  // no rows of zeros: nothing written
}

// The batch writes what the batch tab's execution writes and prints its
// report; a job whose propeller cannot be read fails the run.
TEST_F(Cli, BatchRunsEveryJobAndReportsIt) {
    // The text begins with the empty line that separates jobs, so it can follow the job count
    // directly as well as another job.
    const std::string job2 =
        "\n./propellers/sample_10x6.prop\n./environments/"
        "sample.env\nb.csv\n3000\n2\n6000\n5\n3\n15\n";
    write_file("good.ba", "1\n" + job2);
    write_file("mixed.ba",
               "2\n\nnope.prop\n./environments/sample.env\na.csv\n1000\n2\n2000\n1\n2\n2\n" + job2);

    // Two workers are asked for, while the model below runs with its own settings. The equal files
    // show that the number of workers does not change the rows or their order.
    const run_result good = run_cli({"batch", "good.ba", "--jobs=2"});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.err, "");  // no progress when standard error is no terminal
    batch_analysis model;
    model.load("good.ba");
    model.save_to("model.csv");
    model.exec();
    EXPECT_EQ(good.out, "job 1: done, 6 of 6 points; results file \"b.csv\" written\n");
    EXPECT_EQ(read_file("b.csv"), read_file("model.csv"));
    // Two rotational speeds times three velocities are six points, plus the header.
    EXPECT_EQ(read_lines("b.csv").size(), 7u);

    // Removes the file of the good run, so that it cannot be mistaken for a result of the next
    // one.
    fs::remove("b.csv");
    const run_result mixed = run_cli({"batch", "mixed.ba"});
    // One failed job is enough for status 1, although the second job is completed and reported.
    EXPECT_EQ(mixed.status, 1);
    batch_analysis mixed_model;
    mixed_model.load("mixed.ba");
    mixed_model.exec();
    EXPECT_EQ(mixed.out, mixed_model.report().text());
    // The expected reason is taken from the model's report, so the wording lives in one place and
    // the program has only to put its name and the job number in front.
    EXPECT_EQ(mixed.err,
              "twirlo-cli: job 1: " + mixed_model.report().jobs[0].problems.at(0) + "\n");
    EXPECT_NE(mixed.err.find("nope.prop"), std::string::npos);
    EXPECT_EQ(read_file("b.csv"), read_file("model.csv"));
}

// On a terminal the batch redraws one progress line; Ctrl-C stops it after
// the point in progress, and the report says what was done.
TEST_F(Cli, BatchShowsProgressOnATerminalAndStopsOnCtrlC) {
    // Far more points than any machine computes before the signal arrives.
    write_file(
        "long.ba",
        "2\n\n./propellers/sample_10x6.prop\n./environments/sample.env\nlong.csv\n1000\n3000\n"
        "9000\n1\n3000\n25\n\n./propellers/sample_10x6.prop\n./environments/sample.env\n"
        "next.csv\n3000\n1\n3000\n5\n1\n5\n");
    // The cue counts the points of both jobs: 3000 * 3000 for the first plus 1 for the second is
    // 9000001. The report of job 1 further down has its own 9000000. Waiting for the cue makes
    // sure that the batch is running when the signal is sent.
    const run_result r = run_on_terminal({"batch", "long.ba"}, " of 9000001 points", SIGINT);
    EXPECT_EQ(r.status, 1);
    // The carriage return puts the cursor back to the start of the line, which is how a single
    // progress line is redrawn.
    EXPECT_TRUE(std::regex_search(r.err, std::regex("\rjob 1 of 2: [0-9]+ of 9000001 points")))
        << r.err;
    EXPECT_NE(r.err.find("twirlo-cli: cancelled during job 1"), std::string::npos) << r.err;
    const std::vector<std::string> out = lines_of(r.out);
    ASSERT_EQ(out.size(), 2u) << r.out;
    EXPECT_TRUE(std::regex_match(out[0], std::regex("job 1: cancelled, [0-9]+ of 9000000 points; "
                                                    "results file \"long.csv\" written with what "
                                                    "was computed before")))
        << out[0];
    // Cancelling ends the whole batch: the second job, although tiny, is not started and its file
    // is not created.
    EXPECT_EQ(out[1], "job 2: not run; results file \"next.csv\" not written");
    EXPECT_FALSE(file_exists("next.csv"));
    // The rows computed before: whole lines only.
    const std::string text = read_file("long.csv");
    // Calling back() on an empty string is undefined, and the loop below would pass without a line
    // to look at, so an empty file has to stop the test here.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // Nine semicolons make ten columns, in the header and in every row. A row cut off by the
    // cancellation would have fewer.
    for (const std::string& line : lines_of(text))
        EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 9) << line;
}

// A small polar batch with the real XFOIL, as the polar tab makes it; without
// XFOIL the job fails and its file stays as it was.
TEST_F(Cli, PolarsRunXfoilAndReportEachJob) {
    write_file("small.bp",
               "1\n\n./airfoils/coordinates/naca0012.dat\nout.pol\n60\n1\n9\n50\n100000\n2\n"
               "200000\n0\n3\n2\n1\n");
    const run_result r = run_cli({"polars", "small.bp", "--jobs", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The expected polar is computed by the model through the same XFOIL, so the test does not
    // depend on the digits of a particular XFOIL build.
    batch_polar model;
    model.load("small.bp");
    model.save_to("model.pol");
    ASSERT_EQ(model.exec(), batch_complete) << model.report().text();
    EXPECT_EQ(read_file("out.pol"), read_file("model.pol"));
    // The two reports differ only in the name of the file written, which is exchanged before the
    // comparison. The dot is escaped because it would match any character in the pattern.
    EXPECT_EQ(r.out,
              std::regex_replace(model.report().text(), std::regex("model\\.pol"), "out.pol"));

    fs::create_directory("empty");
    // Declared outside the block so that the result outlives the overrides, which are undone at
    // the end of the block, before the checks.
    run_result missing;
    {
        // The path is made absolute, so the lookup of XFOIL does not depend on the directory a
        // process is started in.
        path_override no_xfoil(fs::absolute("empty").string());
        env_override display("DISPLAY", ":none");
        missing = run_cli({"polars", "small.bp"});
    }
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out.rfind("job 1: failed, 0 of 2 Reynolds numbers", 0), 0u) << missing.out;
    EXPECT_NE(missing.out.find("polar file \"out.pol\" left as it was"), std::string::npos);
    EXPECT_EQ(lines_of(missing.err).size(), 1u) << missing.err;
    EXPECT_EQ(missing.err.rfind("twirlo-cli: job 1: ", 0), 0u) << missing.err;
    // out.pol still holds the polar of the first run: the failed job did not touch it.
    EXPECT_EQ(read_file("out.pol"), read_file("model.pol"));
}

// An XFOIL run that never ends: --timeout stops it, and so does SIGINT;
// the polar file stays as it was and no XFOIL process is left.
TEST_F(Cli, PolarsStopAtTheTimeLimitAndOnSigint) {
    standin_only xfoil;
    env_override hang("XFOIL_STANDIN_HANG", "all");
    // The smallest contour that will do: a name and five points from the trailing edge around the
    // nose and back.
    write_file("c.dat", "c\n1 0\n0.5 0.05\n0 0\n0.5 -0.05\n1 0\n");
    write_file("hang.bp", "1\n\nc.dat\nout.pol\n0\n1\n9\n10\n100000\n1\n100000\n0\n2\n1\n1\n");
    // The known content makes "left as it was" testable. Without a file there, an untouched polar
    // could not be told from one that was deleted.
    write_file("out.pol", "as it was\n");

    const run_result timed = run_cli({"polars", "hang.bp", "--timeout=1"});
    EXPECT_EQ(timed.status, 1);
    EXPECT_NE(timed.err.find("within 1 s"), std::string::npos) << timed.err;
    EXPECT_EQ(read_file("out.pol"), "as it was\n");

    // The timed run has recorded its own processes. They have to go, or the wait below would count
    // them and send the signal too early.
    fs::remove("hung.pids");
    const std::string out = capture_file(".out"), err = capture_file(".err");
    // Started directly and not through run_cli, because the signal has to be sent while the
    // program is still waiting for XFOIL.
    const pid_t pid = start_cli({"polars", "hang.bp"}, out, err);
    // Both sweeps of the Reynolds number hang, each with a helper process.
    for (int i = 0; i < 6000 && read_lines("hung.pids").size() < 4; ++i) usleep(10000);
    ASSERT_EQ(read_lines("hung.pids").size(), 4u);
    kill(pid, SIGINT);
    // Status 1 and not 130: the program handles SIGINT itself and ends normally after its report.
    EXPECT_EQ(wait_for(pid), 1);
    EXPECT_EQ(read_file(out),
              "job 1: cancelled, 0 of 1 Reynolds numbers, 0 points; polar file "
              "\"out.pol\" left as it was\n");
    EXPECT_EQ(read_file(err), "twirlo-cli: cancelled during job 1\n");
    fs::remove(out);
    fs::remove(err);
    EXPECT_EQ(read_file("out.pol"), "as it was\n");
    // It is not enough that the program has ended: each recorded process, helpers included, has to
    // be gone as well.
    for (const std::string& hung : read_lines("hung.pids"))
        EXPECT_TRUE(process_ends(std::stoi(hung)));
}

// ---------------------------------------------------------------------------
// From a measured propeller: import, import-polar, the atmosphere, sweeps and
// JSON.

// The sample UIUC table, converted here on its own: r = r/R * D/2,
// c = c/R * D/2, beta unchanged.
// Blade angles measured on the flat lower side: the section's offset is
// added to every station's angle, on top of --pitch-offset.
TEST_F(Cli, ImportFlatSideAddsTheSectionsOffset) {
    airfoil foil;
    ASSERT_EQ(foil.load("./airfoils/naca4412.af"), 0);
    // The expected offset comes from the model's function. The two bounds keep it plausible,
    // because with an offset of 0 the comparison below would prove nothing about --flat-side.
    const double offset = flat_side_offset(foil);
    ASSERT_GT(offset, 1.5);  // about 1.9 degrees for the NACA 4412
    ASSERT_LT(offset, 2.3);
    // An import without any correction is the reference that the corrected one is measured
    // against.
    ASSERT_EQ(run_cli({"import", "propellers/sample_9x6_geom.txt", "userdata/plain.prop",
                       "--blades", "2", "--airfoil", "./airfoils/naca4412.af"})
                  .status,
              0);
    const run_result r =
        run_cli({"import", "propellers/sample_9x6_geom.txt", "userdata/flat.prop", "--blades", "2",
                 "--airfoil", "./airfoils/naca4412.af", "--flat-side", "--pitch-offset", "0.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    propeller plain, flat;
    ASSERT_EQ(plain.load("userdata/plain.prop"), 0);
    ASSERT_EQ(flat.load("userdata/flat.prop"), 0);
    // Equal station counts are required before the loop: it tests only the end of `plain` and
    // reads from both.
    ASSERT_EQ(plain.stations(), flat.stations());
    plain.rewind();
    flat.rewind();
    for (; !plain.at_end(); plain.next_station(), flat.next_station())
        EXPECT_NEAR(flat.station().angle(), plain.station().angle() + offset + 0.5, 1e-4);
    // Without a readable contour the offset cannot be had.
    write_file("nocoords.af", "none\nmissing.dat\npolars/naca4412.pol\n");
    const run_result bad = run_cli({"import", "propellers/sample_9x6_geom.txt", "userdata/bad.prop",
                                    "--blades", "2", "--airfoil", "nocoords.af", "--flat-side"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("--flat-side needs the section's contour"), std::string::npos)
        << bad.err;
    EXPECT_FALSE(file_exists("userdata/bad.prop"));
}

// The expected stations are worked out here from the text of the table, without the program's
// reader, so an error in that reader cannot hide in both sides.
TEST_F(Cli, ImportUiucTableStationByStation) {
    const run_result r = run_cli({"import", "propellers/sample_9x6_geom.txt", "userdata/m.prop",
                                  "--blades", "2", "--airfoil", "./airfoils/naca4412.af"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    propeller prop;
    ASSERT_EQ(prop.load("userdata/m.prop"), 0);
    EXPECT_EQ(prop.name(), "sample_9x6_geom");
    EXPECT_EQ(prop.blades(), 2);
    // 9 * 0.0254 m = 0.2286 m; no --diameter was given.
    EXPECT_DOUBLE_EQ(prop.diameter(), 0.2286);  // 9 inches, from the file name
    const std::vector<std::string> table = read_lines("propellers/sample_9x6_geom.txt");
    // The first line of the table holds the column names, so there is one station fewer than
    // lines, and the loop below starts at index 1.
    ASSERT_EQ(prop.stations(), static_cast<int>(table.size()) - 1);
    prop.rewind();
    for (std::size_t i = 1; i < table.size(); ++i, prop.next_station()) {
        std::istringstream row(table[i]);
        double rr = 0, cr = 0, beta = 0;
        ASSERT_TRUE(row >> rr >> cr >> beta);
        // Ratios are turned into lengths with the tip radius of 0.1143 m. Both sides are compared
        // as printed text, since the propeller file holds rounded numbers and not the full
        // doubles.
        EXPECT_EQ(fmt_g(prop.station_radius()), fmt_g(rr * 0.2286 / 2)) << i;
        EXPECT_EQ(fmt_g(prop.station().chord()), fmt_g(cr * 0.2286 / 2)) << i;
        EXPECT_EQ(fmt_g(prop.station().angle()), fmt_g(beta)) << i;
        EXPECT_EQ(prop.station().af_filename(), "./airfoils/naca4412.af");
    }
    // The imported propeller analyses like any other.
    const run_result a = run_cli({"analyse", "userdata/m.prop", sample_env});
    EXPECT_EQ(a.status, 0) << a.err;

    // Diameter in inches or metres, interpolated stations, an offset on beta.
    const run_result s =
        run_cli({"import", "propellers/sample_9x6_geom.txt", "userdata/s.prop", "--blades=3",
                 "--airfoil", "./airfoils/naca4412.af", "--diameter", "10in", "--stations", "5",
                 "--pitch-offset", "-1.5", "--name", "ten", "--format", "uiuc"});
    ASSERT_EQ(s.status, 0) << s.err;
    ASSERT_EQ(prop.load("userdata/s.prop"), 0);
    EXPECT_EQ(prop.name(), "ten");
    EXPECT_EQ(prop.blades(), 3);
    // "10in" is 10 * 0.0254 m = 0.254 m, and it replaces the 9 inches from the file's name.
    EXPECT_DOUBLE_EQ(prop.diameter(), 0.254);
    ASSERT_EQ(prop.stations(), 5);
    prop.rewind();
    // The first of the five stations stays at the innermost row of the table: r/R = 0.15 of the
    // tip radius 0.127 m. Its blade angle of 54.75 degrees is lowered by the 1.5 given as offset.
    EXPECT_EQ(fmt_g(prop.station_radius()), fmt_g(0.15 * 0.127));
    EXPECT_EQ(fmt_g(prop.station().angle()), fmt_g(54.75 - 1.5));
    // Stations count from 1, so 5 is the last one. It lies exactly at the tip, r/R = 1.
    prop.goto_station(5);
    EXPECT_EQ(fmt_g(prop.station_radius()), fmt_g(0.127));
    EXPECT_EQ(fmt_g(prop.station().chord()), fmt_g(0.06 * 0.127));
}

// Broken tables are refused with the line named, nothing written; a wrong
// command line is a usage error.
TEST_F(Cli, ImportRefusals) {
    write_file("unsorted.csv", "r;c;beta\n0.02;0.01;30\n0.01;0.01;20\n");
    write_file("zero.txt", "r/R c/R beta\n0.2 0.1 30\n0.5 0 20\n0.9 0.05 12\n");
    write_file("good.txt", "r/R c/R beta\n0.2 0.1 30\n0.9 0.05 12\n");
    // Status 1 is for a table that cannot be used, 2 for something to be put right on the command
    // line. The cases that pair the broken zero.txt with a wrong option expect the option's
    // message, so the options are judged before the content of the table.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"import", "unsorted.csv", "o.prop", "--diameter", "0.1", "--blades", "2", "--airfoil",
          "./airfoils/naca4412.af"},
         1,
         "\"unsorted.csv\": line 3: the radius is not greater than the one before: the rows "
         "must be sorted from hub to tip"},
        {{"import", "zero.txt", "o.prop", "--diameter", "0.2", "--blades", "2", "--airfoil",
          "./airfoils/naca4412.af"},
         1,
         "\"zero.txt\": line 3: the chord is 0 or less"},
        {{"import", "good.txt", "o.prop", "--blades", "2", "--airfoil", "./airfoils/naca4412.af"},
         2,
         "no diameter: give it (the file gives none) (--diameter)"},
        {{"import", "good.txt", "o.prop", "--diameter", "0.2", "--airfoil",
          "./airfoils/naca4412.af"},
         2,
         "no blade count: give it (the file gives none) (--blades)"},
        {{"import", "zero.txt", "o.prop", "--diameter", "10cm", "--blades", "2", "--airfoil",
          "x.af"},
         2,
         "invalid diameter \"10cm\": metres, or inches as 10in"},
        {{"import", "zero.txt", "o.prop", "--diameter", "0.2", "--blades", "2"},
         2,
         "missing airfoil file: give it as --airfoil FILE.af"},
        {{"import", "nope.txt", "o.prop", "--diameter", "0.2", "--blades", "2", "--airfoil",
          "x.af"},
         1,
         "cannot read the geometry table \"nope.txt\": No such file or directory"},
    };
    for (const auto& c : cases) {
        const run_result r = run_cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        // Only the first line is compared, because the usage errors among the cases add a hint and
        // the others do not.
        EXPECT_EQ(lines_of(r.err).at(0), "twirlo-cli: " + c.message);
    }
    EXPECT_FALSE(file_exists("o.prop"));
}

// Builds the text of a polar file as XFOIL writes it, with the header lines and the column titles.
// `re` is in XFOIL's spelling with a gap, "0.200 e 6" for 200000. `rows` must hold complete lines
// of seven columns, each with its newline.
std::string xfoil_polar_file(const char* re, const char* ncrit, const std::string& rows) {
    return std::string(
               " \n       XFOIL         Version 6.99\n \n Calculated polar for: NACA 4412\n"
               " \n 1 1 Reynolds number fixed          Mach number fixed\n \n"
               " xtrf =   1.000 (top)        1.000 (bottom)\n"
               " Mach =   0.000     Re =     ") +
           re + "     Ncrit =   " + ncrit + "\n \n" +
           "   alpha    CL        CD       CDp       CM     Top_Xtr  Bot_Xtr\n"
           "  ------ -------- --------- --------- -------- -------- --------\n" +
           rows;
}

// Two XFOIL polar files merged into one polar file, sorted; a file of
// another Ncrit is refused; an XFOIL file given as a station's polar is
// named by analyse, dxf takes no environment as propeller, batch fails the
// job.
TEST_F(Cli, ImportPolarAndWrongKinds) {
    // The file with the higher Reynolds number is given first and lists its angles downwards, so
    // both the order of the files and that of the rows have to be put right by the import.
    write_file("re2.txt", xfoil_polar_file("0.200 e 6", "9.000",
                                           "   2.000   0.6500   0.01000   0.00400  -0.1000\n"
                                           "   0.000   0.4500   0.00900   0.00300  -0.1000\n"));
    write_file("re1.txt", xfoil_polar_file("0.100 e 6", "9.000",
                                           "   0.000   0.4000   0.01200   0.00300  -0.1000\n"));
    write_file("n7.txt", xfoil_polar_file("0.300 e 6", "7.000",
                                          "   0.000   0.4000   0.01200   0.00300  -0.1000\n"));
    const run_result r = run_cli({"import-polar", "polars/m.pol", "re2.txt", "re1.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Of XFOIL's seven columns only three are kept, after the Reynolds number: angle of attack,
    // lift and drag. The line "200000 2 0.65 0.01" comes from the first row of re2.txt.
    EXPECT_EQ(read_lines("polars/m.pol"),
              (std::vector<std::string>{"100000 0 0.4 0.012", "200000 0 0.45 0.009",
                                        "200000 2 0.65 0.01"}));
    // The first file sets the Ncrit of 9, and n7.txt with 7 does not fit. The next run shows the
    // same refusal when --ncrit sets the value instead.
    const run_result n = run_cli({"import-polar", "polars/n.pol", "re1.txt", "n7.txt"});
    EXPECT_EQ(n.status, 1);
    EXPECT_EQ(n.err,
              "twirlo-cli: \"n7.txt\": its Ncrit 7 differs from the one asked for or the "
              "first file's\n");
    EXPECT_FALSE(file_exists("polars/n.pol"));
    EXPECT_EQ(run_cli({"import-polar", "polars/n.pol", "n7.txt", "--ncrit", "9"}).status, 1);
    // The first operand is the file to write. Here it is an XFOIL file, as happens when the output
    // name is forgotten, so the command must refuse instead of replacing the export.
    EXPECT_EQ(run_cli({"import-polar", "re1.txt", "n7.txt"}).status, 1);  // no export overwritten
    EXPECT_EQ(run_cli({"import-polar", "polars/n.pol"}).status, 2);

    // An XFOIL file given as the polar of the sample airfoil.
    write_file("airfoils/xf.af", "xf\n./airfoils/coordinates/naca4412.dat\nre1.txt\n");
    write_file("xf.prop", "xf\n2\n0.254\n1\n\n0.1\n0.02\n20\n0\n0\n./airfoils/xf.af\n");
    // Shared by the checks of analyse and batch: both have to give the same advice word for word.
    const std::string xfoil_advice =
        "\"re1.txt\" looks like an XFOIL polar file, not a polar file: import it with twirlo-cli "
        "import-polar (in the window: \"import...\" on Polardata Calculation)";
    const run_result a = run_cli({"analyse", "xf.prop", sample_env});
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err, "twirlo-cli: " + xfoil_advice + "\n");
    const run_result d = run_cli({"dxf", sample_env, "out.dxf"});
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.err,
              "twirlo-cli: \"environments/sample.env\" looks like an environment file, "
              "not a propeller file: give it where an environment file is asked for\n");
    // The first job uses the propeller with the wrong kind of polar and the second is valid. The
    // report must fail the first, 2 * 1 points, and still complete the second.
    write_file("wrong.ba", "2\n\nxf.prop\n" + std::string(sample_env) +
                               "\nuserdata/a.csv\n3000\n2\n4000\n5\n1\n5\n\n" + sample_prop + "\n" +
                               sample_env + "\nuserdata/b.csv\n3000\n1\n3000\n5\n1\n5\n");
    const run_result b = run_cli({"batch", "wrong.ba"});
    EXPECT_EQ(b.status, 1);
    EXPECT_NE(b.out.find("job 1: failed, 0 of 2 points; results file \"userdata/a.csv\" not "
                         "written\n  " +
                         xfoil_advice + "\n"),
              std::string::npos)
        << b.out;
    EXPECT_NE(b.out.find("job 2: done"), std::string::npos);
    EXPECT_FALSE(file_exists("userdata/a.csv"));
    // A propeller with 0 stations is a readable file, yet there is nothing to analyse, so the job
    // has to fail instead of writing rows of zeros.
    write_file("none.prop", "none\n2\n0.254\n0\n");
    write_file("none.ba", "1\n\nnone.prop\n" + std::string(sample_env) +
                              "\nuserdata/n.csv\n3000\n2\n4000\n5\n1\n5\n");
    const run_result none = run_cli({"batch", "none.ba"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("job 1: failed"), std::string::npos) << none.out;
}

// The standard atmosphere: analyse without an environment file takes sea
// level; --altitude and --temperature give the standard's density and
// viscosity, --density and --viscosity override them; batch takes them too.
TEST_F(Cli, AtmosphereOptions) {
    // One model object serves all three comparisons: density and viscosity are replaced each time,
    // while rpm and velocity stay at the 6000 and 15 of the sample file. Each row is turned into
    // text before the next run changes the totals.
    tab_analysis tab(sample_prop, sample_env);
    air_state air;
    // The density and viscosity come back through the last argument; the return value only tells
    // whether the altitude and temperature were acceptable.
    ASSERT_EQ(standard_atmosphere(0, {}, air), atmosphere_error::none);
    tab.env.density(air.density);
    tab.env.viscosity(air.viscosity);
    const std::string sea_level = results_csv_row(tab.run());
    // Without an environment file, rpm and velocity have no other source and must both be given;
    // the check with --rpm alone further down expects a usage error.
    const run_result no_env =
        run_cli({"analyse", sample_prop, "--rpm", "6000", "--velocity", "15", "--csv"});
    ASSERT_EQ(no_env.status, 0) << no_env.err;
    EXPECT_EQ(lines_of(no_env.out).at(1), sea_level);

    // A plain "10" for --temperature is a difference from the standard temperature at that
    // altitude, not a temperature of 10 degrees.
    ASSERT_EQ(standard_atmosphere(3000, {temperature_choice::offset, 10}, air),
              atmosphere_error::none);
    tab.env.density(air.density);
    tab.env.viscosity(air.viscosity);
    const std::string high = results_csv_row(tab.run());
    const run_result alt = run_cli(
        {"analyse", sample_prop, sample_env, "--altitude", "3000", "--temperature", "10", "--csv"});
    EXPECT_EQ(lines_of(alt.out).at(1), high);
    tab.env.density(1.1);
    tab.env.viscosity(1.8e-5);
    const std::string given = results_csv_row(tab.run());
    // The altitude is given as well, so this run shows that explicit values win over those of the
    // standard atmosphere.
    const run_result dv = run_cli({"analyse", sample_prop, sample_env, "--altitude", "3000",
                                   "--density", "1.1", "--viscosity", "1.8e-5", "--csv"});
    EXPECT_EQ(lines_of(dv.out).at(1), given);

    // Each pair is a usage error. An offset of -300, for example, would put sea level at 288.15 -
    // 300 = -11.85 K, below absolute zero.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"--altitude", "25000"},
                                                  {"--temperature", "-300"},
                                                  {"--temperature", "0K"},
                                                  {"--density", "0"},
                                                  {"--altitude", "x"}}) {
        std::vector<std::string> args = {"analyse", sample_prop, sample_env};
        args.insert(args.end(), wrong.begin(), wrong.end());
        EXPECT_EQ(run_cli(args).status, 2) << wrong[0] << " " << wrong[1];
    }
    EXPECT_EQ(run_cli({"analyse", sample_prop, "--rpm", "6000"}).status, 2);

    // batch: every point at the given air.
    write_file("one.ba", "1\n\n" + std::string(sample_prop) + "\n" + sample_env +
                             "\nuserdata/one.csv\n6000\n1\n6000\n15\n1\n15\n");
    // A grid of a single point, 6000 rpm and 15 m/s, so its only row must equal the row of the
    // single analysis with the same air.
    ASSERT_EQ(run_cli({"batch", "one.ba", "--density", "1.1", "--viscosity", "1.8e-5"}).status, 0);
    EXPECT_EQ(read_lines("userdata/one.csv").at(1), given);
}

// A sweep gives the rows of the single calls, rpm by rpm; its JSON, parsed
// back by Python's json module, holds the same numbers.
TEST_F(Cli, SweepsAndJson) {
    // FROM:TO:COUNT includes both ends: 4000:8000:3 is 4000, 6000 and 8000, and 5:15:3 is 5, 10
    // and 15. That makes nine points.
    const run_result sweep = run_cli({"analyse", sample_prop, sample_env, "--rpm", "4000:8000:3",
                                      "--velocity", "5:15:3", "--csv"});
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    std::vector<std::string> singles = {results_csv_header()};
    // The rpm is the outer loop, so the order of the rows is checked too: all velocities at 4000
    // rpm come first.
    for (const char* rpm : {"4000", "6000", "8000"})
        for (const char* v : {"5", "10", "15"})
            singles.push_back(lines_of(run_cli({"analyse", sample_prop, sample_env, "--rpm", rpm,
                                                "--velocity", v, "--csv"})
                                           .out)
                                  .at(1));
    EXPECT_EQ(lines_of(sweep.out), singles);

    const std::string json_file = "userdata/sweep.json";
    // The output goes straight into a file that the Python script opens later. run_cli neither
    // reads nor removes a target given this way.
    ASSERT_EQ(run_cli({"analyse", sample_prop, sample_env, "--rpm", "4000:8000:3", "--velocity",
                       "5:15:3", "--json", "--stations"},
                      json_file)
                  .status,
              0);
    // The script rebuilds the CSV from the parsed JSON. Its '%g' prints six significant digits, so
    // the lines can be compared as text with those of the single runs. A failed assert ends Python
    // with a status other than 0, which the wait below reports.
    write_file(
        "read.py",
        "import json, sys\n"
        "points = json.load(open(sys.argv[1]))\n"
        "print('rpm;velocity;thrust;torque;power;adv-ratio;efficiency;Ct;Cp;errors')\n"
        "for p in points:\n"
        "    t = p['totals']\n"
        "    assert p['options']['solver'] == 'fixed-point'\n"
        "    assert len(p['stations']) == 12 and p['extended_stations'] == 0\n"
        "    print(';'.join(['%g' % v for v in [p['inputs']['rpm'], p['inputs']['velocity'],\n"
        "        t['thrust'], t['torque'], t['power'], t['advance_ratio'], t['efficiency'],\n"
        "        t['ct'], t['cp']]] + [str(p['failed_stations'])]))\n");
    spawn_options python;
    python.argv = {"python3", "read.py", json_file};
    python.output_file = "parsed.txt";
    child_process run;
    std::string error;
    ASSERT_TRUE(run.start(python, error)) << error;
    EXPECT_EQ(run.wait(), 0) << read_file("parsed.txt");
    EXPECT_EQ(read_lines("parsed.txt"), singles);

    // One point: one object, with the environment file named.
    const run_result one = run_cli({"analyse", sample_prop, sample_env, "--json"});
    // A single point gives one object, whereas the sweep above gives an array that the script
    // loops over. Only the beginning is compared: file names, operating point and density.
    const std::string head =
        "{\"propeller\":\"propellers/sample_10x6.prop\",\"environment\":\"environments/"
        "sample.env\",\"inputs\":{\"rpm\":6000,\"velocity\":15,\"density\":1.225,";
    EXPECT_EQ(one.out.substr(0, head.size()), head);
    EXPECT_EQ(one.out.back(), '\n');
    // A range needs all three parts, and a count of 0 would leave no point to analyse; both are
    // refused as usage errors.
    EXPECT_EQ(run_cli({"analyse", sample_prop, sample_env, "--rpm", "1:2"}).status, 2);
    EXPECT_EQ(run_cli({"analyse", sample_prop, sample_env, "--rpm", "1:2:0"}).status, 2);
}

// ---------------------------------------------------------------------------
// Hostile input and stop signals

// Hidden temporary files of saves ("." name ".part") left in the folder.
std::vector<std::string> partial_files() {
    std::vector<std::string> found;
    // Searches subdirectories as well, because results and exports may be saved there. For a name
    // such as ".old.dxf.part" the extension is ".part", whatever stands before the last dot.
    for (const auto& e : fs::recursive_directory_iterator("."))
        if (e.path().extension() == ".part") found.push_back(e.path().string());
    return found;
}

// Every command stops within a second of SIGINT, SIGTERM or SIGHUP (a closed
// terminal), also in the middle of a long load or a long DXF export; the
// files it writes are left whole (as they were), nothing partial stays.
TEST_F(Cli, EveryCommandStopsWithinASecondOfAStopSignal) {
    // A polar of about 30 MB takes a while to read.
    {
        // The enclosing block frees this large string before any program is started. Reserving 32
        // MiB at once avoids repeated copying while it grows.
        std::string big;
        big.reserve(32u << 20);
        for (int i = 0; i < 1500000; ++i)
            big += std::to_string(1000 + i / 100) + " " + std::to_string(i % 100) + " 0.5 0.01\n";
        write_file("big.pol", big);
    }
    std::string coordinates = "big\n";
    // A contour of 400000 points makes the DXF export long too, as each of the eight stations uses
    // it.
    for (int i = 0; i < 400000; ++i) coordinates += "0.5 0.01\n";
    write_file("big.dat", coordinates);
    write_file("big.af", "big\nbig.dat\nbig.pol\n");
    std::string prop = "big\n2\n0.254\n8\n";
    for (int k = 1; k <= 8; ++k)
        prop += "\n" + std::to_string(0.012 * k) + "\n0.02\n20\n0\n0\nbig.af\n";
    write_file("big.prop", prop);
    // 1000 rotational speeds times 1000 velocities are a million points, far more than are
    // computed before the signal comes.
    write_file("big.ba", "1\n\nbig.prop\n" + std::string(sample_env) +
                             "\nold.csv\n1000\n1000\n3000\n1\n1000\n5\n");
    write_file("old.csv", "as it was\n");
    write_file("old.dxf", "as it was\n");
    const struct {
        std::vector<std::string> args;
        // Names a file that has to be unchanged after the stop, or is null when no such promise is
        // tested. The batch case has null because old.csv may rightly hold the rows computed so
        // far.
        const char* kept;
    } commands[] = {
        // a long sweep: the polar is read once, the points take the time
        {{"analyse", "big.prop", sample_env, "--rpm", "1000:3000:1000000", "--csv"}, nullptr},
        {{"dxf", "big.prop", "old.dxf"}, "old.dxf"},
        {{"batch", "big.ba"}, nullptr}};  // a long grid; whole: old, or the rows so far
    for (const auto& c : commands) {
        // Every command is started anew for each signal, nine runs in all, on the same files.
        // old.csv is not restored between them.
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(c.args[0] + " " + std::to_string(sig));
            const std::string out = capture_file(".out"), err = capture_file(".err");
            const pid_t pid = start_cli(c.args, out, err);
            EXPECT_TRUE(wait_until_started(pid));
            // Gives the program time to get from its start into the loading or computing, so that
            // the signal meets it in the middle of the work.
            usleep(300000);
            // The clock is read before the signal is sent, so the second includes its delivery and
            // all of the program's clearing up. A steady clock is not moved by changes of the
            // system time.
            const auto sent = std::chrono::steady_clock::now();
            kill(pid, sig);
            const int status = wait_for(pid);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
            // A default action would give 130, 143 or 129 here. Status 1 shows that the program
            // caught the signal and ended in its own way.
            EXPECT_EQ(status, 1) << read_file(err);
            EXPECT_LT(seconds, 1.0);
            if (c.kept != nullptr) {
                EXPECT_EQ(read_file(c.kept), "as it was\n");
            }
            EXPECT_EQ(partial_files(), std::vector<std::string>());
            const std::string csv = read_file("old.csv");
            // Either the old content or a results file that begins with its header is accepted,
            // depending on whether the stopped batch had rows to write.
            EXPECT_TRUE(csv == "as it was\n" || csv.rfind(results_csv_header() + "\n", 0) == 0)
                << csv;
            fs::remove(out);
            fs::remove(err);
        }
    }
}

// Inputs that once ended the program, wrote made-up files or said no reason:
// each now gives its exit status and a message with the reason.
TEST_F(Cli, HostileInputGetsAMessageWithItsReason) {
    write_file("empty.ba", "");
    write_file("junk.ba", "jobs follow\n");
    write_file("empty.bp", "0\n");
    // "inf" and "nan" can be parsed as floating-point numbers, so reading them raises no error by
    // itself. The export has to test that the values are finite.
    write_file("inf.prop",
               "inf\n2\n0.254\n2\n\n0.05\ninf\n20\n0\n0\n./airfoils/naca4412.af\n"
               "\n0.1\nnan\n18\n0\n0\n./airfoils/naca4412.af\n");
    write_file("ro.dat", "as it was\n");
    // The file is readable but not writable. Saving by means of a temporary file and a rename
    // would succeed in spite of this, so the program has to look at the permission itself.
    ASSERT_EQ(chmod("ro.dat", 0444), 0);
    write_file("huge.af", "huge\n./airfoils/coordinates/naca4412.dat\nhuge.pol\n");
    {
        const int fd = open("huge.pol", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // 2^30 + 1 bytes is one byte more than the 1 GiB named in the expected message, the
        // smallest size that has to be refused.
        ASSERT_EQ(ftruncate(fd, (off_t(1) << 30) + 1), 0);  // sparse: no disk taken
        close(fd);
    }
    write_file("huge.prop", "huge\n2\n0.254\n1\n\n0.1\n0.02\n20\n0\n0\nhuge.af\n");
    // The first argument is the target and the second the link, so each of the two names leads to
    // the other and resolving either of them never ends.
    fs::create_symlink("loop-b.dat", "loop-a.dat");
    fs::create_symlink("loop-a.dat", "loop-b.dat");
    // Common file systems allow 255 bytes for a name, so 300 letters cannot be created.
    const std::string long_name(300, 'n');
    // A station and operating point on which the root finder refuses its
    // bracket (it throws): the station fails, the program goes on.
    write_file("tiny.prop",
               "tiny\n2\n0.254\n1\n\n1e-300\n0.018\n0\n0\n0\n"
               "./airfoils/naca4412.af\n");
    // The grid is a single point with the same extreme rpm and velocity as in the direct analysis,
    // so the batch meets the same failing station.
    write_file("tiny.ba", "1\n\ntiny.prop\n" + std::string(sample_env) +
                              "\ntiny.csv\n1e308\n1\n1e308\n1e154\n1\n1e154\n");
    const struct {
        std::vector<std::string> args;
        const char* tmpdir;
        int status;
        const char* message;
    } cases[] = {
        {{"analyse", "tiny.prop", sample_env, "--rpm", "1e308", "--velocity", "1e154",
          "--solver=robust", "--extend-polar"},
         nullptr,
         0,
         ""},
        {{"batch", "tiny.ba", "--solver=robust", "--extend-polar"}, nullptr, 0, ""},
        {{"batch", "empty.ba"}, nullptr, 1, "holds no job"},
        {{"batch", "junk.ba"}, nullptr, 1, "holds no job"},
        {{"polars", "empty.bp"}, nullptr, 1, "holds no job"},
        {{"dxf", "inf.prop", "inf.dxf"}, nullptr, 1, "no finite numbers"},
        {{"ctb", "0.12", "0.02", "0.4", "ro.dat"}, nullptr, 1, "the file is read-only"},
        {{"ctb", "0.12", "0.02", "0.4", "loop-a.dat"},
         nullptr,
         1,
         "Too many levels of symbolic links"},
        {{"ctb", "0.12", "0.02", "0.4", long_name + ".dat"}, nullptr, 1, "File name too long"},
        {{"analyse", "huge.prop", sample_env}, nullptr, 1, "larger than 1 GiB"},
        {{"plot", "userdata/sample_results.csv", "-o", "p.svg"},
         "./missing",
         1,
         "No such file or directory"},
    };
    write_file("userdata/sample_results.csv",
               read_file(source_dir() + "/tests/fixtures/batch/sample_results.csv"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // The capture files are made before TMPDIR is overridden, because capture_file asks for
        // the temporary directory, which is read from that very variable. With "./missing" in
        // place they could not be created.
        const std::string out = capture_file(".out"), err = capture_file(".err");
        run_result r;
        {
            env_override tmp("TMPDIR", c.tmpdir);
            r.status = wait_for(start_cli(c.args, out, err));
        }
        r.err = read_file(err);
        fs::remove(out);
        fs::remove(err);
        EXPECT_EQ(r.status, c.status) << r.err;
        // An empty message is found in any text, so for the two cases that end with 0 only the
        // status and the next check count.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A program ended by an uncaught exception usually leaves a text on standard error that
        // speaks of aborting. None of the inputs may lead to that.
        EXPECT_EQ(r.err.find("abort"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists("not set"));
    // The header and one row: the failed station did not keep the batch from writing its only
    // point.
    EXPECT_EQ(read_lines("tiny.csv").size(), 2u);
    EXPECT_FALSE(fs::exists("inf.dxf"));
    EXPECT_FALSE(fs::exists("p.svg"));
    EXPECT_EQ(read_file("ro.dat"), "as it was\n");
    // The refused save must not have replaced the link with a regular file.
    EXPECT_TRUE(fs::is_symlink("loop-a.dat"));
}

// A time limit beyond what the clock counts is no limit: the runs take
// place and the polar is written.
TEST_F(Cli, PolarsTakeAnyTimeLimit) {
    standin_only xfoil;
    write_file("c.dat", "c\n1 0\n0.5 0.05\n0 0\n0.5 -0.05\n1 0\n");
    write_file("one.bp", "1\n\nc.dat\nout.pol\n0\n1\n9\n10\n100000\n1\n100000\n0\n2\n1\n1\n");
    // The two fixtures hold three angles and one angle. Together they make the four lines expected
    // in out.pol below.
    write_xfoil_fixture("polars_pos.tmp", {0, 1, 2});
    write_xfoil_fixture("polars_neg.tmp", {-1});
    // Such numbers of seconds overflow when they are converted to the ticks of a clock; an
    // overflowed limit could lie in the past and end each run at once.
    for (const char* limit : {"1e10", "1e300"}) {
        // Removed before every run, so that the four lines can come only from that run.
        fs::remove("out.pol");
        const run_result r = run_cli({"polars", "one.bp", "--timeout", limit});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_lines("out.pol").size(), 4u) << limit;
    }
    // With no --timeout on the command line, the limit comes from this variable. "inf" must be
    // accepted there in the same way.
    env_override variable("TWIRLO_XFOIL_TIMEOUT", "inf");
    fs::remove("out.pol");
    EXPECT_EQ(run_cli({"polars", "one.bp"}).status, 0);
    EXPECT_EQ(read_lines("out.pol").size(), 4u);
}

// ---------------------------------------------------------------------------
// design and reshape

const std::vector<std::string> drone_design = {
    "design",     "mil.prop", "--blades",   "2",
    "--diameter", "0.254",    "--hub",      "0.04",
    "--rpm",      "6000",     "--velocity", "12",
    "--thrust",   "2.5",      "--airfoil",  "airfoils/naca4412.af"};

// Works on a copy of the arguments, so the shared design stays as it is. Added options come last,
// and when one is given twice the later value counts: adding "--velocity 0" replaces the 12 of the
// base.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The designed file, analysed by `analyse` with the robust solver and the
// tip loss at the design point, gives the required thrust; the report gives
// the same numbers; the file names the airfoil at every station.
TEST_F(Cli, DesignWritesAPropellerThatItsAnalysisReproduces) {
    // The base arguments leave out the lift coefficient, without which the command refuses to run,
    // so each design test adds its own.
    const run_result r = run_cli(with(drone_design, {"--cl", "best"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0].rfind("displacement velocity ratio:", 0), 0u);
    EXPECT_EQ(lines[2], "thrust [N]:                   2.5");

    propeller prop;
    ASSERT_EQ(prop.load("mil.prop"), 0);
    EXPECT_EQ(prop.name(), "mil");
    EXPECT_EQ(prop.blades(), 2);
    EXPECT_DOUBLE_EQ(prop.diameter(), 0.254);
    EXPECT_EQ(prop.stations(), 25);
    for (prop.rewind(); !prop.at_end(); prop.next_station())
        EXPECT_EQ(prop.station().af_filename(), "airfoils/naca4412.af");
    prop.rewind();
    // The hub is given as a diameter: 0.04 m puts the first station at a radius of 0.02 m.
    EXPECT_DOUBLE_EQ(prop.station_radius(), 0.02);

    // The four lines are density, viscosity, rpm and velocity; the last two repeat the design
    // point of the arguments. The solver and tip loss below must be given as well, since the
    // default analysis would not reproduce the design.
    write_file("point.env", "1.225\n1.7894e-05\n6000\n12\n");
    const run_result a =
        run_cli({"analyse", "mil.prop", "point.env", "--solver", "robust", "--tip-loss"});
    ASSERT_EQ(a.status, 0) << a.err;
    const std::vector<std::string> totals = lines_of(a.out);
    ASSERT_EQ(totals.size(), 9u);  // with the tip Mach number
    // The labels of analyse fill 20 columns, so the number starts at index 20. The tolerance of
    // 0.025 N is 1 % of the required 2.5 N.
    EXPECT_NEAR(to_double(totals[0].substr(20)), 2.5, 0.025);
    EXPECT_EQ(totals[8], "failed stations:    0");
    // The analysis' efficiency is the report's (to the file's six digits).
    EXPECT_NEAR(to_double(totals[4].substr(20)), to_double(lines[1].substr(30)), 1e-5);

    // --json: the same report for programs.
    const run_result j = run_cli(with(drone_design, {"--cl", "0.5", "--json", "--stations", "9"}));
    ASSERT_EQ(j.status, 0) << j.err;
    EXPECT_EQ(j.out.rfind("{\"status\":\"designed\",\"file\":\"mil.prop\",\"zeta\":", 0), 0u)
        << j.out;
    EXPECT_NE(j.out.find("\"thrust\":2.5,"), std::string::npos);
    EXPECT_EQ(lines_of(j.out).size(), 1u);
    std::size_t stations = 0;
    // Counts the objects by their opening text. Continuing at `at + 1` moves the search past the
    // match just found, so that it is not counted twice.
    for (std::size_t at = j.out.find("{\"radius\""); at != std::string::npos;
         at = j.out.find("{\"radius\"", at + 1))
        ++stations;
    EXPECT_EQ(stations, 9u);
}

// A requirement that cannot be met writes nothing and says why: status 1,
// one line on standard error; --json also names the outcome.
TEST_F(Cli, DesignRefusesWhatCannotBeMet) {
    const struct {
        std::vector<std::string> more;
        // `status` is the word in the JSON report, not the exit status, which is 1 in all cases.
        std::string status, message;
    } cases[] = {
        {{"--velocity", "0", "--cl", "0.5"},
         "static_design",
         "no propeller written: no design at zero flight speed: a blade of minimum induced loss "
         "needs a flight speed"},
        {{"--thrust", "400", "--cl", "0.5"},
         "thrust_unattainable",
         "no propeller written: the thrust cannot be reached with this diameter, rpm and flight "
         "speed"},
        {{"--cl", "2.5"},
         "cl_unattainable",
         "no propeller written: the polar does not reach the design lift coefficient at station"},
    };
    for (const auto& c : cases) {
        const run_result r = run_cli(with(drone_design, c.more));
        EXPECT_EQ(r.status, 1) << c.status;
        EXPECT_EQ(r.out, "");
        // Compared as a beginning only, because the last message goes on with the number of a
        // station.
        EXPECT_EQ(r.err.rfind("twirlo-cli: " + c.message, 0), 0u) << r.err;
        EXPECT_EQ(lines_of(r.err).size(), 1u);
        EXPECT_FALSE(file_exists("mil.prop"));
        // The refusal is repeated with --json: the report then appears on standard output even
        // though the command fails, so that a calling program can read the reason.
        const run_result j = run_cli(with(with(drone_design, c.more), {"--json"}));
        EXPECT_EQ(j.status, 1);
        EXPECT_EQ(j.out.rfind("{\"status\":\"" + c.status + "\",\"message\":", 0), 0u) << j.out;
        EXPECT_FALSE(file_exists("mil.prop"));
    }
    const run_result unread = run_cli(with(drone_design, {"--cl", "0.5", "--env", "none.env"}));
    EXPECT_EQ(unread.status, 1);
    EXPECT_EQ(unread.err.rfind("twirlo-cli: cannot read the environment file \"none.env\"", 0), 0u)
        << unread.err;
}

// The cases on the lift coefficient and the required power start from the complete design, so one
// option at a time is wrong. The hub of 0.3 m is larger than the diameter of 0.254 m. The checks
// after the loop show that neither command wrote its file.
TEST_F(Cli, DesignAndReshapeUsageErrors) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"design", "o.prop", "--diameter", "0.2"}, "missing --blades"},
        {with(drone_design, {"--power", "50", "--cl", "0.5"}), "give one of --thrust and --power"},
        {with(drone_design, {}), "give one of --cl and --cl-file"},
        {with(drone_design, {"--cl", "good"}), "invalid --cl \"good\""},
        {with(drone_design, {"--cl", "0.5", "--blades", "2.5"}),
         "invalid --blades \"2.5\": a whole number from 1 to 99"},
        {with(drone_design, {"--cl", "0.5", "--hub", "0.3"}), "invalid hub diameter"},
        {{"reshape", sample_prop, "o.prop"},
         "nothing to change: give --diameter, --pitch or --pitch-offset"},
        {{"reshape", sample_prop, "o.prop", "--pitch", "0.1", "--pitch-offset", "2"},
         "--pitch and --pitch-offset exclude each other"},
        {{"reshape", sample_prop, "o.prop", "--diameter", "-1"},
         "invalid --diameter \"-1\": a diameter above 0"},
    };
    for (const auto& c : cases) {
        const run_result r = run_cli(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(lines_of(r.err).at(0), "twirlo-cli: " + c.message);
    }
    EXPECT_FALSE(file_exists("o.prop"));
    EXPECT_FALSE(file_exists("mil.prop"));
}

// reshape: the sample 10x6 as a 12-inch blade of 8 inches' pitch.
TEST_F(Cli, ReshapeScalesAndRepitches) {
    const run_result r =
        run_cli({"reshape", sample_prop, "big.prop", "--diameter", "0.3048", "--pitch", "0.2032"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The original is loaded again beside the result, as the reference for every ratio below.
    propeller before(sample_prop), after("big.prop");
    EXPECT_DOUBLE_EQ(after.diameter(), 0.3048);
    ASSERT_EQ(after.stations(), before.stations());
    double pitch = 0;
    // The pitch comes back through the second argument; the return value tells whether it could be
    // determined. 8 * 0.0254 m = 0.2032 m is the expected value.
    ASSERT_TRUE(pitch_at_075(after, pitch));
    EXPECT_NEAR(pitch, 0.2032, 1e-4);
    before.rewind();
    after.rewind();
    // The factor is 0.3048/0.254 = 1.2. Radius and chord grow alike, so the blade keeps its
    // outline.
    EXPECT_NEAR(after.station_radius(), before.station_radius() * 1.2, 1e-6);
    EXPECT_NEAR(after.station().chord(), before.station().chord() * 1.2, 1e-6);
    EXPECT_EQ(lines_of(r.out).at(0), "diameter [m]:             0.254 -> 0.3048");

    const run_result j =
        run_cli({"reshape", sample_prop, "turned.prop", "--pitch-offset", "2", "--json"});
    ASSERT_EQ(j.status, 0) << j.err;
    EXPECT_EQ(
        j.out.rfind("{\"status\":\"reshaped\",\"file\":\"turned.prop\",\"diameter\":0.254", 0), 0u)
        << j.out;
    propeller turned("turned.prop");
    // `before` is rewound here again so that both propellers stand at their first station,
    // whatever was read from it above.
    before.rewind();
    turned.rewind();
    // A pure offset turns the stations by the same angle and keeps the diameter, which the report
    // above shows as 0.254.
    EXPECT_NEAR(turned.station().angle(), before.station().angle() + 2, 1e-4);
}

}  // namespace

// ---------------------------------------------------------------------------
// match

namespace {

const char* const sample_motor = "motors/outrunner_2820_1000kv.mot";  // 1000 rpm/V, 0.06 ohm, 1 A

// Empty cells in the middle are kept, but an empty one after a final semicolon is not: "a;b;"
// gives two cells. The checks on the number of cells rely on every line ending in a value.
std::vector<std::string> cells_of(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ';');) cells.push_back(cell);
    return cells;
}

// The three-constant motor written out again, apart from the program's:
// I = (Us - rpm/Kv)/(R + Rs), Q = (I - I0)/(Kv 2 pi/60).
struct motor_by_hand {
    // The order matters, because the cases fill it by position: Kv in rpm/V, the motor's
    // resistance, its no-load current, the supply voltage after the throttle, and the resistance
    // of the battery.
    double kv, r, i0, us, rs;
    // With 1000 rpm/V, 0.06 ohm and 11.1 V, a speed of 9000 rpm gives (11.1 - 9)/0.06 = 35 A.
    double current(double rpm) const { return (us - rpm / kv) / (r + rs); }
    // acos(0) is pi/2, so 4 * acos(0) is 2 pi and the divisor is Kv in rad/s per volt. The 35 A of
    // the example, less 1 A without load, give 34/104.72 = 0.325 N*m.
    double torque(double rpm) const { return (current(rpm) - i0) / (kv * 4 * std::acos(0.0) / 60); }
};

}  // namespace

// At every reported point the propeller's torque from `analyse` at the
// reported rpm equals the motor's torque from the equations within 0.1 %;
// current, powers and efficiencies follow from them.
TEST_F(Cli, MatchBalancesTorquesAtTheReportedRpm) {
    const struct {
        std::vector<std::string> options;
        motor_by_hand m;
    } cases[] = {
        {{"--volts", "11.1", "--velocity", "5:20:4"}, {1000, 0.06, 1, 11.1, 0}},
        {{"--volts=14.8", "--throttle=0.75", "--battery-resistance=0.05", "--velocity=0",
          "--solver=robust"},
         {1000, 0.06, 1, 14.8 * 0.75, 0.05}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"match", sample_prop, sample_env, sample_motor, "--csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const run_result r = run_cli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::vector<std::string> lines = lines_of(r.out);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0],
                  "velocity;rpm;thrust;torque;shaft-power;current;electric-power;motor-eff;"
                  "prop-eff;total-eff;g-per-W;over-limit");
        for (std::size_t i = 1; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i]);
            const std::vector<std::string> cell = cells_of(lines[i]);
            ASSERT_EQ(cell.size(), 12u);
            std::vector<double> v;
            for (const std::string& s : cell) v.push_back(std::stod(s));
            const double velocity = v[0], rpm = v[1], thrust = v[2], torque = v[3];
            // The printed cells are passed on as they are, so analyse works at exactly the
            // reported rpm and velocity, with no second rounding.
            std::vector<std::string> analyse = {"analyse", sample_prop, sample_env,   "--csv",
                                                "--rpm",   cell[1],     "--velocity", cell[0]};
            // The solver is recognised only as the last of the options. A new case with the robust
            // solver has to keep that flag at the end, or the comparison would run with another
            // solver.
            if (c.options.back() == "--solver=robust") analyse.push_back("--solver=robust");
            const run_result a = run_cli(analyse);
            ASSERT_EQ(a.status, 0);
            const std::vector<std::string> row = cells_of(lines_of(a.out).at(1));
            const double q_prop = std::stod(row[3]);
            const double q_motor = c.m.torque(rpm);
            // Here the independent equations meet the propeller's analysis: the two torques may
            // differ by 0.1 %. The reported values are then held to the much tighter 1e-5 against
            // that analysis.
            EXPECT_NEAR(q_prop, q_motor, 1e-3 * q_motor);
            EXPECT_NEAR(torque, q_prop, 1e-5 * q_prop);
            EXPECT_NEAR(thrust, std::stod(row[2]), 1e-5 * thrust);
            const double current = c.m.current(rpm);
            // Power drawn from the supply, including what is lost in the battery's resistance. The
            // terminal voltage below is lower by that drop, so the motor's efficiency leaves the
            // loss out and the total efficiency includes it.
            const double electric = c.m.us * current;
            const double shaft = q_prop * rpm * 4 * std::acos(0.0) / 60;
            const double terminal = c.m.us - current * c.m.rs;
            EXPECT_NEAR(v[4], shaft, 1e-5 * shaft);
            EXPECT_NEAR(v[5], current, 1e-5 * current);
            EXPECT_NEAR(v[6], electric, 1e-5 * electric);
            EXPECT_NEAR(v[7], shaft / (terminal * current), 1e-3);
            EXPECT_NEAR(v[8], thrust * velocity / shaft, 1e-4);
            EXPECT_NEAR(v[9], thrust * velocity / electric, 1e-4);
            // Thrust in newtons divided by the standard gravity gives kilograms, and times 1000
            // gives grams, here per watt of electric power.
            EXPECT_NEAR(v[10], thrust / 9.80665 * 1000 / electric, 1e-4);
            // The flag is compared as text with the limit of 30 A for this motor.
            EXPECT_EQ(cell[11], current > 30 ? "1" : "0");
        }
    }
}

// Without an operating point the output says why and the status is 1.
TEST_F(Cli, MatchWithoutRootExitsWithOne) {
    // With 50 ohm, at most 11.1/50 = 0.222 A can flow, and at 20000 rpm/V that is only about
    // 0.0001 N*m, too little for the propeller at any speed.
    write_file("weak.mot", "weak\n20000\n50\n0\n0\n");
    // At 100 rpm/V and 3 V this motor cannot turn faster than 300 rpm, while the air comes in at
    // 60 m/s. The case below with 0.05 V fails earlier still: over 0.06 ohm this drives 0.83 A,
    // less than the 1 A the motor takes without load.
    write_file("slow.mot", "slow\n100\n0.1\n0.5\n0\n");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"match", sample_prop, sample_env, "weak.mot", "--volts", "11.1", "--velocity", "10"},
         "velocity 10: no operating point: the motor is too weak"},
        {{"match", sample_prop, sample_env, "slow.mot", "--volts", "3", "--velocity", "60",
          "--solver", "robust", "--extend-polar"},
         "velocity 60: no operating point: the motor is too strong"},
        {{"match", sample_prop, sample_env, sample_motor, "--volts", "11.1", "--velocity", "0"},
         "velocity 0: no operating point: the propeller's analysis fails"},
        {{"match", sample_prop, sample_env, sample_motor, "--volts", "0.05"},
         "velocity 15: no operating point: the supply does not even turn the unloaded motor"},
    };
    for (const auto& c : cases) {
        const run_result text = run_cli(c.args);
        EXPECT_EQ(text.status, 1) << c.message;
        EXPECT_EQ(text.err.rfind("twirlo-cli: " + c.message, 0), 0u) << text.err;
        EXPECT_NE(text.out.find("no operating point"), std::string::npos);
        std::vector<std::string> csv_args = c.args;
        csv_args.push_back("--csv");
        const run_result csv = run_cli(csv_args);
        EXPECT_EQ(csv.status, 1);
        // The failed point gives no CSV row, so a program reading the table does not get made-up
        // numbers; the reason is on standard error.
        EXPECT_EQ(lines_of(csv.out).size(), 1u) << csv.out;  // the header alone
    }
}

// Exceeding the limit is a note and not an error: the point is computed, printed and flagged, and
// the status stays 0.
TEST_F(Cli, MatchFlagsTheCurrentLimit) {
    // 1400 rpm/V on 11.1 V: about 42 A in the 10x6, over its 18 A.
    const run_result r =
        run_cli({"match", sample_prop, sample_env, "motors/outrunner_2212_1400kv.mot", "--volts",
                 "11.1", "--velocity", "10"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("over Imax"), std::string::npos) << r.out;
    const run_result csv =
        run_cli({"match", sample_prop, sample_env, "motors/outrunner_2212_1400kv.mot", "--volts",
                 "11.1", "--velocity", "10", "--csv"});
    EXPECT_EQ(cells_of(lines_of(csv.out).at(1)).back(), "1");
    // The throttle lowers the voltage to 0.55 * 11.1 = 6.1 V. The same motor and propeller then
    // stay within the limit, which shows that the flag follows the current and not the motor.
    const run_result within =
        run_cli({"match", sample_prop, sample_env, "motors/outrunner_2212_1400kv.mot", "--volts",
                 "11.1", "--throttle", "0.55", "--velocity", "10", "--csv"});
    EXPECT_EQ(cells_of(lines_of(within.out).at(1)).back(), "0");
}

// Broken motor files are refused with the file and the reason; a wrong
// command line is a usage error.
TEST_F(Cli, MatchRefusesBrokenMotorsAndWrongArguments) {
    // A motor file has five lines: the name, Kv, R, I0 and Imax. Each content breaks one rule
    // only, so the reason in the message is unambiguous.
    const struct {
        const char* content;
        const char* reason;
    } broken[] = {
        {"m\n1000\n-0.1\n1\n30\n", "the resistance R must be greater than 0"},
        {"m\n0\n0.06\n1\n30\n", "Kv must be greater than 0"},
        {"m\n1000\nnan\n1\n30\n", "a value line holds no finite number"},
        {"m\n1000\n0.06\n", "it ends before the name and the four values (Kv, R, I0, Imax)"},
    };
    for (const auto& b : broken) {
        // Every pass replaces the same file, which lets the expected message keep one file name.
        write_file("broken.mot", b.content);
        const run_result r =
            run_cli({"match", sample_prop, sample_env, "broken.mot", "--volts", "11.1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  std::string("twirlo-cli: the motor file \"broken.mot\" is no motor file: ") +
                      b.reason + "\n");
    }
    const run_result missing =
        run_cli({"match", sample_prop, sample_env, "nope.mot", "--volts", "11.1"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "twirlo-cli: cannot read the motor file \"nope.mot\": No such file or directory\n");

    const struct {
        std::vector<std::string> args;
        std::string message;
    } usage[] = {
        {{"match", sample_prop, sample_env, sample_motor},
         "missing battery voltage: give it as --volts U"},
        {{"match", sample_prop, sample_env, "--volts", "11.1"},
         "missing motor file operand MOTOR (or --motor)"},
        {{"match", sample_prop, sample_env, sample_motor, "x", "--volts", "11.1"},
         "extra operand \"x\": several propellers take the motor as --motor MOTOR"},
        {{"match", sample_prop, sample_env, sample_motor, "--volts", "-3"},
         "the battery voltage must be a number greater than 0"},
        {{"match", sample_prop, sample_env, sample_motor, "--volts", "11.1", "--throttle", "1.2"},
         "the throttle must be a number greater than 0 and at most 1"},
        {{"match", sample_prop, sample_env, sample_motor, "--volts", "11.1", "--velocity", "0:10"},
         "invalid velocity \"0:10\": V or FROM:TO:COUNT"},
        {{"match", sample_prop, sample_env, sample_motor, "--volts", "11.1", "--velocity",
          "0:10:2.5"},
         "invalid velocity \"0:10:2.5\": V or FROM:TO:COUNT"},
    };
    for (const auto& c : usage) {
        const run_result r = run_cli(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, "");
        // The hint that follows a usage error is left out of the comparison; only the problem
        // itself is checked.
        EXPECT_EQ(lines_of(r.err).at(0), "twirlo-cli: " + c.message);
    }
    const run_result help = run_cli({"match", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: twirlo-cli match PROP ENV MOTOR --volts U", 0), 0u);
}

// Several propellers: one block each, then the ranking; the environment may
// follow the propellers or be left out (standard air).
TEST_F(Cli, MatchRanksSeveralPropellers) {
    // A coarser pitch takes more torque: the same motor turns it slower.
    propeller coarse;
    ASSERT_EQ(coarse.load(sample_prop), 0);
    coarse.name("coarse 10x6");
    // Each blade angle is raised by 3 degrees and everything else stays, so the pitch is the only
    // difference between the two propellers.
    for (coarse.rewind(); !coarse.at_end(); coarse.next_station())
        coarse.station().angle(coarse.station().angle() + 3);
    ASSERT_EQ(coarse.save("coarse.prop"), 0);
    // The robust solver is needed because the ranking also includes velocity 0, where the default
    // solver fails for the sample propeller.
    const run_result r =
        run_cli({"match", sample_prop, "coarse.prop", sample_env, "--motor", sample_motor,
                 "--volts", "11.1", "--solver", "robust", "--velocity", "12"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("propeller: sample 10x6 (propellers/sample_10x6.prop)"),
              std::string::npos);
    EXPECT_NE(r.out.find("propeller: coarse 10x6 (coarse.prop)"), std::string::npos);
    const std::size_t by_thrust = r.out.find("ranked by static thrust (velocity 0):");
    const std::size_t by_gw = r.out.find("ranked by g/W at velocity 12:");
    ASSERT_NE(by_thrust, std::string::npos);
    ASSERT_NE(by_gw, std::string::npos);
    // The search begins at the heading in question, so the first and second places are looked for
    // after it and not in the blocks above.
    EXPECT_NE(r.out.find("  1. ", by_thrust), std::string::npos);
    EXPECT_NE(r.out.find("  2. ", by_gw), std::string::npos);

    const run_result json = run_cli({"match", sample_prop, "coarse.prop", "--motor", sample_motor,
                                     "--volts", "11.1", "--solver", "robust", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.rfind("{\"motor\":{\"name\":\"outrunner 2820, 1000 rpm/V\"", 0), 0u);
    EXPECT_NE(json.out.find("\"ranking\":{\"static-thrust\":["), std::string::npos);
    // Neither an environment file nor a velocity is given, and the report then ranks at 10 m/s.
    EXPECT_NE(json.out.find("\"g-per-W\":{\"velocity\":10,"), std::string::npos);  // standard air

    // The ranking agrees with the blocks' own numbers: with --csv, rows per
    // propeller.
    const run_result csv = run_cli({"match", sample_prop, "coarse.prop", sample_env, "--motor",
                                    sample_motor, "--volts", "11.1", "--velocity", "12", "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> lines = lines_of(csv.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("propeller;velocity;rpm;", 0), 0u);
    EXPECT_EQ(lines[1].rfind("propellers/sample_10x6.prop;12;", 0), 0u);
    EXPECT_EQ(lines[2].rfind("coarse.prop;12;", 0), 0u);
    // With several propellers the file name comes first in each row, so the rpm is at index 2 and
    // not at 1 as for a single one. The coarser blade must show the lower speed.
    EXPECT_GT(std::stod(cells_of(lines[1])[2]), std::stod(cells_of(lines[2])[2]));
}
