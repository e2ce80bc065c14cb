// Station and total result lists, their cursors, and the results file (.csv).
#include <gtest/gtest.h>

#include <limits>

#include "results.h"
#include "test_support.h"

namespace {

const std::string header = "rpm;velocity;thrust;torque;power;adv-ratio;efficiency;Ct;Cp;errors";

}  // namespace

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
    for (; !list.at_end(); list.next_station()) {
        thrusts.push_back(list.station().thrust());
        errors.push_back(list.station().error());
    }
    EXPECT_EQ(thrusts, (std::vector<double>{1.5, 2.5, 3.5}));
    EXPECT_EQ(errors, (std::vector<int>{0, 2, 4}));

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

    list.clear();
    list.add_data(1000, 5, 1, 2, 3, 4, 5, 6, 7, 0);
    list.add_data(2000, 5, 1, 2, 3, 4, 5, 6, 7, 1);
    list.rewind();
    EXPECT_EQ(list.data().rpm(), 1000);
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
    EXPECT_EQ(read_file("new.csv"), header + "\n0;0;0;0;0;0;0;0;0;0\n");

    list.clear();
    ASSERT_EQ(list.save_csv("cleared.csv"), 0);
    EXPECT_EQ(read_file("cleared.csv"), header + "\n");

    list.add_data(3000, 10, 12.3456789, 0.5, 157.08, 0.2, 0.786, 0.0912, 0.1157, 2);
    list.add_data(1234567, -1, 1e-7, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(list.save_csv("two.csv"), 0);
    EXPECT_EQ(read_lines("two.csv"),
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
    EXPECT_EQ(read_lines("odd.csv")[1], "3000;0;nan;-nan;inf;-inf;0;0;0;18");
}

TEST(ResultsFile, UnwritablePathWritesNothing) {
    scratch_dir dir;
    results list;
    list.add_data(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
    EXPECT_EQ(list.save_csv("no/such/dir/r.csv"), 1);
    EXPECT_FALSE(file_exists("no/such/dir/r.csv"));
    EXPECT_EQ(list.size(), 2);
}
