// Station and total result lists, their cursors, and the results file (.csv).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "core/results.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Names of the ten columns, in the argument order of add_data. The writing tests expect it as the
// first line, and the reading test puts it above hand-made records, so a changed heading shows up
// in both directions.
const std::string header = "rpm;velocity;thrust;torque;power;adv-ratio;efficiency;Ct;Cp;errors";

}  // namespace

// Records start at zero; a list without a record under its cursor answers
// with an all-zero record.
TEST(Results, EmptyListsAnswerWithAZeroRecord) {
    const sta_res s;
    EXPECT_EQ(s.thrust() + s.torque() + s.rnr() + s.aoa() + s.cl(), 0);
    EXPECT_EQ(s.error(), station_error::none);
    const tot_res t;
    EXPECT_EQ(t.rpm() + t.velocity() + t.thrust() + t.torque() + t.power() + t.adv_ratio() +
                  t.eff() + t.ct() + t.cp(),
              0);
    EXPECT_EQ(t.errors(), 0);

    // Nothing is ever added here, so rewind has no record to land on and station() must still give
    // something readable.
    station_results stations;
    stations.rewind();
    EXPECT_EQ(stations.station().thrust(), 0);
    EXPECT_EQ(stations.station().error(), station_error::none);
    results totals;
    // A new results list already holds one zero record; only after clear is it truly empty, which
    // is the case wanted here.
    totals.clear();
    totals.rewind();
    EXPECT_EQ(totals.data().rpm(), 0);
    EXPECT_EQ(totals.data().errors(), 0);
}

TEST(StationResults, WalkInOrderOfAdding) {
    station_results list;
    list.rewind();
    EXPECT_EQ(list.at_end(), 1);  // empty: rewind lands on the end
    EXPECT_EQ(list.add_sta_res(1.5, 0.1, 50000, 3, 0.4, 0), 0);
    EXPECT_EQ(list.add_sta_res(2.5, 0.2, 80000, 4, 0.5, 2), 0);
    EXPECT_EQ(list.add_sta_res(3.5, 0.3, 90000, 5, 0.6, 4), 0);
    list.rewind();
    std::vector<double> thrusts;
    std::vector<int> errors;
    // The cursor steps past the last record before at_end turns true, so all three are visited.
    // The next() of results differs: it stays on the last record.
    for (; !list.at_end(); list.next_station()) {
        thrusts.push_back(list.station().thrust());
        errors.push_back(list.station().error());
    }
    EXPECT_EQ(thrusts, (std::vector<double>{1.5, 2.5, 3.5}));
    EXPECT_EQ(errors, (std::vector<int>{0, 2, 4}));

    // The loop left the cursor behind the third record. Rewind and one step bring it to the
    // second, the one with torque 0.2 and Reynolds number 80000.
    list.rewind();
    list.next_station();
    const sta_res& r = list.station();
    EXPECT_EQ(r.torque(), 0.2);
    EXPECT_EQ(r.rnr(), 80000);
    EXPECT_EQ(r.aoa(), 4);
    EXPECT_EQ(r.cl(), 0.5);
    list.station().cl(0.55);  // the record is held by the list
    EXPECT_EQ(list.station().cl(), 0.55);

    EXPECT_EQ(list.clear(), 0);
    EXPECT_EQ(list.size(), 0);
    list.rewind();
    EXPECT_EQ(list.at_end(), 1);
}

TEST(Results, StartsWithOneZeroRecordAndNextStopsOnTheLast) {
    results list;
    ASSERT_EQ(list.size(), 1);
    list.rewind();
    EXPECT_EQ(list.data().rpm(), 0);
    EXPECT_EQ(list.data().errors(), 0);
    EXPECT_EQ(list.next(), 1);  // one record: stays on it
    EXPECT_EQ(list.data().cp(), 0);

    // Without this the initial zero record would stay in front, and rewind would land on rpm 0
    // instead of 1000.
    list.clear();
    list.add_data(1000, 5, 1, 2, 3, 4, 5, 6, 7, 0);
    list.add_data(2000, 5, 1, 2, 3, 4, 5, 6, 7, 1);
    list.rewind();
    EXPECT_EQ(list.data().rpm(), 1000);
    // next() answers 0 when it has moved and 1 when there is no further record. With two records
    // the first call moves to 2000, and the second leaves the cursor there.
    EXPECT_EQ(list.next(), 0);
    EXPECT_EQ(list.data().rpm(), 2000);
    EXPECT_EQ(list.next(), 1);
    EXPECT_EQ(list.data().rpm(), 2000);
    EXPECT_EQ(list.data().errors(), 1);
}

TEST(ResultsFile, WritesHeaderAndOneLinePerRecord) {
    scratch_dir dir;
    results list;
    ASSERT_EQ(list.save_csv("new.csv"), 0);
    // The record a new list starts with is written like any other, as a line of ten zeros; the
    // cleared list below gives the heading alone.
    EXPECT_EQ(read_file("new.csv"), header + "\n0;0;0;0;0;0;0;0;0;0\n");

    list.clear();
    ASSERT_EQ(list.save_csv("cleared.csv"), 0);
    EXPECT_EQ(read_file("cleared.csv"), header + "\n");

    // Numbers come out with six significant digits, as %g prints them: 12.3456789 becomes 12.3457.
    // In the next record 1234567 needs an exponent and becomes 1.23457e+06, and 1e-7 becomes
    // 1e-07.
    list.add_data(3000, 10, 12.3456789, 0.5, 157.08, 0.2, 0.786, 0.0912, 0.1157, 2);
    list.add_data(1234567, -1, 1e-7, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(list.save_csv("two.csv"), 0);
    EXPECT_EQ(
        read_lines("two.csv"),
        (std::vector<std::string>{header, "3000;10;12.3457;0.5;157.08;0.2;0.786;0.0912;0.1157;2",
                                  "1.23457e+06;-1;1e-07;0;0;0;0;0;0;0"}));

    // After writing, the cursor is behind the last record; rewind reaches the first.
    list.rewind();
    EXPECT_EQ(list.data().rpm(), 3000);
}

TEST(ResultsFile, NonFiniteValuesAreWrittenLikePrintf) {
    scratch_dir dir;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    results list;
    list.clear();
    list.add_data(3000, 0, nan, -nan, inf, -inf, 0, 0, 0, 18);
    ASSERT_EQ(list.save_csv("odd.csv"), 0);
    // Index 0 is the heading, so index 1 is the only record. The sign of a NaN is kept in the
    // text.
    EXPECT_EQ(read_lines("odd.csv")[1], "3000;0;nan;-nan;inf;-inf;0;0;0;18");
}

// Written as the records come, the file is the one save_csv writes for the
// same records, also across the writer's buffer (thousands of lines, odd
// values, a negative error count), and no file is there before the commit.
TEST(ResultsFile, WrittenAsTheRecordsComeIsTheSameFile) {
    scratch_dir dir;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    results list;
    list.clear();
    results_writer writer("stream.csv");
    for (int i = 0; i < 5000; ++i) {
        // Every 7th velocity is NaN and every 11th thrust is minus infinity. The power reaches
        // 4.999e303 at the last step, still finite, 1e-310 is a subnormal number, and the error
        // count runs from -2 to 2.
        const tot_res r(1000 + 0.1 * i, i % 7 == 0 ? nan : i * 1e-3,
                        i % 11 == 0 ? -inf : 1.0 / (i + 1), -i, 1e300 * i, 0, 0.5, 1e-310, 12345678,
                        i % 5 - 2);
        // Both sides get the same record object, so a difference between the files can only come
        // from the way they are written.
        list.add_data(r);
        writer.add(r);
    }
    EXPECT_FALSE(fs::exists("stream.csv"));
    ASSERT_EQ(writer.commit(), 0);
    ASSERT_EQ(list.save_csv("list.csv", 2), 0);
    EXPECT_EQ(read_file("stream.csv"), read_file("list.csv"));
}

TEST(ResultsFile, UnwritablePathWritesNothing) {
    scratch_dir dir;
    results list;
    list.add_data(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
    EXPECT_EQ(list.save_csv("no/such/dir/r.csv"), 1);
    EXPECT_FALSE(file_exists("no/such/dir/r.csv"));
    // The initial zero record and the added one: a failed save leaves the list's contents alone.
    EXPECT_EQ(list.size(), 2);
}

namespace {

// The ten fields of a record, for comparing records read back.
std::vector<double> fields(const tot_res& r) {
    // The cast is required, since a braced list does not accept a narrowing conversion from int to
    // double.
    return {r.rpm(),       r.velocity(), r.thrust(), r.torque(), r.power(),
            r.adv_ratio(), r.eff(),      r.ct(),     r.cp(),     static_cast<double>(r.errors())};
}

}  // namespace

TEST(ResultsFile, ReadsBackWhatItWrites) {
    scratch_dir dir;
    results written;
    written.clear();
    // All values here have at most six significant digits, so the written text reads back to the
    // same double and exact comparison holds. A value such as 12.3456789 would come back as
    // 12.3457.
    written.add_data(3000, 10, 12.3457, 0.5, 157.08, 0.2, 0.786, 0.0912, 0.1157, 2);
    written.add_data(1.23457e+06, -1, 1e-07, 0, 0, 0, 0, 0, 0, 0);
    written.add_data(4000, 12.5, 30, 1, 418.879, 0.187, 0.895, 0.08, 0.11, 19);
    ASSERT_EQ(written.save_csv("r.csv"), 0);

    results read;
    ASSERT_EQ(read.load_csv("r.csv"), results_loaded);
    // Three and not four: loading replaces the zero record the new list began with.
    ASSERT_EQ(read.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fields(read.records()[i]), fields(written.records()[i])) << "record " << i;
    read.rewind();
    EXPECT_EQ(read.data().rpm(), 3000);
    // Written again, the file is the same.
    ASSERT_EQ(read.save_csv("again.csv"), 0);
    EXPECT_EQ(read_file("again.csv"), read_file("r.csv"));
}

TEST(ResultsFile, ReadsNonFiniteValuesCrLfAndShortLines) {
    scratch_dir dir;
    // The carriage returns must not spoil the match of the heading, nor the last field of a line,
    // here the error count 18.
    write_file("odd.csv", header +
                              "\r\n"
                              "3000;0;nan;-nan;inf;-inf;0;0;0;18\r\n"
                              "\r\n"
                              "3500;2;1.5\r\n");
    results list;
    ASSERT_EQ(list.load_csv("odd.csv"), results_loaded);
    ASSERT_EQ(list.size(), 2);  // the empty line is no record
    const tot_res& odd = list.records()[0];
    // NaN compares unequal even to itself, so this record is checked field by field instead of
    // through fields().
    EXPECT_TRUE(std::isnan(odd.thrust()));
    EXPECT_TRUE(std::isnan(odd.torque()));
    EXPECT_EQ(odd.power(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(odd.adv_ratio(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(odd.errors(), 18);
    // Missing fields read as 0, as strtod gives where no number stands.
    EXPECT_EQ(fields(list.records()[1]), (std::vector<double>{3500, 2, 1.5, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ResultsFile, ReadFailuresLeaveTheListAsItWas) {
    scratch_dir dir;
    // A readable file with another heading and a file with no heading at all give the same answer,
    // distinct from that for a missing file.
    write_file("other.csv", "radius;chord\n0.1;0.02\n");
    write_file("empty.csv", "");
    results list;
    // Drops the zero record, so that size 1 and rpm 1 at the end can only mean the record added
    // here.
    list.clear();
    list.add_data(1, 2, 3, 4, 5, 6, 7, 8, 9, 0);
    EXPECT_EQ(list.load_csv("missing.csv"), results_no_file);
    EXPECT_EQ(list.load_csv("other.csv"), results_not_csv);
    EXPECT_EQ(list.load_csv("empty.csv"), results_not_csv);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.records()[0].rpm(), 1);
}

TEST(StationTable, WritesOneLinePerStation) {
    scratch_dir dir;
    // Each row is radius, chord and angle followed by the station's result, in the order of the
    // columns. The Reynolds number 123456.7 is rounded to six digits, 123457.
    std::vector<station_row> rows = {
        {0.1, 0.04, 30, sta_res(1.23456789, 0.05, 123456.7, 4.5, 0.65, 0)},
        {0.2, 0.035, 22, sta_res(0, 0, 0, 0, 0, 4)},
    };
    ASSERT_EQ(save_station_csv("st.csv", rows), 0);
    EXPECT_EQ(read_lines("st.csv"),
              (std::vector<std::string>{"radius;chord;angle;thrust;torque;reynoldsnr;aoa;cl;error",
                                        "0.1;0.04;30;1.23457;0.05;123457;4.5;0.65;0",
                                        "0.2;0.035;22;0;0;0;0;0;4"}));
    EXPECT_EQ(save_station_csv("no/such/dir/st.csv", rows), 1);
}
