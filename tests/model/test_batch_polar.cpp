// Batch polar: the job list and its cursor, the batch-polar file (.bp) and the
// execution into polar files, with a stand-in answering for XFOIL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "batchmodes.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using lines = std::vector<std::string>;

const lines default_file = {"1",   "",      "not set", "not set", "100", "1", "9", "100",
                            "1000", "11",   "101000",  "0",       "25",  "15", "1"};

void expect_job(const batch_polar& b, const job_polar& j) {
    EXPECT_EQ(b.coordinates_file(), j.coordinates_file);
    EXPECT_EQ(b.save_to(), j.save_to);
    EXPECT_EQ(b.panels(), j.panels);
    EXPECT_EQ(b.le_te(), j.le_te);
    EXPECT_EQ(b.ncrit(), j.ncrit);
    EXPECT_EQ(b.iterations(), j.iterations);
    EXPECT_EQ(b.rnr_from(), j.rnr_from);
    EXPECT_EQ(b.rnr_steps(), j.rnr_steps);
    EXPECT_EQ(b.rnr_to(), j.rnr_to);
    EXPECT_EQ(b.aoa_from(), j.aoa_from);
    EXPECT_EQ(b.aoa_to_pos(), j.aoa_to_pos);
    EXPECT_EQ(b.aoa_to_neg(), j.aoa_to_neg);
    EXPECT_EQ(b.aoa_inc(), j.aoa_inc);
}

void expect_default_batch(const batch_polar& b) {
    EXPECT_EQ(b.jobs(), 1);
    EXPECT_EQ(b.nr_of_job(), 1);
    expect_job(b, job_polar());
}

std::string text(const lines& l) {
    std::string s;
    for (const std::string& x : l) s += x + "\n";
    return s;
}


}  // namespace

TEST(BatchPolarFile, DefaultBatchIsFifteenLines) {
    scratch_dir dir;
    batch_polar b;
    expect_default_batch(b);
    ASSERT_EQ(b.save("d.bp"), 0);
    EXPECT_EQ(read_file("d.bp"), text(default_file));
    batch_polar c;
    c.add_job("x", "y", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    c.goto_job(2);
    ASSERT_EQ(c.load("d.bp"), 0);
    expect_default_batch(c);
}

TEST(BatchPolarFile, RoundTrip) {
    scratch_dir dir;
    batch_polar b;
    b.add_job("coords/naca 2412.dat", " polars/out file.pol ", 0, 0.25, 5.5, -3, 1e6, 2,
              1.2345678e6, -2.5, 12.25, 7.125, 0.25);
    ASSERT_EQ(b.save("r.bp"), 0);
    const lines l = read_lines("r.bp");
    ASSERT_EQ(l.size(), 29u);
    EXPECT_EQ(l[0], "2");
    EXPECT_EQ(l[16], "coords/naca 2412.dat");
    EXPECT_EQ(l[22], "1e+06");
    EXPECT_EQ(l[24], "1.23457e+06");

    batch_polar c;
    ASSERT_EQ(c.load("r.bp"), 0);
    ASSERT_EQ(c.jobs(), 2);
    expect_job(c, job_polar());
    c.goto_job(2);
    expect_job(c, job_polar("coords/naca 2412.dat", " polars/out file.pol ", 0, 0.25, 5.5, -3,
                            1e6, 2, 1.23457e6, -2.5, 12.25, 7.125, 0.25));
}

TEST(BatchPolarFile, UnusualFiles) {
    scratch_dir dir;
    batch_polar b;
    lines job = {"", "c.dat", "p.pol", "80 panels", "0.5", "7", "50", "2e5", "3", "4e5", "-1",
                 "10", "5", "0.5"};
    // No job declared: one default job.
    for (const char* first : {"0", "-1", "none"}) {
        lines l = {first};
        l.insert(l.end(), job.begin(), job.end());
        write_file("none.bp", text(l));
        ASSERT_EQ(b.load("none.bp"), 0);
        expect_default_batch(b);
    }
    // Two declared, one and a bit held, CR LF line ends.
    lines l = {"2"};
    l.insert(l.end(), job.begin(), job.end());
    l.insert(l.end(), {"", "d.dat", "q.pol"});
    std::string crlf;
    for (const std::string& x : l) crlf += x + "\r\n";
    write_file("short.bp", crlf);
    ASSERT_EQ(b.load("short.bp"), 0);
    ASSERT_EQ(b.jobs(), 1);
    expect_job(b, job_polar("c.dat", "p.pol", 80, 0.5, 7, 50, 2e5, 3, 4e5, -1, 10, 5, 0.5));

    b.add_job("x", "y", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    b.goto_job(2);
    EXPECT_EQ(b.load("missing.bp"), 1);
    EXPECT_EQ(b.save("no/such/dir.bp"), 1);
    EXPECT_EQ(b.jobs(), 2);
    EXPECT_EQ(b.nr_of_job(), 2);
}

TEST(BatchPolarJobs, CursorAddAndDelete) {
    batch_polar b;
    b.add_job("2", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(b.nr_of_job(), 1);
    for (int n : {0, 3}) {
        EXPECT_EQ(b.goto_job(n), 1);
        EXPECT_EQ(b.nr_of_job(), 1);
    }
    EXPECT_EQ(b.goto_job(2), 0);
    b.panels(42);
    EXPECT_EQ(b.panels(), 42);
    b.rewind();
    EXPECT_EQ(b.panels(), 100);
    EXPECT_EQ(b.delete_job(), 0);
    b.rewind();
    EXPECT_EQ(b.coordinates_file(), "2");
    EXPECT_EQ(b.delete_job(), 1);  // the last job stays
    EXPECT_EQ(b.jobs(), 1);
    b.clear();  // no job to stand on: a default job answers
    b.panels(42);
    expect_job(b, job_polar());
}

// Without any XFOIL to run, every job still writes its polar file, empty:
// rnr_steps 0 runs nothing, and a program that cannot be started delivers
// nothing; an old file of that name is truncated.
TEST(BatchPolarExec, NoXfoilGivesEmptyPolarFiles) {
    scratch_dir dir;
    fs::create_directory("empty");
    path_override path(fs::absolute("empty").string());
    write_file("old.pol", "1000 0 0.1 0.01\n");
    batch_polar b;
    b.add_job("c.dat", "old.pol", 100, 1, 9, 100, 1000, 0, 2000, 0, 5, 5, 1);
    int calls = 0;
    EXPECT_EQ(b.exec([&](int, int, int, int) { ++calls; }), 0);
    EXPECT_EQ(b.nr_of_job(), 3);
    EXPECT_EQ(calls, 1);  // the default job stops at its first step; rnr_steps 0 has none
    ASSERT_TRUE(file_exists("not set"));
    EXPECT_EQ(read_file("not set"), "");
    EXPECT_EQ(read_file("old.pol"), "");
    EXPECT_FALSE(file_exists("polars_neg.tmp"));
}

// With the stand-in: each job starts from an empty polar, its fields reach
// the scripts, and the callback reports every Reynolds number of every job.
TEST(BatchPolarExec, JobsWithStandin) {
    scratch_dir dir;
    path_override path(install_xfoil_standin() + ":" + std::getenv("PATH"));
    write_xfoil_fixture("polars_pos.tmp", {0, 1, 2});
    write_xfoil_fixture("polars_neg.tmp", {-1, -2});
    batch_polar b;
    b.coordinates_file("a.dat");
    b.save_to("a.pol");
    b.rnr_from(1000);
    b.rnr_steps(2);
    b.rnr_to(3000);
    b.add_job("b coords.dat", "b.pol", 0, 1, 7, 33, 5000, 1, 9000, 1, 12, 6, 0.5);
    std::vector<std::vector<int>> calls;
    b.exec([&](int job, int jobs, int step, int steps) {
        calls.push_back({job, jobs, step, steps});
    });
    const std::vector<std::vector<int>> expected = {{1, 2, 1, 2}, {1, 2, 2, 2}, {2, 2, 1, 1}};
    EXPECT_EQ(calls, expected);

    const lines a = read_lines("a.pol");
    ASSERT_EQ(a.size(), 10u);
    EXPECT_EQ(a.front(), "1000 -2 0.5 0.01");
    EXPECT_EQ(a.back(), "3000 2 0.5 0.01");
    const lines bp = read_lines("b.pol");
    ASSERT_EQ(bp.size(), 5u);
    for (const std::string& l : bp) EXPECT_EQ(l.substr(0, 5), "5000 ");

    // The last run's downward script carries job 2's fields.
    const lines script = read_lines("polars_neg.tmp.script");
    const lines expected_script = {"load b coords.dat", "oper", "vpar", "n 7", "", "iter", "33",
                                   "v 5000", "pacc", "polars_neg.tmp", "", "as 0.5 -6 0.5", "",
                                   "quit"};
    EXPECT_EQ(script, expected_script);
}
