// Input an attacker would choose: extreme numbers for the solver, time limits
// beyond the clock, runs and grids too large to hold, odd targets of a save,
// programs that print without end or converge nowhere, and children whose
// parent dies. Each case is the smallest that showed the fault.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "batch/batchmodes.h"
#include "core/analysis.h"
#include "core/constants.h"
#include "core/propeller.h"
#include "core/savefile.h"
#include "platform/process.h"
#include "test_support.h"
#include "xfoil/xfoil.h"

namespace fs = std::filesystem;

namespace {

const double inf = std::numeric_limits<double>::infinity();

bool contains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

// The problems of every job of a batch report, and why it stopped.
std::vector<std::string> problems(const batch_report& r) {
    std::vector<std::string> all{r.stopped};
    for (const job_report& j : r.jobs) all.insert(all.end(), j.problems.begin(), j.problems.end());
    return all;
}

}  // namespace

// The root finder refuses ends that do not bracket a root (it throws) on
// residuals that overflow; the station fails with a code, the program goes
// on. The first case made it throw; the others are those reported.
TEST(HostileInput, ExtremeStationsEndWithAnErrorCode) {
    polar pol;
    ASSERT_EQ(pol.load(source_dir() + "/data/polars/naca4412.pol"), 0);
    const struct {
        double radius, chord, angle, velocity, rpm;
        bool extend;
    } cases[] = {{1e-300, 0.018, 0, 1e154, 1e308, true},
                 {-1.41e308, 0.018, 50, -1.43e308, 3000, false},
                 {-1.41e308, 0.018, 50, -1.43e308, 3000, true}};
    for (const auto& c : cases) {
        station_input s;
        s.radius = c.radius;
        s.chord = c.chord;
        s.angle = c.angle;
        s.blades = 2;
        s.tip_radius = 0.127;
        s.hub_radius = c.radius;
        environment env;
        env.velocity(c.velocity);
        env.rpm(c.rpm);
        analysis_options o;
        o.solver = solver_kind::robust;
        o.extend_polar = c.extend;
        sta_res r(0, 0, 0, 0, 0, 0);
        ASSERT_NO_THROW(r = analysis::solve_station(pol, s, env, o)) << c.radius;
        if (c.radius == 1e-300) {
            EXPECT_NE(r.error(), station_error::none);
        }
    }
}

// pi is a constant (no initialisation order can leave it 0 for constants of
// other units made from it), and the very double that 2 acos(0) gives.
TEST(HostileInput, PiIsTwiceTheArcCosineOfZero) {
    volatile double zero = 0.0;  // computed at run time, not folded
    EXPECT_EQ(pi, 2 * std::acos(zero));
    static_assert(pi > 3.14159 && pi < 3.1416, "a constant expression");
}

// A time limit beyond what the clock counts is no limit, not an instant one.
TEST(HostileInput, HugeTimeLimitsMeanNoLimit) {
    for (double seconds : {1e10, 1e300, inf, std::nan("")}) {
        child_process p;
        std::string error;
        spawn_options o;
        o.argv = {"true"};
        ASSERT_TRUE(p.start(o, error)) << error;
        const exit_info e = p.wait_for(seconds, nullptr);
        EXPECT_EQ(e.kind, exit_kind::exited) << seconds;
        EXPECT_EQ(e.code, 0);
    }
}

// Counts are checked before anything is taken for them: the job fails with
// its count, at once, and its file is not touched.
TEST(HostileInput, RunsTooLargeAreRefusedWithTheirCount) {
    scratch_dir dir;
    write_file("old.pol", "1000 0 0.5 0.01\n");
    const struct {
        int steps;
        double from, to_pos, to_neg, inc;
        const char* count;
    } polars[] = {{2000000000, 0, 25, 15, 1, "4000000000"},
                  {60000, 0, 25, 15, 1, "120000"},
                  {1, 0, 25, 15, 1e-9, "2.5e+10"},
                  {1, 0, 25, 1e300, 0.01, "1e+302"}};
    for (const auto& c : polars) {
        batch_polar b;
        b.add_job("none.dat", "old.pol", 0, 1, 9, 10, 1e5, c.steps, 2e5, c.from, c.to_pos, c.to_neg,
                  c.inc);
        ASSERT_EQ(b.delete_job(), 0);  // the default job goes
        EXPECT_EQ(b.exec(), batch_incomplete);
        ASSERT_EQ(b.report().jobs.size(), 1u);
        EXPECT_EQ(b.report().jobs[0].state, job_state::failed);
        EXPECT_TRUE(contains(problems(b.report()), c.count)) << c.count;
        EXPECT_EQ(read_file("old.pol"), "1000 0 0.5 0.01\n");
    }
}

// XFOIL that ends normally but converges nowhere (only its heading, or only
// lines it marks unconverged): the good polar of an earlier run stays, the
// job failed.
TEST(HostileInput, AnEmptyPolarReplacesNoPolar) {
    const std::string unconverged =
        std::string(12, '\n') + "   5.000   0.5000   0.01000 ?" + std::string(40, ' ') + "\n";
    for (const std::string& output : {std::string(12, '\n'), unconverged}) {
        scratch_dir dir;
        standin_only xfoil;
        write_file("a.dat", "a\n1 0\n0 0\n1 0\n");
        write_file("good.pol", "1000 0 0.5 0.01\n");
        write_file("polars_pos.tmp.fixture", output);
        write_file("polars_neg.tmp.fixture", output);
        batch_polar b;
        b.coordinates_file("a.dat");
        b.save_to("good.pol");
        b.rnr_steps(1);
        EXPECT_EQ(b.exec(), batch_incomplete);
        ASSERT_EQ(b.report().jobs.size(), 1u);
        EXPECT_EQ(b.report().jobs[0].state, job_state::failed);
        EXPECT_NE(b.report().jobs[0].file_result, file_state::written);
        EXPECT_EQ(read_file("good.pol"), "1000 0 0.5 0.01\n");
    }
}

// A run that prints without end is stopped at the size limit of its files
// (64 MiB) and the job fails saying so.
TEST(HostileInput, XfoilPrintingWithoutEndIsStopped) {
    scratch_dir dir;
    standin_only xfoil;
    env_override flood("XFOIL_STANDIN_FLOOD", "all");
    write_file("a.dat", "a\n1 0\n0 0\n1 0\n");
    batch_polar b;
    b.coordinates_file("a.dat");
    b.save_to("a.pol");
    b.rnr_steps(1);
    EXPECT_EQ(b.exec(), batch_incomplete);
    EXPECT_TRUE(contains(problems(b.report()), "64 MiB")) << b.report().text();
    EXPECT_FALSE(file_exists("a.pol"));
}

// A batch file that holds no job says so: the batch shows one default job,
// but none came from the file.
TEST(HostileInput, BatchFilesWithoutJobsAreKnownAsSuch) {
    scratch_dir dir;
    for (const char* content : {"", "0\n", "junk\n", "-1\n"}) {
        write_file("none.ba", content);
        batch_analysis a;
        ASSERT_EQ(a.load("none.ba"), 0);
        EXPECT_EQ(a.jobs(), 1);
        EXPECT_EQ(a.jobs_in_file(), 0) << content;
        batch_polar p;
        ASSERT_EQ(p.load("none.ba"), 0);
        EXPECT_EQ(p.jobs_in_file(), 0) << content;
    }
    batch_analysis a;
    ASSERT_EQ(a.save("two.ba"), 0);
    ASSERT_EQ(a.load("two.ba"), 0);
    EXPECT_EQ(a.jobs_in_file(), 1);
}

// Odd targets of a save: a read-only file stays (also for root), a dangling
// link gets its target made, a loop of links and a name too long are refused
// with the system's reason.
TEST(HostileInput, OddSaveTargets) {
    scratch_dir dir;
    write_file("ro.txt", "old\n");
    ASSERT_EQ(::chmod("ro.txt", 0444), 0);
    errno = 0;
    EXPECT_EQ(save_text("ro.txt", "new\n"), save_status::not_opened);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(read_file("ro.txt"), "old\n");

    fs::create_directory("sub");
    fs::create_symlink("sub/target.txt", "dangling");
    EXPECT_EQ(save_text("dangling", "made\n"), save_status::saved);
    EXPECT_TRUE(fs::is_symlink("dangling"));
    EXPECT_EQ(read_file("sub/target.txt"), "made\n");
    // A chain of links, relative to each link's own folder.
    fs::create_symlink("target.txt", "sub/inner");
    fs::create_symlink("sub/inner", "outer");
    EXPECT_EQ(save_text("outer", "again\n"), save_status::saved);
    EXPECT_EQ(read_file("sub/target.txt"), "again\n");

    fs::create_symlink("loop-b", "loop-a");
    fs::create_symlink("loop-a", "loop-b");
    errno = 0;
    EXPECT_EQ(save_text("loop-a", "x\n"), save_status::not_opened);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(fs::is_symlink("loop-a"));
    EXPECT_TRUE(fs::is_symlink("loop-b"));

    errno = 0;
    EXPECT_EQ(save_text(std::string(NAME_MAX + 1, 'n'), "x\n"), save_status::not_opened);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 6);
}

// A chord of inf or nan gives no drawing: nothing is written, an old file
// stays.
TEST(HostileInput, DxfOfNonFiniteStationsIsRefused) {
    for (const char* chord : {"inf", "nan", "-inf"}) {
        scratch_dir dir;
        write_file("c.dat", "c\n1 0\n0 0\n1 0\n");
        write_file("c.af", "c\nc.dat\nc.pol\n");
        write_file("p.prop", std::string("p\n2\n0.254\n2\n\n0.05\n") + chord +
                                 "\n20\n0\n0\nc.af\n\n0.1\n0.02\n18\n0\n0\nc.af\n");
        write_file("old.dxf", "old");
        propeller prop;
        ASSERT_EQ(prop.load("p.prop"), 0);
        ASSERT_EQ(prop.stations(), 2);
        EXPECT_EQ(prop.save_dxf("old.dxf"), dxf_not_finite) << chord;
        EXPECT_EQ(read_file("old.dxf"), "old");
        EXPECT_EQ(prop.save_dxf("new.dxf"), dxf_not_finite);
        EXPECT_FALSE(file_exists("new.dxf"));
    }
}

// Children die with their parent: a process that started a program and is
// then killed takes the program with it.
TEST(HostileInput, ChildrenDieWithTheirParent) {
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        child_process p;
        std::string error;
        spawn_options o;
        o.argv = {"sleep", "597"};
        if (!p.start(o, error)) ::_exit(1);
        ::pause();  // killed below, without running any destructor
        ::_exit(0);
    }
    // The program: the one "sleep 597".
    long program = 0;
    for (int i = 0; i < 500 && program == 0; ++i) {
        for (const auto& e : fs::directory_iterator("/proc")) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string cmdline = read_file("/proc/" + name + "/cmdline");
            if (cmdline.find(std::string("sleep\0"
                                         "597",
                                         9)) != std::string::npos &&
                cmdline.find("twirlo-exec") == std::string::npos)
                program = std::stol(name);
        }
        if (program == 0) ::usleep(10000);
    }
    ::kill(parent, SIGKILL);
    ::waitpid(parent, nullptr, 0);
    ASSERT_NE(program, 0) << "the program did not start";
    EXPECT_TRUE(process_ends(static_cast<int>(program)));
    ::kill(static_cast<pid_t>(program), SIGKILL);  // nothing stays, whatever the result
}

// Scratch folders of XFOIL runs whose process is gone are removed at the
// start of a generation; those of living processes, and any other folder,
// stay.
TEST(HostileInput, StaleScratchFoldersAreRemoved) {
    scratch_dir dir;
    env_override tmp("TMPDIR", dir.path().c_str());
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = "twirlo-xfoil-" + std::to_string(gone) + "-aBc123";
    const std::string alive = "twirlo-xfoil-" + std::to_string(::getpid()) + "-aBc123";
    for (const std::string& d : {dead, alive, std::string("twirlo-xfoil-aBc123"),
                                 std::string("other-") + std::to_string(gone)}) {
        fs::create_directory(d);
        write_file(d + "/xfoil.log", "log");
    }
    EXPECT_EQ(remove_stale_scratch_folders(), 1);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(alive));
    EXPECT_TRUE(fs::exists("twirlo-xfoil-aBc123"));
    EXPECT_TRUE(fs::exists("other-" + std::to_string(gone)));
}

// Entries that come out under one (Reynolds number, angle) once rounded to
// six digits: the file holds the first, in the reader's order, so that it
// reads back as written and saves again unchanged (found by the round-trip
// fuzzer: the second save had a line less and another order).
TEST(HostileInput, PolarEntriesThatRoundAlikeSaveOnce) {
    scratch_dir dir;
    polar p;
    p.add_data(105000, 0, 0.44, 0.0171);
    p.add_data(105000, 2, 0.67, 0.0172);
    p.add_data(105000.3, 0, 7828, 0.01796);
    p.add_data(105000.4, 1, 0.56, 0.0169);
    p.add_data(2e5, 1.0000001, 0.6, 0.02);
    p.add_data(2e5, 1.0000002, 0.7, 0.03);
    ASSERT_EQ(p.save("a.pol"), 0);
    EXPECT_EQ(read_file("a.pol"),
              "105000 0 0.44 0.0171\n105000 1 0.56 0.0169\n105000 2 0.67 0.0172\n"
              "200000 1 0.6 0.02\n");
    polar again;
    ASSERT_EQ(again.load("a.pol"), 0);
    ASSERT_EQ(again.save("b.pol"), 0);
    EXPECT_EQ(read_file("b.pol"), read_file("a.pol"));
}
