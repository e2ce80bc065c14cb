// Files read once and shared while unchanged: a load of an unchanged file
// takes what was made of it before, a changed, replaced or removed file is
// read again (or fails) at the next load, and objects loaded from one file
// share one copy until one of them is changed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/environment.h"
#include "core/filecache.h"
#include "core/polar.h"
#include "core/propeller.h"
#include "test_support.h"

namespace {

// Two polars of the same length, told apart by the lift coefficient.
const std::string polar_a = "100000 0 0.2 0.01\n100000 2 0.4 0.012\n200000 0 0.3 0.008\n";
const std::string polar_b = "100000 0 0.7 0.01\n100000 2 0.4 0.012\n200000 0 0.3 0.008\n";

double lift_at_zero(const polar& p) {
    double cl = -1, cd = -1;
    EXPECT_EQ(p.get_cl_cd(100000, 0, cl, cd), 0);
    return cl;
}

void set_modified(const std::string& name, const timespec& when) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
}

// Waits until a load of the file is kept (a file changed within the last
// clock tick is read at every load).
void wait_until_settled(const std::string& name) {
    while (!file_settled(name)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

// Every way a file can change between two loads shows at the next load, also
// when size and modification time stay as they were (down to the second, or
// altogether); until then the loads share one copy of the tables.
TEST(FileCache, EditsShowAtTheNextLoad) {
    const timespec first = {1700000000, 100};
    const struct {
        const char* what;
        std::function<void()> edit;
        bool readable;
    } cases[] = {
        {"same size, same second",
         [&] {
             write_file("p.pol", polar_b);
             set_modified("p.pol", {first.tv_sec, first.tv_nsec + 1});
         },
         true},
        {"same size and modification time",
         [&] {
             write_file("p.pol", polar_b);
             set_modified("p.pol", first);
         },
         true},
        {"replaced by a file of the same size and time",
         [&] {
             write_file("new.pol", polar_b);
             set_modified("new.pol", first);
             ASSERT_EQ(std::rename("new.pol", "p.pol"), 0);
         },
         true},
        {"longer", [&] { write_file("p.pol", polar_b + "300000 0 0.3 0.008\n"); }, true},
        {"removed", [&] { std::remove("p.pol"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        write_file("p.pol", polar_a);
        set_modified("p.pol", first);
        wait_until_settled("p.pol");
        file_store files;
        polar one, two;
        ASSERT_EQ(one.load("p.pol", files), 0);
        ASSERT_EQ(two.load("p.pol", files), 0);
        EXPECT_EQ(&one.tables(), &two.tables());  // read once, shared
        EXPECT_EQ(lift_at_zero(one), 0.2);

        c.edit();
        if (c.readable) {
            ASSERT_EQ(two.load("p.pol", files), 0);
            EXPECT_EQ(lift_at_zero(two), 0.7);
        } else {
            EXPECT_EQ(two.load("p.pol", files), 1);
            EXPECT_EQ(lift_at_zero(two), 0.2);  // a failed load keeps the content
        }
        EXPECT_EQ(lift_at_zero(one), 0.2);  // loaded before, unchanged
    }
}

// Writes within one tick of the file system's clock can leave size and
// times as they were: a file that has not settled is read at every load.
// (File systems that give a change right after a stat a finer time of its
// own show the change in the times anyway.)
TEST(FileCache, FileWrittenJustNowIsReadAgain) {
    scratch_dir dir;
    file_store files;
    polar p;
    for (int i = 0; i < 6; ++i) {
        write_file("p.pol", i % 2 ? polar_b : polar_a);
        ASSERT_EQ(p.load("p.pol", files), 0);
        EXPECT_EQ(lift_at_zero(p), i % 2 ? 0.7 : 0.2) << i;
    }
    // The same holds for the other readers.
    write_file("e.env", "1.225\n1.7894e-05\n3000\n10\n");
    environment e;
    ASSERT_EQ(e.load("e.env", files), 0);
    write_file("e.env", "1.111\n1.7894e-05\n3000\n10\n");
    ASSERT_EQ(e.load("e.env", files), 0);
    EXPECT_EQ(e.density(), 1.111);
}

// Stations naming one airfoil share its polar tables and contour points; a
// station whose polar or contour is changed in memory gets its own copy and
// the others keep theirs.
TEST(FileCache, StationsShareUntilOneIsChanged) {
    scratch_dir dir;
    write_file("f.pol", polar_a);
    write_file("f.dat", "f\n1 0\n0.5 0.05\n0 0\n");
    write_file("f.af", "f\nf.dat\nf.pol\n");
    write_file("p.prop",
               "p\n2\n0.3\n3\n\n0.05\n0.02\n30\n0\n0\nf.af\n\n0.1\n0.02\n20\n0\n0\nf.af\n"
               "\n0.15\n0.02\n10\n0\n0\nf.af\n");
    file_store files;
    propeller prop;
    ASSERT_EQ(prop.load("p.prop", files), 0);
    std::vector<airfoil*> foils;
    for (prop.rewind(); !prop.at_end(); prop.next_station()) foils.push_back(&prop.station().foil);
    ASSERT_EQ(foils.size(), 3u);
    EXPECT_EQ(&foils[0]->polar_data.tables(), &foils[1]->polar_data.tables());
    EXPECT_EQ(&foils[0]->polar_data.tables(), &foils[2]->polar_data.tables());

    foils[0]->polar_data.add_data(100000, 0, 9, 9);  // a duplicate: changes nothing
    foils[0]->polar_data.add_data(100000, 1, 9, 9);
    EXPECT_NE(&foils[0]->polar_data.tables(), &foils[1]->polar_data.tables());
    EXPECT_EQ(&foils[1]->polar_data.tables(), &foils[2]->polar_data.tables());
    double cl = 0, cd = 0;
    ASSERT_EQ(foils[0]->polar_data.get_cl_cd(100000, 1, cl, cd), 0);
    EXPECT_EQ(cl, 9);
    ASSERT_EQ(foils[1]->polar_data.get_cl_cd(100000, 1, cl, cd), 0);
    EXPECT_NEAR(cl, 0.3, 1e-12);

    foils[1]->add_point(0.25, 0.01);
    foils[2]->clear();
    EXPECT_EQ(foils[0]->points(), 3);
    EXPECT_EQ(foils[1]->points(), 4);
    EXPECT_EQ(foils[2]->points(), 0);

    // A copied propeller shares until changed as well.
    propeller copy = prop;
    copy.rewind();
    prop.rewind();
    EXPECT_EQ(&copy.station().foil.polar_data.tables(), &prop.station().foil.polar_data.tables());
    copy.station().foil.polar_data.clear();
    EXPECT_TRUE(copy.station().foil.polar_data.tables().empty());
    EXPECT_FALSE(prop.station().foil.polar_data.tables().empty());
}

// Loads on several threads while the file is replaced again and again: every
// load gives one whole version of the file.
TEST(FileCache, ThreadsLoadWhileTheFileIsReplaced) {
    scratch_dir dir;
    write_file("p.pol", polar_a);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    const file_store shared;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            file_store files(shared);
            polar p;
            while (!stop) {
                if (p.load("p.pol", files) != 0) continue;
                double cl = 0, cd = 0, cl2 = 0;
                p.get_cl_cd(100000, 0, cl, cd);
                p.get_cl_cd(200000, 0, cl2, cd);
                if (p.tables().size() != 2 || (cl != 0.2 && cl != 0.7) || cl2 != 0.3) ++bad;
            }
        });
    for (int i = 0; i < 200; ++i) {
        write_file("next.pol", i % 2 ? polar_a : polar_b);
        ASSERT_EQ(std::rename("next.pol", "p.pol"), 0);
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad.load(), 0);
}

// What a store keeps is its owner's: another store reads the file itself, a
// copy of the store (for another thread) shares what either reads, and a
// load without a store keeps nothing.
TEST(FileCache, EachStoreKeepsItsOwnFiles) {
    scratch_dir dir;
    write_file("p.pol", polar_a);
    wait_until_settled("p.pol");
    file_store first, second;
    polar a, b, c, d;
    ASSERT_EQ(a.load("p.pol", first), 0);
    EXPECT_EQ(first.kept(), 1u);
    EXPECT_EQ(second.kept(), 0u);
    ASSERT_EQ(b.load("p.pol", second), 0);
    EXPECT_NE(&a.tables(), &b.tables());
    file_store copy(first);
    ASSERT_EQ(c.load("p.pol", copy), 0);
    EXPECT_EQ(&a.tables(), &c.tables());
    ASSERT_EQ(d.load("p.pol"), 0);
    EXPECT_NE(&a.tables(), &d.tables());
    EXPECT_EQ(lift_at_zero(d), 0.2);
    EXPECT_EQ(first.kept(), 1u);
}
