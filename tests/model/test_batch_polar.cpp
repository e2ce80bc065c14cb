// Batch polar: the job list and its cursor, the batch-polar file (.bp) and the
// execution into polar files, with a stand-in answering for XFOIL.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "batch/batchmodes.h"
#include "platform/process.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using lines = std::vector<std::string>;

const lines default_file = {"1",    "",   "not set", "not set", "100", "1",  "9", "100",
                            "1000", "11", "101000",  "0",       "25",  "15", "1"};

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

lines read_lines_of(const std::string& text) {
    lines out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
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
    expect_job(c, job_polar("coords/naca 2412.dat", " polars/out file.pol ", 0, 0.25, 5.5, -3, 1e6,
                            2, 1.23457e6, -2.5, 12.25, 7.125, 0.25));
}

TEST(BatchPolarFile, UnusualFiles) {
    scratch_dir dir;
    batch_polar b;
    lines job = {"",    "c.dat", "p.pol", "80 panels", "0.5", "7", "50",
                 "2e5", "3",     "4e5",   "-1",        "10",  "5", "0.5"};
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

// A job with rnr_steps 0 runs nothing and writes an empty polar file, but
// is reported as failed (nothing was computed); a job
// whose XFOIL cannot run fails and leaves an existing file as it was; the
// default job fails on its coordinates file "not set" and writes nothing.
TEST(BatchPolarExec, WithoutXfoilOnlyEmptyJobsWrite) {
    scratch_dir dir;
    fs::create_directory("empty");
    path_override path(fs::absolute("empty").string());
    env_override display("DISPLAY", ":none");
    write_file("old.pol", "1000 0 0.1 0.01\n");
    write_file("c.dat", "c\n1 0\n0 0\n1 0\n");
    batch_polar b;
    b.add_job("c.dat", "zero.pol", 100, 1, 9, 100, 1000, 0, 2000, 0, 5, 5, 1);
    b.add_job("c.dat", "old.pol", 100, 1, 9, 100, 1000, 2, 2000, 0, 5, 5, 1);
    int calls = 0;
    EXPECT_EQ(b.exec([&](int, int, int, int) { ++calls; }), batch_incomplete);
    EXPECT_EQ(b.nr_of_job(), 4);
    EXPECT_EQ(calls, 0);  // no Reynolds number completed
    EXPECT_FALSE(file_exists("not set"));
    EXPECT_EQ(read_file("zero.pol"), "");
    EXPECT_EQ(read_file("old.pol"), "1000 0 0.1 0.01\n");
    const batch_report& r = b.report();
    ASSERT_EQ(r.jobs.size(), 3u);
    EXPECT_EQ(
        r.jobs[0].text(),
        "job 1: failed, 0 of 11 Reynolds numbers, 0 points; polar file \"not set\" not written\n"
        "  the coordinates file \"not set\" cannot be read\n");
    EXPECT_EQ(r.jobs[1].text(),
              "job 2: failed, 0 of 0 Reynolds numbers, 0 points; polar file \"zero.pol\" written\n"
              "  the job has no Reynolds number: reynoldsnr steps 0 must be 1 or more\n");
    EXPECT_EQ(r.jobs[2].state, job_state::failed);
    EXPECT_EQ(r.jobs[2].file_result, file_state::kept);
    ASSERT_FALSE(r.jobs[2].problems.empty());
    EXPECT_EQ(r.jobs[2].problems, lines{"Reynolds number 1000 (1 of 2), upward sweep: XFOIL could "
                                        "not be started (No such file or directory)"});
    EXPECT_FALSE(r.clean());
    EXPECT_EQ(r.problems_text(), r.jobs[0].text() + r.jobs[1].text() + r.jobs[2].text());
}

// With the stand-in: each job starts from an empty polar, its fields reach
// the scripts, and the callback reports every Reynolds number of every job.
TEST(BatchPolarExec, JobsWithStandin) {
    scratch_dir dir;
    standin_only standin;
    write_xfoil_fixture("polars_pos.tmp", {0, 1, 2});
    write_xfoil_fixture("polars_neg.tmp", {-1, -2});
    write_file("a.dat", "a\n1 0\n0 0\n1 0\n");
    write_file("b coords.dat", "b\n1 0\n0 0\n1 0\n");
    batch_polar b;
    b.coordinates_file("a.dat");
    b.save_to("a.pol");
    b.rnr_from(1000);
    b.rnr_steps(2);
    b.rnr_to(3000);
    b.add_job("b coords.dat", "b.pol", 0, 1, 7, 33, 5000, 1, 9000, 1, 12, 6, 0.5);
    std::vector<std::vector<int>> calls;
    EXPECT_EQ(b.exec([&](int job, int jobs, int step, int steps) {
        calls.push_back({job, jobs, step, steps});
    }),
              batch_complete);
    const std::vector<std::vector<int>> expected = {{1, 2, 1, 2}, {1, 2, 2, 2}, {2, 2, 1, 1}};
    EXPECT_EQ(calls, expected);

    const lines a = read_lines("a.pol");
    ASSERT_EQ(a.size(), 10u);
    EXPECT_EQ(a.front(), "1000 -2 0.5 0.01");
    EXPECT_EQ(a.back(), "3000 2 0.5 0.01");
    const lines bp = read_lines("b.pol");
    ASSERT_EQ(bp.size(), 5u);
    for (const std::string& l : bp) EXPECT_EQ(l.substr(0, 5), "5000 ");
    EXPECT_TRUE(b.report().clean());
    EXPECT_EQ(b.report().text(),
              "job 1: done, 2 of 2 Reynolds numbers, 10 points; polar file \"a.pol\" written\n"
              "  Reynolds number 1000: XFOIL converged at 5 of 41 angles of attack\n"
              "  Reynolds number 3000: XFOIL converged at 5 of 41 angles of attack\n"
              "job 2: done, 1 of 1 Reynolds numbers, 5 points; polar file \"b.pol\" written\n"
              "  Reynolds number 5000: XFOIL converged at 5 of 37 angles of attack\n");
    EXPECT_EQ(b.report().problems_text(), "");

    // The last run's downward script carries job 2's fields.
    const lines script = read_lines("polars_neg.tmp.script");
    const lines expected_script = {"load coordinates.dat",
                                   "oper",
                                   "vpar",
                                   "n 7",
                                   "",
                                   "iter",
                                   "33",
                                   "v 5000",
                                   "pacc",
                                   "polars_neg.tmp",
                                   "",
                                   "as 0.5 -6 0.5",
                                   "",
                                   "quit"};
    EXPECT_EQ(script, expected_script);
}

// The runs of all jobs on a pool give the very files that running them one
// after another gives: output added per job and Reynolds number, upward sweep
// first (which wins a duplicate angle); of two jobs naming the same file the
// later one's polar stays; a failed job in between writes nothing. Nothing is
// left in the working directory or in the temporary directory.
TEST(BatchPolarExec, PoolGivesTheFilesOfOneByOne) {
    std::vector<std::string> results;
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        scratch_dir dir;
        standin_only standin;
        fs::create_directory("tmp");
        env_override tmp("TMPDIR", fs::absolute("tmp").c_str());
        write_xfoil_fixture("polars_pos.tmp", {0, 1, 2, 3});
        // The downward sweep repeats the upward angles with other values.
        std::string neg = read_file("polars_pos.tmp.fixture");
        for (std::size_t at; (at = neg.find("0.5000")) != std::string::npos;)
            neg.replace(at, 6, "0.7000");
        write_file("polars_neg.tmp.fixture",
                   neg + "  -1.0000   0.7000   0.03000   0.00500  -0.0500    0.1  0.2  1\n");
        write_file("a.dat", "a\n1 0\n0 0\n1 0\n");
        batch_polar b;
        b.workers(workers);
        b.coordinates_file("a.dat");
        b.save_to("same.pol");
        b.rnr_steps(3);
        b.add_job("a.dat", "first.pol", 0, 1, 9, 100, 2e5, 5, 1e6, 0, 3, 1, 1);
        b.add_job("missing.dat", "failed.pol", 0, 1, 9, 100, 2e5, 2, 1e6, 0, 3, 1, 1);
        b.add_job("a.dat", "same.pol", 0, 1, 9, 100, 5e5, 4, 8e5, 0, 3, 1, 1);
        EXPECT_EQ(b.exec(), batch_incomplete);
        EXPECT_FALSE(file_exists("failed.pol"));
        EXPECT_EQ(read_lines("runs.log").size(), 24u);
        results.push_back(read_file("first.pol") + "--\n" + read_file("same.pol"));
        EXPECT_TRUE(fs::is_empty("tmp"));
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator("."))
            if (e.path().extension() != ".script" && e.path().extension() != ".where" &&
                e.path().extension() != ".coordinates")
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (lines{"a.dat", "bin", "first.pol", "polars_neg.tmp.fixture",
                                "polars_pos.tmp.fixture", "runs.log", "same.pol", "tmp"}));
    }
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(read_lines_of(results[0]).size(), 5u * 5 + 1 + 4 * 5);
    // The upward sweep's values won the duplicate angles: 0.7 only at -1.
    std::size_t downward = 0;
    for (const std::string& l : read_lines_of(results[0]))
        downward += l.find(" 0.7 ") != std::string::npos;
    EXPECT_EQ(downward, 5u + 4);
}

// Failures of XFOIL leave an existing polar file byte for byte as it was and
// are reported with the reason and XFOIL's last lines.
TEST(BatchPolarExec, FailuresKeepTheOldFileAndAreReported) {
    const std::string old_polar = "1000 0 0.1 0.01\n1000 1 0.2 0.011\n";
    const struct {
        const char* name;
        const char* hang;   // XFOIL_STANDIN_HANG
        const char* crash;  // XFOIL_STANDIN_CRASH
        bool fixtures;      // the stand-in writes output
        bool xfoil;         // on PATH
        bool display;       // DISPLAY set
        const char* coordinates;
        const char* problem;    // the job's first problem line, or the batch's stop reason
        const char* last_line;  // of XFOIL's output in the report, "" none
    } cases[] = {
        {"time limit", "2000", nullptr, true, true, true, "a\n1 0\n0 0\n1 0\n",
         "Reynolds number 2000 (2 of 3), upward sweep: XFOIL did not finish within 2 s and was "
         "stopped",
         "   hanging at Reynolds number 2000"},
        {"crash", nullptr, "3000", true, true, true, "a\n1 0\n0 0\n1 0\n",
         "Reynolds number 3000 (3 of 3), upward sweep: XFOIL crashed (SIGABRT)",
         "   crashing at Reynolds number 3000"},
        {"no output", nullptr, nullptr, false, true, true, "a\n1 0\n0 0\n1 0\n",
         "Reynolds number 1000 (1 of 3), upward sweep: XFOIL wrote no output", "   c> quit"},
        {"load fails", nullptr, nullptr, true, true, true, "",
         "Reynolds number 1000 (1 of 3), upward sweep: XFOIL could not load the coordinates",
         "   *** LOAD NOT COMPLETED ***"},
        {"xfoil missing", nullptr, nullptr, true, false, true, "a\n1 0\n0 0\n1 0\n",
         "Reynolds number 1000 (1 of 3), upward sweep: XFOIL could not be started (No such file or "
         "directory)",
         ""},
        {"no display", nullptr, nullptr, true, true, false, "a\n1 0\n0 0\n1 0\n",
         "XFOIL needs an X display, but there is none: Xvfb is not installed and DISPLAY is not "
         "set",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        standin_only standin;
        env_override timeout("TWIRLO_XFOIL_TIMEOUT", "2");
        env_override hang("XFOIL_STANDIN_HANG", c.hang);
        env_override crash("XFOIL_STANDIN_CRASH", c.crash);
        env_override display("DISPLAY", c.display ? ":standin" : nullptr);
        if (!c.xfoil) fs::remove("bin/xfoil");
        if (c.fixtures) {
            write_xfoil_fixture("polars_pos.tmp", {0, 1});
            write_xfoil_fixture("polars_neg.tmp", {-1});
        }
        write_file("a.dat", c.coordinates);
        write_file("old.pol", old_polar);
        batch_polar b;
        b.coordinates_file("a.dat");
        b.save_to("old.pol");
        b.rnr_steps(3);
        b.rnr_to(3000);
        EXPECT_EQ(b.exec(), batch_incomplete);
        EXPECT_EQ(read_file("old.pol"), old_polar);
        const batch_report& r = b.report();
        ASSERT_EQ(r.jobs.size(), 1u);
        EXPECT_EQ(r.jobs[0].file_result, file_state::kept);
        if (!c.display) {
            EXPECT_EQ(r.stopped, c.problem);
            EXPECT_EQ(r.jobs[0].state, job_state::not_run);
            EXPECT_EQ(r.problems_text(),
                      std::string(c.problem) + "\n" +
                          "job 1: not run; polar file \"old.pol\" left as it was\n");
            continue;
        }
        EXPECT_EQ(r.jobs[0].state, job_state::failed);
        ASSERT_FALSE(r.jobs[0].problems.empty());
        EXPECT_EQ(r.jobs[0].problems[0], c.problem);
        if (*c.last_line) {
            EXPECT_EQ(r.jobs[0].problems[1], "XFOIL's last lines:");
            EXPECT_EQ(r.jobs[0].problems.back(), c.last_line);
        } else {
            EXPECT_EQ(r.jobs[0].problems.size(), 1u);
        }
        for (const std::string& pid : read_lines("hung.pids"))
            EXPECT_TRUE(process_ends(std::stoi(pid))) << pid;
    }
}

// Cancelling kills the XFOIL runs in progress; the jobs not complete write
// nothing, a job completed before is written.
TEST(BatchPolarExec, CancelKillsRunsAndWritesNothingIncomplete) {
    scratch_dir dir;
    standin_only standin;
    env_override hang("XFOIL_STANDIN_HANG", "2000");
    write_xfoil_fixture("polars_pos.tmp", {0, 1});
    write_xfoil_fixture("polars_neg.tmp", {-1});
    write_file("a.dat", "a\n1 0\n0 0\n1 0\n");
    write_file("old.pol", "old\n");
    batch_polar b;
    b.workers(1);
    b.coordinates_file("a.dat");
    b.save_to("done.pol");
    b.rnr_steps(1);
    b.add_job("a.dat", "old.pol", 100, 1, 9, 100, 1000, 3, 3000, 0, 5, 5, 1);
    b.add_job("a.dat", "later.pol", 100, 1, 9, 100, 1000, 1, 3000, 0, 5, 5, 1);
    cancel_flag cancel{false};
    std::thread canceller([&] {
        for (int i = 0; i < 2000 && !file_exists("hung.pids"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel = true;
    });
    EXPECT_EQ(b.exec({}, &cancel), batch_incomplete);
    canceller.join();
    EXPECT_TRUE(file_exists("done.pol"));
    EXPECT_EQ(read_file("old.pol"), "old\n");
    EXPECT_FALSE(file_exists("later.pol"));
    const batch_report& r = b.report();
    EXPECT_TRUE(r.cancelled);
    ASSERT_EQ(r.jobs.size(), 3u);
    EXPECT_EQ(r.jobs[0].state, job_state::done);
    EXPECT_EQ(r.jobs[1].text(),
              "job 2: cancelled, 1 of 3 Reynolds numbers, 3 points; polar file \"old.pol\" left as "
              "it was\n");
    EXPECT_EQ(r.jobs[2].state, job_state::cancelled);
    for (const std::string& pid : read_lines("hung.pids"))
        EXPECT_TRUE(process_ends(std::stoi(pid)));
}

// A polar file that cannot be written is reported.
TEST(BatchPolarExec, UnwritablePolarFileIsReported) {
    scratch_dir dir;
    standin_only standin;
    write_xfoil_fixture("polars_pos.tmp", {0});
    write_xfoil_fixture("polars_neg.tmp", {});
    write_file("a.dat", "a\n1 0\n0 0\n1 0\n");
    write_file("file", "");
    batch_polar b;
    b.coordinates_file("a.dat");
    b.save_to("file/x.pol");  // under a regular file: cannot be created, not even by root
    b.rnr_steps(1);
    EXPECT_EQ(b.exec(), batch_incomplete);
    EXPECT_EQ(b.report().jobs[0].text(),
              "job 1: done, 1 of 1 Reynolds numbers, 1 points; polar file \"file/x.pol\" could not "
              "be written\n"
              "  Reynolds number 1000: XFOIL converged at 1 of 41 angles of attack\n");
}

// A Reynolds number at which XFOIL converged at fewer than half the angles
// asked for is named in the report, also one without any point (which the
// count of points alone hides); the job is still done.
TEST(BatchPolarExec, FewConvergedAnglesAreReported) {
    scratch_dir dir;
    standin_only standin;
    write_file("a.dat", "a\n1 0\n0 0\n1 0\n");
    // The job: Reynolds number 2000, angles 0 to 4 and -1 to -2.
    const auto one_reynolds_number = [](batch_polar& b) {
        b.coordinates_file("a.dat");
        b.save_to("a.pol");
        b.rnr_from(2000);
        b.rnr_steps(1);
        b.aoa_to_pos(4);
        b.aoa_to_neg(2);
    };
    const struct {
        std::vector<double> up, down;
        std::string report;
    } cases[] = {
        // Angles 0 to 4 and -1 to -2: 7 asked.
        {{0, 1, 2, 3}, {}, ""},  // 4 of 7: enough
        {{0, 1}, {-1}, "  Reynolds number 2000: XFOIL converged at 3 of 7 angles of attack\n"},
    };
    for (const auto& c : cases) {
        write_xfoil_fixture("polars_pos.tmp", c.up);
        write_xfoil_fixture("polars_neg.tmp", c.down);
        batch_polar b;
        one_reynolds_number(b);
        EXPECT_EQ(b.exec(), batch_complete);
        EXPECT_EQ(b.report().text(), "job 1: done, 1 of 1 Reynolds numbers, " +
                                         std::to_string(c.up.size() + c.down.size()) +
                                         " points; polar file \"a.pol\" written\n" + c.report);
    }
    // At none of them: the job failed and the polar written before stays.
    write_xfoil_fixture("polars_pos.tmp", {});
    write_xfoil_fixture("polars_neg.tmp", {});
    const std::string before = read_file("a.pol");
    batch_polar b;
    one_reynolds_number(b);
    EXPECT_EQ(b.exec(), batch_incomplete);
    EXPECT_EQ(b.report().text(),
              "job 1: failed, 1 of 1 Reynolds numbers, 0 points; polar file \"a.pol\" left as it "
              "was\n  XFOIL converged at no angle of attack: nothing was written\n");
    EXPECT_EQ(read_file("a.pol"), before);
}

// The real XFOIL: a coordinates file whose path is longer than XFOIL's load
// command takes (120 characters) gives the polar of a short path, and the
// pool gives the files of one worker.
TEST(BatchPolarExec, RealXfoilLongPathAndPool) {
    if (find_on_path("xfoil").empty()) SKIP_OR_FAIL_IN_CI("xfoil is not installed");
    scratch_dir dir;
    const std::string base = fs::current_path().string() + "/";
    const std::string name = "/naca0012.dat";
    ASSERT_LT(base.size() + name.size(), 100u);
    const std::string long_path = base + std::string(120 - base.size() - name.size(), 'd') + name;
    fs::create_directory(fs::path(long_path).parent_path());
    fs::copy_file(source_dir() + "/data/airfoils/coordinates/naca0012.dat", "naca0012.dat");
    fs::copy_file("naca0012.dat", long_path);
    std::vector<std::string> files;
    for (int workers : {1, 2}) {
        batch_polar b;
        b.workers(workers);
        b.clear();
        for (const std::string& coordinates : {std::string("naca0012.dat"), long_path})
            b.add_job(coordinates,
                      std::to_string(workers) + "-" + std::to_string(coordinates.size()) + ".pol",
                      100, 1, 9, 100, 100000, 2, 200000, 0, 3, 2, 1);
        ASSERT_EQ(b.exec(), batch_complete) << b.report().text();
        for (const char* f : {"-12.pol", "-120.pol"})
            files.push_back(read_file(std::to_string(workers) + f));
    }
    EXPECT_EQ(read_lines_of(files[0]).size(), 12u);  // two Reynolds numbers, six angles
    for (const std::string& f : files) EXPECT_EQ(f, files[0]);
}
