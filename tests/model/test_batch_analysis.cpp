// Batch analysis: the operating point grid, the job list and its cursor, the
// batch-analysis file (.ba) and the execution into results files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "batch/batchmodes.h"
#include "core/analysis.h"
#include "core/filecache.h"
#include "core/textio.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using lines = std::vector<std::string>;

const lines default_file = {"1", "",     "not set", "not set", "not set", "500",
                            "7", "3500", "0.1",     "11",      "10.1"};

void expect_job(const batch_analysis& b, const job_analysis& j) {
    EXPECT_EQ(b.prop_file(), j.prop_file);
    EXPECT_EQ(b.env_file(), j.env_file);
    EXPECT_EQ(b.save_to(), j.save_to);
    EXPECT_EQ(b.rpm_from(), j.rpm_from);
    EXPECT_EQ(b.rpm_steps(), j.rpm_steps);
    EXPECT_EQ(b.rpm_to(), j.rpm_to);
    EXPECT_EQ(b.velocity_from(), j.velocity_from);
    EXPECT_EQ(b.velocity_steps(), j.velocity_steps);
    EXPECT_EQ(b.velocity_to(), j.velocity_to);
}

void expect_default_batch(const batch_analysis& b) {
    EXPECT_EQ(b.jobs(), 1);
    EXPECT_EQ(b.nr_of_job(), 1);
    expect_job(b, job_analysis());
}

// A two-station propeller "p.prop" (0.1 and 0.12 m) with a flat polar, and an
// environment "e.env" whose rpm and velocity the batch must replace.
void write_fixture() {
    write_file("flat.pol",
               "1000 -90 0.5 0.02\n1000 90 0.5 0.02\n1e+08 -90 0.5 0.02\n"
               "1e+08 90 0.5 0.02\n");
    write_file("flat.dat", "flat\n1 0\n0 0\n1 0\n");
    write_file("flat.af", "flat\nflat.dat\nflat.pol\n");
    write_file("p.prop",
               "test\n2\n0.254\n2\n\n0.1\n0.02\n20\n0\n0\nflat.af\n"
               "\n0.12\n0.02\n18\n0\n0\nflat.af\n");
    write_file("e.env", "1.225\n1.7894e-05\n9999\n99\n");
}

// The data rows of a results file, as (rpm, velocity, thrust) texts.
std::vector<std::tuple<std::string, std::string, std::string>> rows(const std::string& file) {
    std::vector<std::tuple<std::string, std::string, std::string>> out;
    const lines l = read_lines(file);
    EXPECT_FALSE(l.empty());
    for (std::size_t i = 1; i < l.size(); ++i) {
        const std::size_t s1 = l[i].find(';'), s2 = l[i].find(';', s1 + 1);
        const std::size_t s3 = l[i].find(';', s2 + 1);
        out.emplace_back(l[i].substr(0, s1), l[i].substr(s1 + 1, s2 - s1 - 1),
                         l[i].substr(s2 + 1, s3 - s2 - 1));
    }
    return out;
}

const std::string header = "rpm;velocity;thrust;torque;power;adv-ratio;efficiency;Ct;Cp;errors";

// The thrust of a single analysis of "p.prop" at the sea-level air of e.env.
double single_thrust(double rpm, double velocity) {
    propeller p;
    p.load("p.prop");
    environment e(velocity, rpm, 1.225, 1.7894e-05);
    station_results sta;
    results tot;
    tot.clear();
    analysis().bet(p, e, sta);
    analysis().sum_up(p, e, sta, tot);
    tot.rewind();
    return tot.data().thrust();
}

}  // namespace

TEST(Grid, BothEndsIncluded) {
    const struct {
        double from, to;
        int steps;
        std::vector<double> values;
    } cases[] = {
        {500, 3500, 7, {500, 1000, 1500, 2000, 2500, 3000, 3500}},
        {3000, 1000, 3, {3000, 2000, 1000}},
        {0.1, 10.1, 11, {0.1, 1.1, 2.1, 3.1, 4.1, 5.1, 6.1, 7.1, 8.1, 9.1, 10.1}},
        {1500, 9000, 1, {1500}},
        {1500, 9000, 0, {1500}},
    };
    for (const auto& c : cases)
        for (std::size_t k = 0; k < c.values.size(); ++k)
            EXPECT_NEAR(grid_value(c.from, c.to, c.steps, static_cast<int>(k)), c.values[k], 1e-12)
                << c.from << " " << c.steps << " " << k;
    // k * (to - from) first, then the division: exact at the upper end,
    // where k * ((to - from) / (steps - 1)) would give 0.9999999999999999.
    EXPECT_EQ(grid_value(0, 1, 50, 49), 1);
}

TEST(BatchAnalysisFile, DefaultBatchIsElevenLines) {
    scratch_dir dir;
    batch_analysis b;
    expect_default_batch(b);
    ASSERT_EQ(b.save("d.ba"), 0);
    EXPECT_EQ(read_lines("d.ba"), default_file);
    EXPECT_EQ(read_file("d.ba").back(), '\n');
    batch_analysis c;
    c.add_job("x", "y", "z", 1, 2, 3, 4, 5, 6);
    ASSERT_EQ(c.load("d.ba"), 0);
    expect_default_batch(c);
}

TEST(BatchAnalysisFile, RoundTrip) {
    scratch_dir dir;
    batch_analysis b;
    b.prop_file("props/my prop.prop");
    b.env_file("  env with blanks  ");
    b.save_to("out dir/res.csv");
    b.rpm_from(1234.5678);
    b.rpm_steps(-2);
    b.rpm_to(1e7);
    b.velocity_from(-0.5);
    b.velocity_steps(0);
    b.velocity_to(1.23456789e-5);
    b.add_job("a.prop", "a.env", "a.csv", 1000, 3, 2000, 1, 2, 3);
    b.goto_job(2);
    ASSERT_EQ(b.save("r.ba"), 0);
    EXPECT_EQ(b.nr_of_job(), 1);  // saving rewinds
    const lines l = read_lines("r.ba");
    ASSERT_EQ(l.size(), 21u);
    EXPECT_EQ(l[0], "2");
    EXPECT_EQ(l[5], "1234.57");
    EXPECT_EQ(l[7], "1e+07");
    EXPECT_EQ(l[10], "1.23457e-05");

    batch_analysis c;
    ASSERT_EQ(c.load("r.ba"), 0);
    ASSERT_EQ(c.jobs(), 2);
    EXPECT_EQ(c.nr_of_job(), 1);
    expect_job(c, job_analysis("props/my prop.prop", "  env with blanks  ", "out dir/res.csv",
                               1234.57, -2, 1e7, -0.5, 0, 1.23457e-5));
    c.goto_job(2);
    expect_job(c, job_analysis("a.prop", "a.env", "a.csv", 1000, 3, 2000, 1, 2, 3));
}

// Files that are not what the writer makes: CR LF line ends, junk in the
// separator lines and after numbers, no job declared, fewer jobs than
// declared, and no file at all.
TEST(BatchAnalysisFile, UnusualFiles) {
    scratch_dir dir;
    write_file("crlf.ba",
               "1\r\nanything\r\na b.prop\r\ne.env\r\nr.csv\r\n 100 rpm\r\n3x\r\n"
               "300\r\n1.5e1\r\n2\r\nabc\r\n");
    batch_analysis b;
    ASSERT_EQ(b.load("crlf.ba"), 0);
    ASSERT_EQ(b.jobs(), 1);
    expect_job(b, job_analysis("a b.prop", "e.env", "r.csv", 100, 3, 300, 15, 2, 0));

    // No job declared: one default job, the cursor on it.
    for (const char* first : {"0", "-3", "jobs", ""}) {
        write_file("none.ba", std::string(first) + "\n\nq.prop\nq.env\nq.csv\n1\n1\n1\n1\n1\n1\n");
        batch_analysis n;
        n.add_job("x", "y", "z", 1, 2, 3, 4, 5, 6);
        ASSERT_EQ(n.load("none.ba"), 0);
        expect_default_batch(n);
    }
    write_file("empty.ba", "");
    ASSERT_EQ(b.load("empty.ba"), 0);
    expect_default_batch(b);

    // Three declared, one and a half held: the complete job only.
    lines text = {"3", "", "a", "b", "c", "1", "2", "3", "4", "5", "6", "", "d", "e"};
    std::string s;
    for (const std::string& l : text) s += l + "\n";
    write_file("short.ba", s);
    ASSERT_EQ(b.load("short.ba"), 0);
    ASSERT_EQ(b.jobs(), 1);
    expect_job(b, job_analysis("a", "b", "c", 1, 2, 3, 4, 5, 6));
    // An enormous count ends at the end of the file as well.
    write_file("huge.ba", "2147483647" + s.substr(1));
    ASSERT_EQ(b.load("huge.ba"), 0);
    EXPECT_EQ(b.jobs(), 1);
    // The last line may lack its line end.
    write_file("noeol.ba", s.substr(0, s.find("\n\nd")));
    ASSERT_EQ(b.load("noeol.ba"), 0);
    expect_job(b, job_analysis("a", "b", "c", 1, 2, 3, 4, 5, 6));

    // A file that cannot be opened changes nothing, nor does a failed save.
    b.add_job("x", "y", "z", 1, 2, 3, 4, 5, 6);
    b.goto_job(2);
    EXPECT_EQ(b.load("missing.ba"), 1);
    EXPECT_EQ(b.save("no/such/dir.ba"), 1);
    EXPECT_EQ(b.jobs(), 2);
    EXPECT_EQ(b.nr_of_job(), 2);
    EXPECT_FALSE(file_exists("no"));
}

TEST(BatchAnalysisJobs, CursorAddAndDelete) {
    batch_analysis b;
    b.add_job("2", "", "", 0, 0, 0, 0, 0, 0);
    b.add_job("3", "", "", 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(b.jobs(), 3);
    EXPECT_EQ(b.nr_of_job(), 1);  // adding keeps the cursor
    EXPECT_EQ(b.goto_job(3), 0);
    EXPECT_EQ(b.prop_file(), "3");
    for (int n : {0, 4, -1}) {
        EXPECT_EQ(b.goto_job(n), 1);
        EXPECT_EQ(b.nr_of_job(), 3);
    }
    b.goto_job(2);
    EXPECT_EQ(b.delete_job(), 0);
    b.rewind();
    EXPECT_EQ(b.prop_file(), "not set");
    b.goto_job(2);
    EXPECT_EQ(b.prop_file(), "3");
    EXPECT_EQ(b.delete_job(), 0);
    b.rewind();
    EXPECT_EQ(b.delete_job(), 1);  // the last job stays
    EXPECT_EQ(b.jobs(), 1);
    b.clear();
    EXPECT_EQ(b.jobs(), 0);
    // With no job to stand on, the job getters answer with a default job and
    // the setters change nothing.
    b.rpm_steps(3);
    expect_job(b, job_analysis());
}

// Speeds descending, one velocity (its "to" ignored), the environment file's
// rpm and velocity replaced, rows ordered by speed; each row equals a single
// analysis of the same propeller at that point.
TEST(BatchAnalysisExec, RowsFollowTheGrid) {
    scratch_dir dir;
    write_fixture();
    batch_analysis b;
    b.prop_file("p.prop");
    b.env_file("e.env");
    b.save_to("out.csv");
    b.rpm_from(3000);
    b.rpm_to(1000);
    b.rpm_steps(3);
    b.velocity_from(5);
    b.velocity_to(50);
    b.velocity_steps(1);
    b.add_job("p.prop", "e.env", "two.csv", 2000, 1, 0, 1, 3, 3);
    EXPECT_EQ(b.exec(), 0);
    EXPECT_EQ(b.nr_of_job(), 3);  // behind the last job

    const auto r = rows("out.csv");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(read_lines("out.csv")[0], header);
    const char* speeds[] = {"3000", "2000", "1000"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::get<0>(r[i]), speeds[i]);
        EXPECT_EQ(std::get<1>(r[i]), "5");
    }
    EXPECT_EQ(std::get<2>(r[1]), fmt_g(single_thrust(2000, 5)));
    EXPECT_GT(single_thrust(2000, 5), 0);

    const auto two = rows("two.csv");
    ASSERT_EQ(two.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(std::get<0>(two[j]), "2000");
        EXPECT_EQ(std::get<1>(two[j]), fmt_g(1 + j));
    }
}

// Jobs without points or without loadable files still write their results
// file, header only; a later job naming the same file replaces it; the
// default job writes "not set".
TEST(BatchAnalysisExec, EmptyJobsStillWriteTheirFile) {
    scratch_dir dir;
    write_fixture();
    batch_analysis b;
    b.add_job("p.prop", "e.env", "shared.csv", 1000, 2, 2000, 1, 1, 1);
    b.add_job("p.prop", "e.env", "zero.csv", 1000, 0, 2000, 1, 3, 1);
    b.add_job("p.prop", "e.env", "neg.csv", 1000, 3, 2000, 1, -1, 1);
    b.add_job("missing.prop", "e.env", "noprop.csv", 1000, 2, 2000, 1, 2, 1);
    b.add_job("p.prop", "missing.env", "noenv.csv", 1000, 2, 2000, 1, 2, 1);
    b.add_job("p.prop", "e.env", "shared.csv", 500, 1, 0, 1, 1, 1);
    b.exec();
    EXPECT_EQ(read_file("not set"), header + "\n");
    for (const char* f : {"zero.csv", "neg.csv", "noprop.csv", "noenv.csv"})
        EXPECT_EQ(read_lines(f), lines{header}) << f;
    const auto shared = rows("shared.csv");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(std::get<0>(shared[0]), "500");
}

// The callback comes once per point, after it is computed, and the files are
// read again for every point: a density changed from the callback after
// point 1 shows in row 2 only, whereas point 3 reads the file back again.
TEST(BatchAnalysisExec, ProgressAndFilesReadPerPoint) {
    scratch_dir dir;
    write_fixture();
    batch_analysis b;
    b.prop_file("p.prop");
    b.env_file("e.env");
    b.save_to("a.csv");
    b.rpm_from(3000);
    b.rpm_steps(1);
    b.velocity_from(5);
    b.velocity_steps(3);
    b.velocity_to(5);
    b.add_job("p.prop", "e.env", "b.csv", 1000, 0, 2000, 1, 3, 1);
    b.add_job("p.prop", "e.env", "c.csv", 1000, 2, 2000, 1, 1, 1);
    b.workers(1);
    std::vector<std::vector<int>> calls;
    b.exec([&](int job, int jobs, int step, int steps) {
        calls.push_back({job, jobs, step, steps});
        const bool thin = job == 1 && step == 1;
        write_file("e.env", std::string(thin ? "0.6125" : "1.225") + "\n1.7894e-05\n1\n1\n");
    });
    const std::vector<std::vector<int>> expected = {
        {1, 3, 1, 3}, {1, 3, 2, 3}, {1, 3, 3, 3}, {3, 3, 1, 2}, {3, 3, 2, 2}};
    EXPECT_EQ(calls, expected);
    const auto r = rows("a.csv");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(std::get<2>(r[0]), std::get<2>(r[2]));
    EXPECT_NE(std::get<2>(r[0]), std::get<2>(r[1]));
}

// Jobs that cannot give a result are failed jobs, not jobs done: a
// propeller file without a station (an environment file named as the
// propeller, or a propeller declaring none), a grid without a point, and a
// grid whose results would not fit the free memory or disk (refused before
// any point is computed, its file not written).
TEST(BatchAnalysisExec, JobsThatCannotGiveAResultFail) {
    scratch_dir dir;
    write_fixture();
    write_file("none.prop", "empty\n2\n0.254\n0\n");
    struct job_case {
        const char* prop;
        int rpm_steps, velocity_steps;
        double disk;          // free bytes
        const char* problem;  // part of the job's problem
        file_state file;
    };
    const job_case cases[] = {
        // Files of the wrong kind and propellers without stations are told
        // before anything is computed, and nothing is written.
        {"e.env", 2, 2, -1, "looks like an environment file", file_state::kept},
        {"none.prop", 2, 2, -1, "holds no station", file_state::kept},
        {"p.prop", 0, 3, -1, "the grid has no point: rpm steps 0", file_state::written},
        {"p.prop", 3, -2, -1, "velocity steps -2", file_state::written},
        {"p.prop", 1000, 1000, 1e6,
         "1000000 points would need up to 129 MB for the results file, and 1 MB are free",
         file_state::kept},
    };
    for (const job_case& c : cases) {
        SCOPED_TRACE(std::string(c.prop) + " " + c.problem);
        batch_analysis b;
        b.free_space(c.disk);
        b.prop_file(c.prop);
        b.env_file("e.env");
        b.save_to("r.csv");
        b.rpm_steps(c.rpm_steps);
        b.velocity_steps(c.velocity_steps);
        std::remove("r.csv");
        int points = 0;
        EXPECT_EQ(b.exec([&points](int, int, int, int) { ++points; }), batch_incomplete);
        const job_report& r = b.report().jobs.at(0);
        EXPECT_EQ(r.state, job_state::failed);
        ASSERT_EQ(r.problems.size(), 1u);
        EXPECT_NE(r.problems[0].find(c.problem), std::string::npos) << r.problems[0];
        EXPECT_EQ(r.file_result, c.file);
        if (c.file == file_state::kept) {
            EXPECT_EQ(points, 0);  // refused before it started
            EXPECT_FALSE(file_exists("r.csv"));
        } else {
            EXPECT_EQ(read_lines("r.csv"), lines{header});  // no rows of zeros
        }
    }
}

// A grid of more points than an int counts: the report stays inside the int
// range (no overflow, which the sanitizer build would trap). The callback
// stops the run after a few points by throwing.
TEST(BatchAnalysisExec, ProgressOfHugeGridsStaysInRange) {
    scratch_dir dir;
    batch_analysis b;
    b.prop_file("missing.prop");
    b.save_to("huge.csv");
    // Such grids are refused for the size of their results on most
    // machines; here only the counting of their points is looked at.
    b.free_space(-1);
    const int big = INT_MAX / 2 + 1;
    const struct {
        int rpm_steps, velocity_steps;
        int steps;  // reported point count
    } cases[] = {{3, big, INT_MAX}, {big, 2, INT_MAX}, {46341, 46340, 2147441940}};
    for (const auto& c : cases) {
        b.rpm_steps(c.rpm_steps);
        b.velocity_steps(c.velocity_steps);
        std::vector<std::vector<int>> calls;
        struct stop {};
        try {
            b.exec([&calls](int job, int jobs, int step, int steps) {
                calls.push_back({job, jobs, step, steps});
                if (calls.size() == 3) throw stop();
            });
        } catch (const stop&) {
        }
        const std::vector<std::vector<int>> expected = {
            {1, 1, 1, c.steps}, {1, 1, 2, c.steps}, {1, 1, 3, c.steps}};
        EXPECT_EQ(calls, expected) << c.rpm_steps << " x " << c.velocity_steps;
    }
}

// The report: per job the points computed, the files that failed to load,
// and whether the results file was written.
TEST(BatchAnalysisExec, ReportsJobByJob) {
    scratch_dir dir;
    write_fixture();
    batch_analysis b;
    b.clear();
    b.add_job("p.prop", "e.env", "a.csv", 500, 2, 3500, 0.1, 3, 10.1);
    b.add_job("p.prop", "e.env", "zero.csv", 1000, 0, 2000, 1, 3, 1);
    b.add_job("missing.prop", "e.env", "noprop.csv", 1000, 2, 2000, 1, 2, 1);
    b.add_job("p.prop", "missing.env", "noenv.csv", 1000, 1, 2000, 1, 2, 1);
    EXPECT_EQ(b.exec(), batch_incomplete);
    const batch_report& r = b.report();
    ASSERT_EQ(r.jobs.size(), 4u);
    EXPECT_EQ(r.jobs[0].state, job_state::done);
    EXPECT_EQ(r.text(),
              "job 1: done, 6 of 6 points; results file \"a.csv\" written\n"
              "job 2: failed, 0 of 0 points; results file \"zero.csv\" written\n"
              "  the grid has no point: rpm steps 0 and velocity steps 3 must both be 1 or more\n"
              "job 3: failed, 0 of 4 points; results file \"noprop.csv\" written\n"
              "  the propeller file \"missing.prop\" could not be loaded: 4 points skipped\n"
              "job 4: failed, 0 of 2 points; results file \"noenv.csv\" written\n"
              "  the environment file \"missing.env\" could not be loaded: 2 points skipped\n");
    EXPECT_EQ(r.problems_text(), r.jobs[1].text() + r.jobs[2].text() + r.jobs[3].text());
    EXPECT_FALSE(r.cancelled);

    // Run again with the good job only: a clean report.
    b.goto_job(3);
    b.delete_job();
    b.goto_job(3);
    b.delete_job();
    b.goto_job(2);
    b.delete_job();
    EXPECT_EQ(b.exec(), batch_complete);
    EXPECT_TRUE(b.report().clean());
    EXPECT_EQ(b.report().problems_text(), "");
}

// A results file that cannot be written is reported: in a read-only folder
// (which root may write to all the same, so that case is left out then) and
// under a regular file (which no one can create).
TEST(BatchAnalysisExec, UnwritableResultsFileIsReported) {
    for (const char* file : {"read-only/r.csv", "file/r.csv"}) {
        SCOPED_TRACE(file);
        scratch_dir dir;
        write_fixture();
        fs::create_directory("read-only");
        fs::permissions("read-only", fs::perms::owner_read | fs::perms::owner_exec);
        write_file("file", "");
        if (std::string(file) == "read-only/r.csv" && geteuid() == 0) continue;
        batch_analysis b;
        b.clear();
        b.add_job("p.prop", "e.env", file, 500, 1, 3500, 0.1, 1, 10.1);
        EXPECT_EQ(b.exec(), batch_incomplete);
        EXPECT_EQ(b.report().jobs[0].file_result, file_state::failed);
        EXPECT_EQ(b.report().problems_text(), "job 1: done, 1 of 1 points; results file \"" +
                                                  std::string(file) + "\" could not be written\n");
        fs::permissions("read-only", fs::perms::owner_all);
    }
}

// Cancelling stops after the point in progress: the job writes the rows so
// far and says so; the jobs after it are not run and their files stay.
TEST(BatchAnalysisExec, CancelWritesTheRowsSoFar) {
    scratch_dir dir;
    write_fixture();
    write_file("b.csv", "old\n");
    batch_analysis b;
    b.workers(1);  // one point at a time: none begun after the report of point 3
    b.clear();
    b.add_job("p.prop", "e.env", "a.csv", 500, 2, 3500, 0.1, 3, 10.1);
    b.add_job("p.prop", "e.env", "b.csv", 1000, 2, 2000, 1, 2, 1);
    cancel_flag cancel{false};
    EXPECT_EQ(b.exec([&](int, int, int step, int) { cancel = step == 3; }, &cancel),
              batch_incomplete);
    EXPECT_EQ(rows("a.csv").size(), 3u);
    EXPECT_EQ(read_file("b.csv"), "old\n");
    const batch_report& r = b.report();
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.problems_text(),
              "The batch was cancelled.\n"
              "job 1: cancelled, 3 of 6 points; results file \"a.csv\" written with what was "
              "computed before\n"
              "job 2: not run; results file \"b.csv\" left as it was\n");
}

// A polar file edited between two points shows from the next point on, also
// when the edit keeps its size and second: one worker runs the points one
// after the other, the edit comes from the report of point 1. A second job
// names a file that is removed after its first point.
TEST(BatchAnalysisExec, PolarEditedBetweenPointsShowsAtTheNextPoint) {
    scratch_dir dir;
    write_fixture();
    const std::string steep =
        "1000 -90 0.9 0.02\n1000 90 0.9 0.02\n1e+08 -90 0.9 0.02\n"
        "1e+08 90 0.9 0.02\n";
    ASSERT_EQ(steep.size(), read_file("flat.pol").size());
    const timespec second = {1700000000, 5};
    const timespec times[2] = {second, second};
    ASSERT_EQ(utimensat(AT_FDCWD, "flat.pol", times, 0), 0);
    while (!file_settled("flat.pol")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    write_file("gone.prop", read_file("p.prop"));

    batch_analysis b;
    b.workers(1);
    b.prop_file("p.prop");
    b.env_file("e.env");
    b.save_to("edit.csv");
    b.rpm_from(3000);
    b.rpm_steps(1);
    b.velocity_from(5);
    b.velocity_to(5);
    b.velocity_steps(3);
    b.add_job("gone.prop", "e.env", "gone.csv", 3000, 1, 3000, 5, 2, 5);
    b.exec([&](int job, int, int step, int) {
        if (job == 1 && step == 1) {
            write_file("flat.pol", steep);
            const timespec later[2] = {{second.tv_sec, second.tv_nsec + 1},
                                       {second.tv_sec, second.tv_nsec + 1}};
            utimensat(AT_FDCWD, "flat.pol", later, 0);
        }
        if (job == 2 && step == 1) std::remove("gone.prop");
    });
    const auto r = rows("edit.csv");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NE(std::get<2>(r[0]), std::get<2>(r[1]));
    EXPECT_EQ(std::get<2>(r[1]), std::get<2>(r[2]));
    // Row 2 is what a single analysis with the edited polar gives.
    EXPECT_EQ(std::get<2>(r[1]), fmt_g(single_thrust(3000, 5)));
    EXPECT_EQ(rows("gone.csv").size(), 1u);
}

// Every way of changing what a point reads shows from the next point on,
// with each worker keeping its propeller while its files stay as they were.
// The polar lives in a directory; all files have settled before the batch.
TEST(BatchAnalysisExec, FilesChangedBetweenPointsShowAtTheNextPoint) {
    const std::string steep =
        "1000 -90 0.9 0.02\n1000 90 0.9 0.02\n1e+08 -90 0.9 0.02\n"
        "1e+08 90 0.9 0.02\n";
    const struct {
        const char* what;
        void (*change)(const std::string& steep);
    } cases[] = {
        {"polar replaced by rename",
         [](const std::string& text) {
             write_file("pols/new.pol", text);
             fs::rename("pols/new.pol", "pols/flat.pol");
         }},
        {"polar's directory replaced",
         [](const std::string& text) {
             fs::rename("pols", "old");
             fs::create_directory("pols");
             write_file("pols/flat.pol", text);
         }},
        {"airfoil names another polar",
         [](const std::string& text) {
             write_file("steep.pol", text);
             write_file("flat.af", "flat\nflat.dat\nsteep.pol\n");
         }},
        {"propeller file replaced by rename",
         [](const std::string&) {
             write_file("new.prop",
                        "test\n2\n0.254\n2\n\n0.1\n0.02\n20\n0\n0\nflat.af\n"
                        "\n0.12\n0.03\n18\n0\n0\nflat.af\n");
             fs::rename("new.prop", "p.prop");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        write_fixture();
        fs::create_directory("pols");
        fs::rename("flat.pol", "pols/flat.pol");
        write_file("flat.af", "flat\nflat.dat\npols/flat.pol\n");
        for (const char* f : {"pols/flat.pol", "flat.af", "flat.dat", "p.prop", "e.env"})
            while (!file_settled(f)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string thrust_before = fmt_g(single_thrust(3000, 5));

        batch_analysis b;
        b.workers(1);
        b.prop_file("p.prop");
        b.env_file("e.env");
        b.save_to("r.csv");
        b.rpm_from(3000);
        b.rpm_steps(1);
        b.velocity_from(5);
        b.velocity_to(5);
        b.velocity_steps(4);
        b.exec([&](int, int, int step, int) {
            if (step == 2) c.change(steep);
        });
        const auto r = rows("r.csv");
        ASSERT_EQ(r.size(), 4u);
        EXPECT_EQ(std::get<2>(r[0]), thrust_before);
        EXPECT_EQ(std::get<2>(r[1]), thrust_before);
        EXPECT_NE(std::get<2>(r[2]), thrust_before);
        EXPECT_EQ(std::get<2>(r[2]), fmt_g(single_thrust(3000, 5)));
        EXPECT_EQ(std::get<2>(r[3]), std::get<2>(r[2]));
    }
}

// The rows of a job come in grid order whatever the number of workers; the
// report counts the points one call at a time.
TEST(BatchAnalysisExec, WorkersKeepTheGridOrder) {
    scratch_dir dir;
    write_fixture();
    batch_analysis b;
    b.prop_file("p.prop");
    b.env_file("e.env");
    b.rpm_from(1000);
    b.rpm_to(5000);
    b.rpm_steps(9);
    b.velocity_from(1);
    b.velocity_to(20);
    b.velocity_steps(7);
    std::string first;
    for (int workers : {1, 2, 3, 0}) {
        const std::string out = "w" + std::to_string(workers) + ".csv";
        b.rewind();  // exec leaves the cursor behind the last job
        b.save_to(out);
        b.workers(workers);
        EXPECT_EQ(b.workers(), workers);
        std::vector<int> steps;
        b.exec([&](int, int, int step, int) { steps.push_back(step); });
        ASSERT_EQ(steps.size(), 63u);
        for (int k = 0; k < 63; ++k) EXPECT_EQ(steps[k], k + 1);
        if (first.empty()) first = read_file(out);
        EXPECT_EQ(read_file(out), first) << workers;
    }
    EXPECT_EQ(rows("w1.csv").size(), 63u);
}

// Cancelling on several workers stops after the points begun: the job's rows
// so far, a prefix of its grid, are written; later jobs do not run.
TEST(BatchAnalysisExec, CancelOnWorkersKeepsAPrefixOfTheGrid) {
    scratch_dir dir;
    write_fixture();
    batch_analysis b;
    b.prop_file("p.prop");
    b.env_file("e.env");
    b.save_to("all.csv");
    b.rpm_from(1000);
    b.rpm_to(5000);
    b.rpm_steps(10);
    b.velocity_steps(10);
    b.exec();
    const lines all = read_lines("all.csv");
    ASSERT_EQ(all.size(), 101u);

    b.rewind();
    b.save_to("part.csv");
    b.add_job("p.prop", "e.env", "next.csv", 1000, 2, 2000, 1, 2, 2);
    for (int workers : {1, 2}) {
        b.workers(workers);
        cancel_flag cancel{false};
        b.exec(
            [&](int, int, int step, int) {
                if (step == 5) cancel = true;
            },
            &cancel);
        const lines part = read_lines("part.csv");
        ASSERT_GE(part.size(), 6u) << workers;
        ASSERT_LT(part.size(), all.size()) << workers;
        EXPECT_EQ(part, lines(all.begin(), all.begin() + static_cast<long>(part.size())));
        EXPECT_FALSE(file_exists("next.csv"));
        EXPECT_EQ(b.nr_of_job(), 3);  // behind the last job
    }
}
