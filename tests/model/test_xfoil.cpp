// Polar generation with XFOIL: the command scripts, the Reynolds number grid,
// the reading of XFOIL's output files, failures, and one run of the real XFOIL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "polar.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Scratch directory with the stand-in first on PATH.
struct standin_env {
    scratch_dir dir;
    path_override path{install_xfoil_standin() + ":" + std::getenv("PATH")};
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

int run_default(polar& p, int panels, int steps) {
    return p.create("not set", panels, 1, 9, 100, 1000, steps, 101000, 0, 25, 15, 1);
}

}  // namespace

TEST(XfoilScripts, LinesWithAndWithoutPaneling) {
    standin_env env;
    write_fixture("polars_pos.tmp", {});
    write_fixture("polars_neg.tmp", {});
    polar p;
    ASSERT_EQ(0, run_default(p, 100, 1));
    const std::vector<std::string> tail_pos = {
        "oper", "vpar", "n 9", "", "iter", "100", "v 1000", "pacc", "polars_pos.tmp", "", "as 0 25 1", "", "quit"};
    std::vector<std::string> pos = {"load not set", "ppar", "n 100", "t 1", "", ""};
    pos.insert(pos.end(), tail_pos.begin(), tail_pos.end());
    EXPECT_EQ(pos, read_lines("xfoil_pos.xfb"));
    std::vector<std::string> neg = pos;
    neg[14] = "polars_neg.tmp";
    neg[16] = "as -1 -15 1";
    EXPECT_EQ(neg, read_lines("xfoil_neg.xfb"));
    // XFOIL got the scripts on its standard input.
    EXPECT_EQ(read_file("xfoil_pos.xfb"), read_file("polars_pos.tmp.script"));
    EXPECT_EQ(read_file("xfoil_neg.xfb"), read_file("polars_neg.tmp.script"));

    // No paneling; numbers in %g form, the file name as given.
    ASSERT_EQ(0, p.create("my foil.dat", 0, 0.5, 4.5, 20, 1e6, 1, 0, 2.5, 12.25, 1234567, 0.25));
    EXPECT_EQ((std::vector<std::string>{"load my foil.dat", "oper", "vpar", "n 4.5", "", "iter", "20",
                                        "v 1e+06", "pacc", "polars_neg.tmp", "", "as 2.25 -1.23457e+06 0.25",
                                        "", "quit"}),
              read_lines("xfoil_neg.xfb"));
    EXPECT_EQ(14u, read_lines("xfoil_pos.xfb").size());
    EXPECT_EQ("as 2.5 12.25 0.25", read_lines("xfoil_pos.xfb")[11]);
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
        {11, {"1000", "11000", "21000", "31000", "41000", "51000", "61000", "71000", "81000", "91000", "101000"}},
    };
    for (const grid_case& c : cases) {
        SCOPED_TRACE(c.steps);
        standin_env env;
        write_fixture("polars_pos.tmp", {data_line("  1.000   0.1000   0.01000", 70)});
        write_fixture("polars_neg.tmp", {});
        polar p;
        std::vector<std::pair<int, int>> calls;
        EXPECT_EQ(0, p.create("a.dat", 0, 1, 9, 100, 1000, c.steps, 101000, 0, 25, 15, 1,
                              [&](int step, int steps) { calls.emplace_back(step, steps); }));
        std::vector<std::string> expected_log;
        for (const std::string& re : c.expected) {
            expected_log.push_back("polars_pos.tmp " + re);
            expected_log.push_back("polars_neg.tmp " + re);
        }
        std::vector<std::string> log = read_lines("runs.log");
        for (std::size_t i = 0; i + 1 < log.size(); i += 2)  // the two runs of a step may log in either order
            if (log[i] < log[i + 1]) std::swap(log[i], log[i + 1]);
        EXPECT_EQ(expected_log, log);
        EXPECT_EQ(c.expected.size(), p.tables().size());
        EXPECT_EQ(c.expected.size(), calls.size());
        for (std::size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(std::make_pair(int(i) + 1, c.steps), calls[i]);
        if (c.expected.empty()) {  // nothing run, nothing written
            EXPECT_FALSE(file_exists("xfoil_pos.xfb"));
            EXPECT_FALSE(file_exists("xfoil_neg.xfb"));
        }
    }
}

TEST(XfoilSteps, BothSweepsRunAtOnce) {
    standin_env env;
    write_file("expect_overlap", "");
    write_fixture("polars_pos.tmp", {});
    write_fixture("polars_neg.tmp", {});
    polar p;
    EXPECT_EQ(0, run_default(p, 0, 1));
}

TEST(XfoilOutput, ReadingRules) {
    standin_env env;
    write_fixture("polars_pos.tmp", {
                                        data_line("  1.000   0.1100   0.01000", 61),      // too short
                                        data_line("  2.000   0.2200   0.01100", 62),      // read
                                        data_line("  3.000   0.3300   0.01200", 80, 63),  // "?" at 63
                                        data_line("  4.000   0.4400   0.01300", 80, 64),  // "?" at 64: read
                                        "",
                                        data_line("  5.000   junk", 62),                  // numbers read as 0
                                    });
    write_fixture("polars_neg.tmp", {
                                        data_line("  2.000   9.9900   0.09900", 70),  // duplicate of the upward sweep
                                        data_line(" -1.000  -0.1100   0.01400", 70),
                                    });
    polar p;
    ASSERT_EQ(0, run_default(p, 100, 1));
    const std::vector<std::pair<double, double>> expected = {{-1, -0.11}, {2, 0.22}, {4, 0.44}, {5, 0}};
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

TEST(XfoilFailures, MissingOutputStopsAndKeepsEarlierPoints) {
    standin_env env;
    write_fixture("polars_pos.tmp", {data_line("  1.000   0.1000   0.01000", 70)});
    // No downward output: the first step's upward points stay, nothing more runs.
    polar p;
    EXPECT_EQ(1, run_default(p, 100, 3));
    EXPECT_EQ(1u, read_lines("runs.log").size() / 2);
    ASSERT_EQ(1u, p.tables().size());
    EXPECT_EQ(1000, p.tables().begin()->first);
}

TEST(XfoilFailures, XfoilMissing) {
    scratch_dir dir;
    fs::create_directory("empty");
    path_override path(fs::absolute("empty").string());
    // Stale output of an earlier run must not be read in place of a new one.
    write_file("polars_pos.tmp", lines_text(heading) + data_line("  1.000   0.1000   0.01000", 70) + "\n");
    write_file("polars_neg.tmp", lines_text(heading));
    polar p;
    p.add_data(5000, 1, 0.5, 0.05);
    EXPECT_EQ(1, run_default(p, 100, 2));
    EXPECT_FALSE(file_exists("polars_pos.tmp"));
    ASSERT_EQ(1u, p.tables().size());
    EXPECT_EQ(5000, p.tables().begin()->first);
}

TEST(XfoilFailures, ScriptCannotBeWritten) {
    standin_env env;
    fs::create_directory("xfoil_neg.xfb");  // a directory cannot be opened as a file
    polar p;
    EXPECT_EQ(1, run_default(p, 100, 2));
    EXPECT_FALSE(file_exists("runs.log"));
    EXPECT_TRUE(p.tables().empty());
}

// The real XFOIL; it draws into a window and so needs an X display.
TEST(XfoilReal, Naca0012) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "XFOIL needs an X display (run under xvfb-run)";
    scratch_dir dir;
    fs::copy_file(source_dir() + "/data/airfoils/coordinates/naca0012.dat", "naca0012.dat");
    polar p;
    ASSERT_EQ(0, p.create("naca0012.dat", 100, 1, 9, 100, 200000, 1, 200000, 0, 4, 2, 1));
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
