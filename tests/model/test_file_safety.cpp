// Files as a careless user and a full disk treat them: every reader refuses
// what is no regular file (a directory, a FIFO, a device, a file far too
// large) as a file that cannot be opened and leaves its object unchanged;
// every writer that cannot write its whole file reports it and leaves the old
// file as it was, with no temporary file behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "batch/batchmodes.h"
#include "core/analysis.h"
#include "core/environment.h"
#include "core/polar.h"
#include "core/propeller.h"
#include "core/results.h"
#include "core/savefile.h"
#include "core/textio.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// ---- readers ---------------------------------------------------------------

// The names of things that are no regular file, made in the working
// directory (the device is the system's).
struct bad_input {
    const char* what;
    const char* file;
};
const bad_input bad_inputs[] = {
    {"a directory", "dir"},
    {"a directory named with a slash", "dir/"},
    {"a FIFO", "fifo"},
    {"a device", "/dev/zero"},
    {"a missing file", "missing"},
    {"a symbolic link to a directory", "link-to-dir"},
    {"a file over the size limit", "huge"},
};

void make_bad_inputs() {
    fs::create_directory("dir");
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    fs::create_directory_symlink("dir", "link-to-dir");
    // Sparse: it takes no room on the disk, and no reader may read it.
    const int fd = ::open("huge", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(max_text_size) + 1), 0);
    ::close(fd);
}

// One reader: loads a file into an object that holds known values, and
// tells its result and whether the object changed.
struct load_outcome {
    int result;
    bool changed;
};
struct reader_case {
    const char* name;
    std::function<load_outcome(const std::string& file)> load;
};

std::string env_text(const environment& e) {
    return fmt_g(e.density()) + fmt_g(e.viscosity()) + fmt_g(e.rpm()) + fmt_g(e.velocity());
}

std::string prop_text(const propeller& p) {
    return p.name() + std::to_string(p.blades()) + fmt_g(p.diameter()) +
           std::to_string(p.stations()) + std::to_string(p.nr_of_station());
}

std::string airfoil_text(const airfoil& foil) {
    airfoil a = foil;
    std::string text = a.name() + "|" + a.selig_filename() + "|" + a.polar_filename();
    double x, y;
    for (a.rewind(); !a.at_end(); a.next_point()) {
        a.get_point(1, 0, x, y);
        text += "|" + fmt_g(x) + " " + fmt_g(y);
    }
    return text;
}

std::string polar_text(const polar& p) {
    double cl = 0, cd = 0;
    const int r = p.get_cl_cd(1e5, 0, cl, cd);
    return std::to_string(p.tables().size()) + std::to_string(r) + fmt_g(cl) + fmt_g(cd);
}

template <class Batch>
std::string batch_text(const Batch& b) {
    return std::to_string(b.jobs()) + std::to_string(b.nr_of_job()) + b.save_to();
}

// Runs load on object and tells its result and whether text(object) changed.
template <class T, class Load>
load_outcome outcome(T object, std::string (*text)(const T&), Load load) {
    const std::string before = text(object);
    const int result = load(object);
    return {result, text(object) != before};
}

airfoil airfoil_with_a_point() {
    airfoil a;
    a.name("kept");
    a.add_point(0.5, 0.1);
    return a;
}

std::vector<reader_case> readers() {
    return {
        {"environment",
         [](const std::string& f) {
             return outcome(environment(5, 2000, 1.1, 2e-5), env_text,
                            [&](environment& e) { return e.load(f); });
         }},
        {"propeller",
         [](const std::string& f) {
             propeller p;
             p.name("kept");
             p.add_station(0.2, 0.03, 10, 0, 0, "none.af");
             p.goto_station(2);
             return outcome(p, prop_text, [&](propeller& q) { return q.load(f); });
         }},
        {"airfoil",
         [](const std::string& f) {
             return outcome(airfoil_with_a_point(), airfoil_text,
                            [&](airfoil& a) { return a.load(f); });
         }},
        {"coordinates",
         [](const std::string& f) {
             return outcome(airfoil_with_a_point(), airfoil_text,
                            [&](airfoil& a) { return a.load_selig(f); });
         }},
        {"polar",
         [](const std::string& f) {
             polar p;
             p.add_data(1e5, 0, 0.2, 0.01);
             return outcome(p, polar_text, [&](polar& q) { return q.load(f); });
         }},
        {"batch analysis",
         [](const std::string& f) {
             batch_analysis b;
             b.add_job("p", "e", "r", 1, 1, 1, 1, 1, 1);
             b.goto_job(2);
             return outcome(b, batch_text<batch_analysis>,
                            [&](batch_analysis& c) { return c.load(f); });
         }},
        {"batch polar",
         [](const std::string& f) {
             batch_polar b;
             b.add_job("c", "s", 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
             b.goto_job(2);
             return outcome(b, batch_text<batch_polar>, [&](batch_polar& c) { return c.load(f); });
         }},
        {"text",
         [](const std::string& f) {
             std::string text = "kept";
             const bool ok = load_text(f, text);
             return load_outcome{ok ? 0 : 1, text != "kept"};
         }},
    };
}

TEST(Readers, RefuseWhatIsNoRegularFileAndKeepTheirObject) {
    scratch_dir dir;
    make_bad_inputs();
    for (const reader_case& reader : readers()) {
        for (const bad_input& input : bad_inputs) {
            SCOPED_TRACE(std::string(reader.name) + " reading " + input.what);
            const load_outcome out = reader.load(input.file);
            EXPECT_EQ(out.result, 1);
            EXPECT_FALSE(out.changed);
        }
    }
}

TEST(Readers, FollowSymbolicLinksToRegularFiles) {
    scratch_dir dir;
    write_file("e.env", "1.3\n2e-05\n1000\n5\n");
    fs::create_symlink("e.env", "link.env");
    for (const reader_case& reader : readers()) {
        if (std::string(reader.name) != "environment" && std::string(reader.name) != "text")
            continue;
        SCOPED_TRACE(reader.name);
        const load_outcome out = reader.load("link.env");
        EXPECT_EQ(out.result, 0);
        EXPECT_TRUE(out.changed);
    }
}

// A station whose polar "file" is no regular file gets error 4, as for a
// missing polar file.
TEST(Readers, PolarThatIsNoFileGivesStationError4) {
    scratch_dir dir;
    make_bad_inputs();
    write_file("a.dat", "a\n1 0\n0 0\n1 0\n");
    environment env;
    for (const bad_input& input : bad_inputs) {
        SCOPED_TRACE(input.what);
        write_file("a.af", std::string("a\na.dat\n") + input.file + "\n");
        propeller p;
        p.clear();
        p.add_station(0.1, 0.02, 20, 0, 0, "a.af");
        analysis solver;
        station_results sta;
        solver.bet(p, env, sta);
        sta.rewind();
        ASSERT_FALSE(sta.at_end());
        EXPECT_EQ(sta.station().error(), station_error::polar_not_loaded);
    }
}

// A batch whose jobs name directories, FIFOs and devices as their propeller
// or environment runs to its end: those points are skipped (and reported, so
// the run is incomplete), every job still writes its results file.
TEST(Readers, BatchNamingWhatIsNoFileSkipsThosePoints) {
    scratch_dir dir;
    make_bad_inputs();
    write_file("e.env", "1.225\n1.7894e-05\n3000\n10\n");
    write_file("p.prop", "p\n2\n0.25\n1\n\n0.1\n0.02\n20\n0\n0\nnone.af\n");
    batch_analysis b;
    b.clear();
    int n = 0;
    for (const bad_input& input : bad_inputs) {
        b.add_job(input.file, "e.env", "prop-" + std::to_string(++n) + ".csv", 1000, 2, 2000, 1, 2,
                  2);
        b.add_job("p.prop", input.file, "env-" + std::to_string(n) + ".csv", 1000, 2, 2000, 1, 2,
                  2);
    }
    EXPECT_EQ(b.exec(), batch_incomplete);
    EXPECT_FALSE(b.report().clean());
    for (int i = 1; i <= n; ++i) {
        for (const char* kind : {"prop-", "env-"}) {
            const std::string file = kind + std::to_string(i) + ".csv";
            SCOPED_TRACE(file);
            EXPECT_EQ(read_lines(file),
                      std::vector<std::string>{
                          "rpm;velocity;thrust;torque;power;adv-ratio;efficiency;Ct;Cp;errors"});
        }
    }
}

// ---- writers -----------------------------------------------------------------

struct writer_case {
    const char* name;
    std::function<int(const std::string& file)> save;
};

// Every writer of the model, each with something to write.
std::vector<writer_case> writers() {
    return {
        {"environment", [](const std::string& f) { return environment().save(f); }},
        {"propeller", [](const std::string& f) { return propeller().save(f); }},
        {"airfoil", [](const std::string& f) { return airfoil().save(f); }},
        {"coordinates",
         [](const std::string& f) {
             airfoil a;
             a.create_ctb(0.1, 0.4, 0.01);
             return a.save_selig(f);
         }},
        {"polar",
         [](const std::string& f) {
             polar p;
             p.add_data(1e5, 0, 0.2, 0.01);
             p.add_data(1e5, 2, 0.4, 0.012);
             return p.save(f);
         }},
        {"results", [](const std::string& f) { return results().save_csv(f); }},
        {"results as they come",  // more than the writer gathers before it writes
         [](const std::string& f) {
             results_writer w(f);
             for (int i = 0; i < 2000; ++i) w.add(tot_res(i, 1, 2, 3, 4, 5, 6, 7, 8, 0));
             return w.commit();
         }},
        {"station table",
         [](const std::string& f) { return save_station_csv(f, {station_row()}); }},
        {"DXF",
         [](const std::string& f) {
             propeller p;
             p.add_station(0.2, 0.03, 10, 0, 0, "none.af");
             return p.save_dxf(f);
         }},
        {"batch analysis", [](const std::string& f) { return batch_analysis().save(f); }},
        {"batch polar", [](const std::string& f) { return batch_polar().save(f); }},
    };
}

std::set<std::string> entries(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(directory)) names.insert(e.path().filename());
    return names;
}

// While it lives, no file of this process may grow beyond one byte: a write
// that would pass that writes the first byte only, every write after it fails
// (EFBIG), as on a disk that fills up during the save. The kernel enforces
// the limit for every user, root too.
class file_size_limit {
public:
    file_size_limit() {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
        rlimit tiny = old_;
        tiny.rlim_cur = 1;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    }
    ~file_size_limit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    rlimit old_{};
    void (*old_signal_)(int) = SIG_DFL;
};

TEST(Writers, FailedWriteKeepsTheOldFileAndIsReported) {
    for (const writer_case& writer : writers()) {
        SCOPED_TRACE(writer.name);
        scratch_dir dir;
        fs::create_directory("out");
        const std::string old = std::string("old ") + writer.name + " file\n";
        write_file("out/file", old);
        int result;
        {
            file_size_limit full;
            result = writer.save("out/file");
        }
        EXPECT_NE(result, 0);
        EXPECT_EQ(read_file("out/file"), old);
        EXPECT_EQ(entries("out"), std::set<std::string>{"file"});
        // Without the fault the same save succeeds.
        EXPECT_EQ(writer.save("out/file"), 0);
        EXPECT_NE(read_file("out/file"), old);
        EXPECT_EQ(entries("out"), std::set<std::string>{"file"});
    }
}

TEST(Writers, WhatIsNoRegularFileIsNotReplaced) {
    scratch_dir dir;
    make_bad_inputs();
    for (const writer_case& writer : writers()) {
        for (const char* target : {"dir", "fifo", "link-to-dir", "missing-dir/file"}) {
            SCOPED_TRACE(std::string(writer.name) + " onto " + target);
            EXPECT_EQ(writer.save(target), 1);
        }
    }
    EXPECT_TRUE(fs::is_directory("dir"));
    EXPECT_TRUE(fs::is_empty("dir"));
    EXPECT_TRUE(fs::is_fifo("fifo"));
    EXPECT_TRUE(fs::is_symlink("link-to-dir"));
    EXPECT_EQ(entries("."), (std::set<std::string>{"dir", "fifo", "link-to-dir", "huge"}));
}

// Every writer on a file system that is full: the old file keeps its content,
// the result is not 0 and no temporary file is left. Runs in a child process
// with a mount namespace of its own, on a tiny tmpfs; needs root.
std::string save_onto_full_tmpfs() {
    if (::geteuid() != 0) return "skip: mounting a tmpfs needs root";
    if (::unshare(CLONE_NEWNS) != 0) return "skip: no mount namespace of our own";
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "skip: mounts cannot be made private";
    fs::create_directory("full");
    if (::mount("tmpfs", "full", "tmpfs", 0, "size=64k") != 0) return "skip: no tmpfs";
    const std::vector<writer_case> cases = writers();
    std::set<std::string> names{"filler"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        names.insert(std::to_string(i));
        write_file("full/" + std::to_string(i), std::string("old ") + cases[i].name + "\n");
    }
    const int fd = ::open("full/filler", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {  // the last bytes that fit
    }
    ::close(fd);
    std::string failures;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string file = "full/" + std::to_string(i);
        const int result = cases[i].save(file);
        if (result == 0) failures += std::string(cases[i].name) + ": reported success\n";
        if (read_file(file) != std::string("old ") + cases[i].name + "\n")
            failures += std::string(cases[i].name) + ": old file changed\n";
    }
    if (entries("full") != names) failures += "a temporary file was left\n";
    return failures;
}

TEST(Writers, FullFileSystemKeepsEveryOldFile) {
    scratch_dir dir;
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        const std::string report = save_onto_full_tmpfs();
        const ssize_t written = ::write(channel[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string report;
    char buf[512];
    ssize_t n;
    while ((n = ::read(channel[0], buf, sizeof buf)) > 0) report.append(buf, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Root is there in continuous integration; a mount namespace may not be
    // (a container without the capability), which is no fault of ours.
    if (report == "skip: mounting a tmpfs needs root") SKIP_OR_FAIL_IN_CI(report);
    if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "");
}

}  // namespace

// ---- the save helper ---------------------------------------------------------

namespace {

fs::perms mode_of(const std::string& file) {
    return fs::status(file).permissions() & fs::perms::mask;
}

TEST(SaveHelper, KeepsTheModeOfTheFileAndTheLinkToIt) {
    scratch_dir dir;
    write_file("f", "old");
    const fs::perms rw_r = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions("f", rw_r);
    EXPECT_EQ(save_text("f", "new"), save_status::saved);
    EXPECT_EQ(read_file("f"), "new");
    EXPECT_EQ(mode_of("f"), rw_r);

    fs::create_symlink("f", "link");
    EXPECT_EQ(save_text("link", "through the link"), save_status::saved);
    EXPECT_TRUE(fs::is_symlink("link"));
    EXPECT_EQ(read_file("f"), "through the link");

    // A new file gets the mode of any new file: 0666 less the umask.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(save_text("new", "x"), save_status::saved);
    EXPECT_EQ(static_cast<mode_t>(mode_of("new")), 0666 & ~mask);
    EXPECT_EQ(entries("."), (std::set<std::string>{"f", "link", "new"}));
}

// A file its user may not write, in a directory they may: the save leaves it
// alone (renaming over it would be allowed). Root may write any file, so as
// root the save runs in a child process that has become an ordinary user.
TEST(SaveHelper, ReadOnlyFileIsNotReplaced) {
    scratch_dir dir;
    write_file("f", "old");
    fs::permissions("f", fs::perms::owner_read);
    if (::geteuid() != 0) {
        EXPECT_EQ(save_text("f", "new"), save_status::not_opened);
    } else {
        fs::permissions(".", fs::perms::all);  // the ordinary user may make files here
        const uid_t nobody = 65534;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(3);
            ::_exit(save_text("f", "new") == save_status::not_opened ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "3: could not become an ordinary user";
    }
    EXPECT_EQ(read_file("f"), "old");
}

TEST(SaveHelper, SaveThatIsNotCommittedLeavesNoTrace) {
    scratch_dir dir;
    write_file("f", "old");
    {
        save_file file("f");
        EXPECT_TRUE(file.opened());
    }
    EXPECT_EQ(read_file("f"), "old");
    EXPECT_EQ(entries("."), std::set<std::string>{"f"});
}

}  // namespace
