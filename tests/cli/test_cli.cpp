// twirlo-cli as a user runs it: the built program started in a scratch copy
// of the sample data, its output, messages, files and exit status.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/airfoil.h"
#include "core/analysis.h"
#include "batch/batchmodes.h"
#include "core/environment.h"
#include "core/polar.h"
#include "core/propeller.h"
#include "core/results.h"
#include "core/version.h"
#include "test_support.h"
#include "core/textio.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct run_result {
    int status = -1;  // exit status; 128 + signal when ended by a signal
    std::string out;
    std::string err;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string capture_file(const char* what) {
    std::string name = (fs::temp_directory_path() / "twirlo-cli-XXXXXX").string() + what;
    const int fd = mkstemps(name.data(), static_cast<int>(std::string(what).size()));
    if (fd >= 0) close(fd);
    return name;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Starts twirlo-cli with `args` in the working directory, standard input
// from /dev/null, standard output to `out` and standard error to `err`.
pid_t start_cli(const std::vector<std::string>& args, const std::string& out,
                const std::string& err) {
    std::vector<std::string> all{TWIRLO_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_RDWR | O_NOCTTY | O_CREAT, 0600);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, TWIRLO_CLI, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

// Runs twirlo-cli to its end; `stdout_to` replaces the captured output.
run_result run_cli(const std::vector<std::string>& args, const std::string& stdout_to = "") {
    const std::string out = stdout_to.empty() ? capture_file(".out") : stdout_to;
    const std::string err = capture_file(".err");
    run_result r;
    const pid_t pid = start_cli(args, out, err);
    if (pid > 0) r.status = wait_for(pid);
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
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return r;
    const std::string out = capture_file(".out");
    const pid_t pid = start_cli(args, out, ptsname(master));
    bool signalled = false;
    char buf[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) continue;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;  // the program ended and closed the terminal
        r.err.append(buf, static_cast<std::size_t>(n));
        if (!signalled && r.err.find(cue) != std::string::npos) {
            kill(pid, sig);
            signalled = true;
        }
    }
    close(master);
    r.status = wait_for(pid);
    r.out = read_file(out);
    fs::remove(out);
    return r;
}

const std::string try_line_pattern = "Try 'twirlo-cli ([a-z]+ )?--help' for more information\\.";

// A scratch copy of the sample data as the working directory.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(fs::path(source_dir()) / "data", fs::current_path(), fs::copy_options::recursive);
    }
    scratch_dir dir_;
};

const char* const sample_prop = "propellers/sample_10x6.prop";
const char* const sample_env = "environments/sample.env";

// What the analysis tab computes for a propeller and an environment file.
struct tab_analysis {
    propeller prop;
    environment env;
    station_results sta;
    results tot;

    tab_analysis(const std::string& prop_file, const std::string& env_file) {
        prop.load(prop_file);
        env.load(env_file);
    }
    const tot_res& run(const analysis_options& options = analysis_options()) {
        analysis solver;
        solver.options(options);
        sta.clear();
        tot.clear();
        solver.bet(prop, env, sta);
        solver.sum_up(prop, env, sta, tot);
        tot.rewind();
        return tot.data();
    }
};

// ---------------------------------------------------------------------------

TEST_F(Cli, AnalyseGivesTheNumbersOfTheAnalysisTab) {
    tab_analysis tab(sample_prop, sample_env);
    const tot_res& r = tab.run();
    // The sample propeller at 6000 rpm and 15 m/s.
    EXPECT_NEAR(r.thrust(), 1.61, 0.005);
    EXPECT_NEAR(r.power(), 35.6, 0.05);
    EXPECT_NEAR(r.adv_ratio(), 0.59, 0.005);
    EXPECT_NEAR(r.eff(), 0.68, 0.005);

    const run_result text = run_cli({"analyse", sample_prop, sample_env});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    const std::vector<std::string> expected = {
        "thrust [N]:         " + fmt_g(r.thrust()), "torque [N*m]:       " + fmt_g(r.torque()),
        "power [W]:          " + fmt_g(r.power()),  "advance ratio:      " + fmt_g(r.adv_ratio()),
        "efficiency:         " + fmt_g(r.eff()),    "Ct:                 " + fmt_g(r.ct()),
        "Cp:                 " + fmt_g(r.cp()),     "failed stations:    0"};
    EXPECT_EQ(lines_of(text.out), expected);

    const run_result csv = run_cli({"analyse", "--csv", sample_prop, sample_env});
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out, results_csv_header() + "\n" + results_csv_row(r) + "\n");
}

TEST_F(Cli, AnalyseTakesRpmAndVelocityAndShowsTheStations) {
    tab_analysis tab(sample_prop, sample_env);
    tab.env.rpm(4500);
    tab.env.velocity(-0.5);  // a negative number as an option's value
    const tot_res& r = tab.run();

    const run_result csv = run_cli({"analyse", sample_prop, sample_env, "--rpm", "4500",
                                    "--velocity=-0.5", "--stations", "--csv"});
    EXPECT_EQ(csv.status, 0);
    std::vector<std::string> expected = {
        results_csv_header(), results_csv_row(r), "",
        "radius;chord;angle;thrust;torque;reynoldsnr;aoa;cl;error"};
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
    ASSERT_EQ(lines.size(), 8u + 1 + 1 + 12);
    EXPECT_EQ(lines[0], "thrust [N]:         " + fmt_g(r.thrust()));
    EXPECT_NE(lines[9].find("radius [m]"), std::string::npos);
    for (std::size_t i = 4; i < expected.size(); ++i) {
        std::string row = expected[i];
        std::replace(row.begin(), row.end(), ';', ' ');
        std::istringstream a(row), b(lines[i + 6]);
        std::vector<std::string> want{std::istream_iterator<std::string>(a), {}};
        std::vector<std::string> got{std::istream_iterator<std::string>(b), {}};
        EXPECT_EQ(got, want) << lines[i + 6];
    }
}

// The analysis options of the window's "model" group, from the command line.
TEST_F(Cli, AnalysisOptionsReachTheModel) {
    analysis_options robust;
    robust.solver = solver_kind::robust;
    analysis_options all = robust;
    all.tip_loss = true;
    all.extend_polar = true;
    analysis_options tip_loss;
    tip_loss.tip_loss = true;
    const struct {
        std::vector<std::string> flags;
        analysis_options options;
    } cases[] = {
        {{"--solver=fixed-point"}, analysis_options()},
        {{"--solver", "robust"}, robust},
        {{"--tip-loss"}, tip_loss},
        {{"--solver=robust", "--tip-loss", "--extend-polar"}, all},
    };
    for (const auto& c : cases) {
        for (const char* velocity : {"15", "0"}) {  // 0: static thrust
            tab_analysis tab(sample_prop, sample_env);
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
    ASSERT_GT(r.extended(), 0);
    const run_result text = run_cli({"analyse", sample_prop, sample_env, "--velocity=0",
                                     "--solver=robust", "--tip-loss", "--extend-polar"});
    EXPECT_EQ(lines_of(text.out).back(), "extended stations:  " + std::to_string(r.extended()));

    // A batch with all options writes what the batch with these options writes.
    write_file("opt.ba",
               "1\n\n./propellers/sample_10x6.prop\n./environments/sample.env\nopt.csv\n"
               "3000\n2\n6000\n0\n3\n15\n");
    const run_result batch =
        run_cli({"batch", "opt.ba", "--solver=robust", "--tip-loss", "--extend-polar"});
    EXPECT_EQ(batch.status, 0) << batch.err;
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
    write_file("broken.af", "broken\n./airfoils/coordinates/naca4412.dat\n./polars/missing.pol\n");
    write_file("two.prop",
               "two\n2\n0.254\n2\n\n0.05\n0.024\n25.9\n0\n0\n./airfoils/naca4412.af\n"
               "\n0.1\n0.02\n13.6\n0\n0\nbroken.af\n");
    const run_result r = run_cli({"analyse", "two.prop", sample_env, "--stations", "--csv"});
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> out = lines_of(r.out);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[1].substr(out[1].size() - 2), ";1");  // one failed station
    EXPECT_EQ(out[5], "0.1;0.02;13.6;0;0;0;0;0;4");
    EXPECT_EQ(r.err,
              "twirlo-cli: station 2: cannot read the polar file \"./polars/missing.pol\": No such "
              "file or directory (named in \"broken.af\")\n");
}

TEST_F(Cli, HelpAndVersion) {
    const run_result help = run_cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: twirlo-cli COMMAND", 0), 0u);
    for (const char* command : {"analyse", "batch", "polars", "dxf", "ctb", "plot"}) {
        EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
        // Help wins over everything else on the line.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{command, "--help"}, {command, "x", "-h", "--bogus"}}) {
            const run_result r = run_cli(args);
            EXPECT_EQ(r.status, 0) << command;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out.rfind(std::string("Usage: twirlo-cli ") + command + " ", 0), 0u)
                << r.out;
        }
    }
    const run_result version = run_cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_search(version.out, std::regex("^twirlo-cli \\(TWIRLO\\) [0-9]")))
        << version.out;
    // The project's version, as CMake gives it to both programs.
    EXPECT_EQ(version.out.rfind(std::string("twirlo-cli (TWIRLO) ") + twirlo_version + "\n", 0),
              0u);
}

// A wrong command line: nothing on the output, the problem and a hint on
// standard error, status 2, no file written.
TEST_F(Cli, UsageErrors) {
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
        ASSERT_EQ(err.size(), 2u) << r.err;
        EXPECT_EQ(err[0], "twirlo-cli: " + c.message);
        EXPECT_TRUE(std::regex_match(err[1], std::regex(try_line_pattern))) << err[1];
    }
    EXPECT_FALSE(file_exists("out.dat"));
    // The hint names the command that was given.
    EXPECT_EQ(lines_of(run_cli({"dxf"}).err).at(1),
              "Try 'twirlo-cli dxf --help' for more information.");
}

// An operation that fails: one line on standard error naming the file and
// the reason, status 1, no file written.
TEST_F(Cli, FailedOperations) {
    fs::create_directory("adir");
    write_file("r.csv", results_csv_header() + "\n3000;5;1;0.1;31.4;0.1;0.2;0.1;0.05;0\n");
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
         "the propeller file \"environments/sample.env\" holds no station"},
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
        EXPECT_EQ(r.err, "twirlo-cli: " + c.message + "\n");
    }
    EXPECT_FALSE(file_exists("out.dxf"));
    EXPECT_FALSE(file_exists("out.svg"));
    EXPECT_TRUE(fs::is_empty("adir"));

    // Output that cannot be written is a failure too.
    const run_result full = run_cli({"analyse", sample_prop, sample_env}, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "twirlo-cli: write error on standard output\n");
}

TEST_F(Cli, DxfWritesWhatTheModelExports) {
    const run_result r = run_cli({"dxf", sample_prop, "userdata/blade.dxf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    propeller prop(sample_prop);
    ASSERT_EQ(prop.save_dxf("model.dxf"), 0);
    EXPECT_EQ(read_file("userdata/blade.dxf"), read_file("model.dxf"));
}

// The generation tab made the sample contour with "set" and "save".
TEST_F(Cli, CtbWritesTheContourOfTheGenerationTab) {
    const run_result r = run_cli({"ctb", "0.02", "0.04", "0.4", "ctb.dat"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(read_file("ctb.dat"), read_file("airfoils/coordinates/ctb_4_40_2.dat"));

    // A negative camber is a number, not an option; --name replaces the name.
    EXPECT_EQ(run_cli({"ctb", "0.01", "-0.05", "0.3", "inverted.dat", "--name", "inverted"}).status,
              0);
    airfoil foil;
    foil.create_ctb(-0.05, 0.3, 0.01);
    foil.name("inverted");
    foil.save_selig("model.dat");
    EXPECT_EQ(read_file("inverted.dat"), read_file("model.dat"));
    EXPECT_EQ(read_lines("inverted.dat").size(), 183u);
}

// The plot of a results file as SVG (with its curves' and axes' texts) and
// as PNG.
TEST_F(Cli, PlotDrawsAResultsFile) {
    write_file("r.csv", results_csv_header() +
                            "\n3000;5;1;0.1;31.4;0.16;0.16;0.05;0.03;0"
                            "\n3000;10;0.5;0.08;25.1;0.31;0.2;0.03;0.02;2"
                            "\n6000;5;4;0.3;188;0.08;0.1;0.06;0.04;0\n");
    const run_result svg = run_cli({"plot", "r.csv", "-o", "r.svg"});
    EXPECT_EQ(svg.status, 0) << svg.err;
    EXPECT_EQ(svg.out + svg.err, "");
    const std::string text = read_file("r.svg");
    for (const char* label :
         {"<svg", "advance ratio J [-]", "3000 rpm", "6000 rpm", "failed stations"})
        EXPECT_NE(text.find(label), std::string::npos) << label;

    const run_result png = run_cli({"plot", "--output=r.png", "r.csv"});
    EXPECT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(read_file("r.png").substr(0, 4), "\x89PNG");
}

// The batch writes what the batch tab's execution writes and prints its
// report; a job whose propeller cannot be read fails the run.
TEST_F(Cli, BatchRunsEveryJobAndReportsIt) {
    const std::string job2 =
        "\n./propellers/sample_10x6.prop\n./environments/"
        "sample.env\nb.csv\n3000\n2\n6000\n5\n3\n15\n";
    write_file("good.ba", "1\n" + job2);
    write_file("mixed.ba",
               "2\n\nnope.prop\n./environments/sample.env\na.csv\n1000\n2\n2000\n1\n2\n2\n" + job2);

    const run_result good = run_cli({"batch", "good.ba", "--jobs=2"});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.err, "");  // no progress when standard error is no terminal
    batch_analysis model;
    model.load("good.ba");
    model.save_to("model.csv");
    model.exec();
    EXPECT_EQ(good.out, "job 1: done, 6 of 6 points; results file \"b.csv\" written\n");
    EXPECT_EQ(read_file("b.csv"), read_file("model.csv"));
    EXPECT_EQ(read_lines("b.csv").size(), 7u);

    fs::remove("b.csv");
    const run_result mixed = run_cli({"batch", "mixed.ba"});
    EXPECT_EQ(mixed.status, 1);
    batch_analysis mixed_model;
    mixed_model.load("mixed.ba");
    mixed_model.exec();
    EXPECT_EQ(mixed.out, mixed_model.report().text());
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
    const run_result r = run_on_terminal({"batch", "long.ba"}, " of 9000001 points", SIGINT);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("\rjob 1 of 2: [0-9]+ of 9000001 points")))
        << r.err;
    EXPECT_NE(r.err.find("twirlo-cli: cancelled during job 1"), std::string::npos) << r.err;
    const std::vector<std::string> out = lines_of(r.out);
    ASSERT_EQ(out.size(), 2u) << r.out;
    EXPECT_TRUE(std::regex_match(out[0], std::regex("job 1: cancelled, [0-9]+ of 9000000 points; "
                                                    "results file \"long.csv\" written with what "
                                                    "was computed before")))
        << out[0];
    EXPECT_EQ(out[1], "job 2: not run; results file \"next.csv\" left as it was");
    EXPECT_FALSE(file_exists("next.csv"));
    // The rows computed before: whole lines only.
    const std::string text = read_file("long.csv");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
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
    batch_polar model;
    model.load("small.bp");
    model.save_to("model.pol");
    ASSERT_EQ(model.exec(), batch_complete) << model.report().text();
    EXPECT_EQ(read_file("out.pol"), read_file("model.pol"));
    EXPECT_EQ(r.out,
              std::regex_replace(model.report().text(), std::regex("model\\.pol"), "out.pol"));

    fs::create_directory("empty");
    run_result missing;
    {
        path_override no_xfoil(fs::absolute("empty").string());
        env_override display("DISPLAY", ":none");
        missing = run_cli({"polars", "small.bp"});
    }
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out.rfind("job 1: failed, 0 of 2 Reynolds numbers", 0), 0u) << missing.out;
    EXPECT_NE(missing.out.find("polar file \"out.pol\" left as it was"), std::string::npos);
    EXPECT_EQ(lines_of(missing.err).size(), 1u) << missing.err;
    EXPECT_EQ(missing.err.rfind("twirlo-cli: job 1: ", 0), 0u) << missing.err;
    EXPECT_EQ(read_file("out.pol"), read_file("model.pol"));
}

// An XFOIL run that never ends: --timeout stops it, and so does SIGINT;
// the polar file stays as it was and no XFOIL process is left.
TEST_F(Cli, PolarsStopAtTheTimeLimitAndOnSigint) {
    standin_only xfoil;
    env_override hang("XFOIL_STANDIN_HANG", "all");
    write_file("c.dat", "c\n1 0\n0.5 0.05\n0 0\n0.5 -0.05\n1 0\n");
    write_file("hang.bp", "1\n\nc.dat\nout.pol\n0\n1\n9\n10\n100000\n1\n100000\n0\n2\n1\n1\n");
    write_file("out.pol", "as it was\n");

    const run_result timed = run_cli({"polars", "hang.bp", "--timeout=1"});
    EXPECT_EQ(timed.status, 1);
    EXPECT_NE(timed.err.find("within 1 s"), std::string::npos) << timed.err;
    EXPECT_EQ(read_file("out.pol"), "as it was\n");

    fs::remove("hung.pids");
    const std::string out = capture_file(".out"), err = capture_file(".err");
    const pid_t pid = start_cli({"polars", "hang.bp"}, out, err);
    // Both sweeps of the Reynolds number hang, each with a helper process.
    for (int i = 0; i < 6000 && read_lines("hung.pids").size() < 4; ++i) usleep(10000);
    ASSERT_EQ(read_lines("hung.pids").size(), 4u);
    kill(pid, SIGINT);
    EXPECT_EQ(wait_for(pid), 1);
    EXPECT_EQ(read_file(out),
              "job 1: cancelled, 0 of 1 Reynolds numbers, 0 points; polar file "
              "\"out.pol\" left as it was\n");
    EXPECT_EQ(read_file(err), "twirlo-cli: cancelled during job 1\n");
    fs::remove(out);
    fs::remove(err);
    EXPECT_EQ(read_file("out.pol"), "as it was\n");
    for (const std::string& hung : read_lines("hung.pids"))
        EXPECT_TRUE(process_ends(std::stoi(hung)));
}

}  // namespace
