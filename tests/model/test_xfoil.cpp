// Polar generation with XFOIL: the command scripts and the scratch folder
// they run in, the Reynolds number grid, the reading of XFOIL's output files,
// failures and the time limit, and runs of the real XFOIL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/polar.h"
#include "platform/process.h"
#include "platform/xserver.h"
#include "test_support.h"
#include "xfoil/xfoil.h"

namespace fs = std::filesystem;

namespace {

// Scratch directory with the stand-in alone on PATH and a coordinates file
// "foil.dat".
struct standin_env {
    scratch_dir dir;
    standin_only standin;
    standin_env() { write_file("foil.dat", "foil\n1 0\n0 0\n1 0\n"); }
};

const std::vector<std::string> heading(12, " heading");

std::string lines_text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// A data line of exactly `length` characters starting with the three numbers;
// `question_at` (1-based, 0 for none) puts a "?" at that character.
std::string data_line(const std::string& numbers, std::size_t length, std::size_t question_at = 0) {
    std::string line = numbers;
    line.resize(length, ' ');
    line.back() = '0';
    if (question_at != 0) line[question_at - 1] = '?';
    return line;
}

void write_fixture(const std::string& output, const std::vector<std::string>& data) {
    std::vector<std::string> lines = heading;
    lines.insert(lines.end(), data.begin(), data.end());
    write_file(output + ".fixture", lines_text(lines));
}

std::vector<std::pair<double, double>> cl_table(const polar& p, double re) {
    std::vector<std::pair<double, double>> out;
    auto t = p.tables().find(re);
    if (t == p.tables().end()) return out;
    for (const auto& e : t->second.entries()) out.emplace_back(e.first, e.second.cl());
    return out;
}

int run_default(polar& p, int panels, int steps, const xfoil_options* options = nullptr) {
    return p.create("foil.dat", panels, 1, 9, 100, 1000, steps, 101000, 0, 25, 15, 1,
                    xfoil_polar_maker(options != nullptr ? *options : xfoil_options()));
}

}  // namespace

// XFOIL gets the scripts on its standard input in a scratch folder of its own,
// which holds a copy of the coordinates file under a short name; the folder
// is gone afterwards and nothing is written to the working directory.
TEST(XfoilScripts, LinesWithAndWithoutPaneling) {
    standin_env env;
    write_fixture("polars_pos.tmp", {});
    write_fixture("polars_neg.tmp", {});
    polar p;
    ASSERT_EQ(0, run_default(p, 100, 1));
    const std::vector<std::string> tail_pos = {
        "oper", "vpar",           "n 9", "",          "iter", "100", "v 1000",
        "pacc", "polars_pos.tmp", "",    "as 0 25 1", "",     "quit"};
    std::vector<std::string> pos = {"load coordinates.dat", "ppar", "n 100", "t 1", "", ""};
    pos.insert(pos.end(), tail_pos.begin(), tail_pos.end());
    EXPECT_EQ(pos, read_lines("polars_pos.tmp.script"));
    std::vector<std::string> neg = pos;
    neg[14] = "polars_neg.tmp";
    neg[16] = "as -1 -15 1";
    EXPECT_EQ(neg, read_lines("polars_neg.tmp.script"));
    for (const char* sweep : {"pos", "neg"}) {
        SCOPED_TRACE(sweep);
        const std::string out = std::string("polars_") + sweep + ".tmp";
        EXPECT_EQ(read_file("foil.dat"), read_file(out + ".coordinates"));
        const std::vector<std::string> where = read_lines(out + ".where");
        ASSERT_FALSE(where.empty());
        EXPECT_NE(fs::current_path().string(), where[0]);
        EXPECT_EQ(fs::temp_directory_path(), fs::path(where[0]).parent_path());
        EXPECT_FALSE(fs::exists(where[0]));  // removed afterwards
        const std::vector<std::string> names(where.begin() + 1, where.end());
        EXPECT_EQ((std::vector<std::string>{"coordinates.dat", "xfoil.log",
                                            std::string("xfoil_") + sweep + ".xfb"}),
                  names);
    }
    EXPECT_FALSE(file_exists("xfoil_pos.xfb"));
    EXPECT_FALSE(file_exists("polars_pos.tmp"));

    // No paneling; numbers in %g form.
    write_file("my foil.dat", "mine\n1 0\n0 0\n1 0\n");
    ASSERT_EQ(0, p.create("my foil.dat", 0, 0.5, 4.5, 20, 1e6, 1, 0, 2.5, 12.25, 1234567, 0.25,
                          xfoil_polar_maker()));
    EXPECT_EQ((std::vector<std::string>{"load coordinates.dat", "oper", "vpar", "n 4.5", "", "iter",
                                        "20", "v 1e+06", "pacc", "polars_neg.tmp", "",
                                        "as 2.25 -1.23457e+06 0.25", "", "quit"}),
              read_lines("polars_neg.tmp.script"));
    EXPECT_EQ(read_file("my foil.dat"), read_file("polars_neg.tmp.coordinates"));
    EXPECT_EQ(14u, read_lines("polars_pos.tmp.script").size());
    EXPECT_EQ("as 2.5 12.25 0.25", read_lines("polars_pos.tmp.script")[11]);
}

TEST(XfoilSteps, ReynoldsGridAndProgress) {
    struct grid_case {
        int steps;
        std::vector<std::string> expected;
    };
    const std::vector<grid_case> cases = {
        {0, {}},
        {-3, {}},
        {1, {"1000"}},
        {3, {"1000", "51000", "101000"}},
        {11,
         {"1000", "11000", "21000", "31000", "41000", "51000", "61000", "71000", "81000", "91000",
          "101000"}},
    };
    for (const grid_case& c : cases) {
        SCOPED_TRACE(c.steps);
        standin_env env;
        write_fixture("polars_pos.tmp", {data_line("  1.000   0.1000   0.01000", 70)});
        write_fixture("polars_neg.tmp", {});
        polar p;
        std::vector<std::pair<int, int>> calls;
        EXPECT_EQ(0, p.create("foil.dat", 0, 1, 9, 100, 1000, c.steps, 101000, 0, 25, 15, 1,
                              xfoil_polar_maker(),
                              [&](int step, int steps) { calls.emplace_back(step, steps); }));
        std::vector<std::string> expected_log;
        for (const std::string& re : c.expected) {
            expected_log.push_back("polars_pos.tmp " + re);
            expected_log.push_back("polars_neg.tmp " + re);
        }
        std::vector<std::string> log = read_lines("runs.log");
        std::sort(log.begin(), log.end());  // runs on a pool log in any order
        std::sort(expected_log.begin(), expected_log.end());
        EXPECT_EQ(expected_log, log);
        EXPECT_EQ(c.expected.size(), p.tables().size());
        EXPECT_EQ(c.expected.size(), calls.size());
        for (std::size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(std::make_pair(int(i) + 1, c.steps), calls[i]);
        if (c.expected.empty()) {
            EXPECT_FALSE(file_exists("runs.log"));  // nothing run
        }
    }
}

TEST(XfoilSteps, BothSweepsRunAtOnce) {
    standin_env env;
    write_file("expect_overlap", "");
    write_fixture("polars_pos.tmp", {});
    write_fixture("polars_neg.tmp", {});
    polar p;
    xfoil_options two;
    two.workers = 2;
    EXPECT_EQ(0, run_default(p, 0, 1, &two));
}

TEST(XfoilOutput, ReadingRules) {
    standin_env env;
    write_fixture("polars_pos.tmp",
                  {
                      data_line("  1.000   0.1100   0.01000", 61),      // too short
                      data_line("  2.000   0.2200   0.01100", 62),      // read
                      data_line("  3.000   0.3300   0.01200", 80, 63),  // "?" at 63
                      data_line("  4.000   0.4400   0.01300", 80, 64),  // "?" at 64: read
                      "", data_line("  5.000   junk", 62),              // numbers read as 0
                  });
    write_fixture("polars_neg.tmp",
                  {
                      data_line("  2.000   9.9900   0.09900", 70),  // duplicate of the upward sweep
                      data_line(" -1.000  -0.1100   0.01400", 70),
                  });
    polar p;
    ASSERT_EQ(0, run_default(p, 100, 1));
    const std::vector<std::pair<double, double>> expected = {
        {-1, -0.11}, {2, 0.22}, {4, 0.44}, {5, 0}};
    EXPECT_EQ(expected, cl_table(p, 1000));
    double cl = 0, cd = 0;
    ASSERT_EQ(0, p.get_cl_cd(1000, 2, cl, cd));
    EXPECT_DOUBLE_EQ(0.011, cd);
}

TEST(XfoilOutput, HeadingOnlyAddsNothing) {
    standin_env env;
    write_fixture("polars_pos.tmp", {});
    write_file("polars_neg.tmp.fixture", lines_text({" only", " three", " lines"}));
    polar p;
    EXPECT_EQ(0, run_default(p, 100, 2));
    EXPECT_TRUE(p.tables().empty());
}

// No downward output: the first step's upward points stay and the later
// steps add nothing, whether the runs go one after another or on a pool
// (where later runs may have started already).
TEST(XfoilFailures, MissingOutputStopsAndKeepsEarlierPoints) {
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        standin_env env;
        write_fixture("polars_pos.tmp", {data_line("  1.000   0.1000   0.01000", 70)});
        polar p;
        xfoil_options options;
        options.workers = workers;
        EXPECT_EQ(1, run_default(p, 100, 3, &options));
        if (workers == 1) {
            EXPECT_EQ(2u, read_lines("runs.log").size());
        }
        ASSERT_EQ(1u, p.tables().size());
        EXPECT_EQ(1000, p.tables().begin()->first);
        EXPECT_EQ(1u, p.tables().begin()->second.entries().size());
    }
}

// A run that does not end is killed at the time limit with everything it
// started (its process group).
TEST(XfoilFailures, TimeLimitKillsTheRunAndItsHelpers) {
    standin_env env;
    env_override hang("XFOIL_STANDIN_HANG", "1000");
    env_override limit("TWIRLO_XFOIL_TIMEOUT", "1");
    polar p;
    xfoil_options two;
    two.workers = 2;
    EXPECT_EQ(1, run_default(p, 100, 1, &two));
    const std::vector<std::string> pids = read_lines("hung.pids");
    ASSERT_EQ(4u, pids.size());  // both sweeps hung, each with a helper
    for (const std::string& pid : pids) EXPECT_TRUE(process_ends(std::stoi(pid))) << pid;
}

// A run that ends normally leaves nothing it started behind either.
TEST(XfoilFailures, NormalExitKillsTheHelpers) {
    standin_env env;
    env_override helper("XFOIL_STANDIN_HELPER", "all");
    write_fixture("polars_pos.tmp", {});
    write_fixture("polars_neg.tmp", {});
    polar p;
    EXPECT_EQ(0, run_default(p, 100, 1));
    const std::vector<std::string> pids = read_lines("helper.pids");
    ASSERT_EQ(2u, pids.size());  // one helper per sweep
    for (const std::string& pid : pids) EXPECT_TRUE(process_ends(std::stoi(pid))) << pid;
}

TEST(XfoilFailures, CoordinatesOrScratchFolderMissing) {
    standin_env env;
    polar p;
    const job_polar missing("missing.dat", "", 100, 1, 9, 100, 1000, 2, 2000, 0, 5, 5, 1);
    std::string failure;
    generate_polars({missing}, {&p}, {}, {},
                    [&](std::size_t, const polar_outcome& o) { failure = o.failure; });
    EXPECT_EQ("the coordinates file \"missing.dat\" cannot be read", failure);
    {
        env_override tmp("TMPDIR", (fs::current_path() / "no such dir").c_str());
        EXPECT_EQ(1, run_default(p, 100, 2));
    }
    EXPECT_FALSE(file_exists("runs.log"));
    EXPECT_TRUE(p.tables().empty());
}

TEST(XfoilFailures, XfoilMissing) {
    scratch_dir dir;
    fs::create_directory("empty");
    path_override path(fs::absolute("empty").string());
    write_file("foil.dat", "foil\n1 0\n0 0\n1 0\n");
    // Stale output in the working directory is never read.
    write_file("polars_pos.tmp",
               lines_text(heading) + data_line("  1.000   0.1000   0.01000", 70) + "\n");
    write_file("polars_neg.tmp", lines_text(heading));
    polar p;
    p.add_data(5000, 1, 0.5, 0.05);
    EXPECT_EQ(1, run_default(p, 100, 2));
    ASSERT_EQ(1u, p.tables().size());
    EXPECT_EQ(5000, p.tables().begin()->first);
}

TEST(XfoilTimeout, DefaultAndEnvironment) {
    const struct {
        const char* value;
        double seconds;
    } cases[] = {{nullptr, 120}, {"2", 2}, {"0.5", 0.5}, {"abc", 120}, {"0", 120}, {"-3", 120}};
    for (const auto& c : cases) {
        env_override limit("TWIRLO_XFOIL_TIMEOUT", c.value);
        EXPECT_EQ(c.seconds, xfoil_default_timeout()) << (c.value ? c.value : "unset");
    }
}

// Without Xvfb on PATH and without DISPLAY nothing runs.
TEST(XfoilDisplay, NoneMeansNoRun) {
    standin_env env;
    env_override no_display("DISPLAY", nullptr);
    polar p;
    std::vector<polar_state> states;
    const std::string why = generate_polars(
        {job_polar("foil.dat", "", 100, 1, 9, 100, 1000, 1, 1000, 0, 5, 5, 1)}, {&p}, {}, {},
        [&](std::size_t, const polar_outcome& o) { states.push_back(o.state); });
    EXPECT_EQ(
        "XFOIL needs an X display, but there is none: Xvfb is not installed and DISPLAY is not set",
        why);
    EXPECT_EQ(std::vector<polar_state>{polar_state::not_run}, states);
    EXPECT_FALSE(file_exists("runs.log"));
    EXPECT_EQ(1, run_default(p, 100, 1));
}

// The private X server names its display and is gone when stopped.
TEST(XfoilDisplay, PrivateServer) {
    if (find_on_path("Xvfb").empty()) SKIP_OR_FAIL_IN_CI("Xvfb is not installed");
    x_server server;
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    const std::string display = server.display();
    ASSERT_EQ(':', display[0]);
    const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    EXPECT_TRUE(fs::exists(socket));
    server.stop();
    EXPECT_EQ("", server.display());
    EXPECT_FALSE(fs::exists(socket));
}

// The real XFOIL, on a private X server (or DISPLAY).
void expect_naca0012(const polar& p) {
    const std::vector<std::pair<double, double>> t = cl_table(p, 200000);
    ASSERT_EQ(7u, t.size());
    EXPECT_EQ(-2, t.front().first);
    EXPECT_EQ(4, t.back().first);
    for (const auto& [aoa, cl] : t) {
        SCOPED_TRACE(aoa);
        if (aoa == 0)
            EXPECT_NEAR(0, cl, 0.01);
        else  // about 0.1 to 0.15 per degree at this Reynolds number
            EXPECT_NEAR(0.13, cl / aoa, 0.05);
        double cl2 = 0, cd = 0;
        ASSERT_EQ(0, p.get_cl_cd(200000, aoa, cl2, cd));
        EXPECT_GT(cd, 0.004);
        EXPECT_LT(cd, 0.015);
    }
    // A symmetric section: the downward sweep mirrors the upward one.
    for (double aoa : {1.0, 2.0}) {
        double cl_up = 0, cl_down = 0, cd = 0;
        ASSERT_EQ(0, p.get_cl_cd(200000, aoa, cl_up, cd));
        ASSERT_EQ(0, p.get_cl_cd(200000, -aoa, cl_down, cd));
        EXPECT_NEAR(-cl_up, cl_down, 0.02);
    }
}

TEST(XfoilReal, Naca0012) {
    if (find_on_path("xfoil").empty()) SKIP_OR_FAIL_IN_CI("xfoil is not installed");
    scratch_dir dir;
    fs::copy_file(source_dir() + "/data/airfoils/coordinates/naca0012.dat", "naca0012.dat");
    polar p;
    ASSERT_EQ(0, p.create("naca0012.dat", 100, 1, 9, 100, 200000, 1, 200000, 0, 4, 2, 1,
                          xfoil_polar_maker()));
    expect_naca0012(p);
}
