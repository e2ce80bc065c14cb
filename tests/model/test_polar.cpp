// Polar tables: bilinear lookup with its range answers, adding, the read
// cursor, and the polar file (.pol).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/polar.h"
#include "test_support.h"

namespace {

const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Two Reynolds numbers with two angles each.
polar example() {
    polar p;
    p.add_data(100000, 0, 0.2, 0.010);
    p.add_data(100000, 2, 0.4, 0.012);
    p.add_data(200000, 0, 0.3, 0.008);
    p.add_data(200000, 2, 0.5, 0.010);
    return p;
}

struct lookup {
    double re, aoa;
    int result;
    double cl, cd;  // expected when result is 0
};

void expect_lookups(const polar& p, std::initializer_list<lookup> cases) {
    for (const lookup& c : cases) {
        double cl = -7, cd = -7;
        EXPECT_EQ(p.get_cl_cd(c.re, c.aoa, cl, cd), c.result) << "re " << c.re << " aoa " << c.aoa;
        if (c.result == 0) {
            EXPECT_NEAR(cl, c.cl, 1e-12) << "re " << c.re << " aoa " << c.aoa;
            EXPECT_NEAR(cd, c.cd, 1e-12) << "re " << c.re << " aoa " << c.aoa;
        } else {  // nothing written
            EXPECT_EQ(cl, -7) << "re " << c.re << " aoa " << c.aoa;
            EXPECT_EQ(cd, -7) << "re " << c.re << " aoa " << c.aoa;
        }
    }
}

// The table of Reynolds number re, which must exist.
const data_rnr& table_of(const polar& p, double re) {
    static const data_rnr none;
    const auto t = p.tables().find(re);
    if (t != p.tables().end()) return t->second;
    ADD_FAILURE() << "no table at " << re;
    return none;
}

// All entries as "re aoa cl cd" tuples, in table order.
std::vector<std::vector<double>> entries(const polar& p) {
    std::vector<std::vector<double>> all;
    for (const auto& [re, table] : p.tables())
        for (const auto& [aoa, v] : table.entries()) all.push_back({re, aoa, v.cl(), v.cd()});
    return all;
}

}  // namespace

TEST(PolarLookup, InterpolatesInsideAndReportsTheDimensionOutside) {
    expect_lookups(example(), {
                                  {100000, 2, 0, 0.4, 0.012},     // exact in both
                                  {100000, 1, 0, 0.3, 0.011},     // exact Re, interpolated angle
                                  {150000, 1, 0, 0.35, 0.010},    // interpolated in both
                                  {175000, 0, 0, 0.275, 0.0085},  // a quarter from the upper table
                                  {200000, 0, 0, 0.3, 0.008},     // range ends are inside
                                  {100000, 0, 0, 0.2, 0.010},
                                  {200000, 2, 0, 0.5, 0.010},
                                  {99999, 1, 1, 0, 0},
                                  {200001, 1, 1, 0, 0},
                                  {99999, 5, 1, 0, 0},  // Re is checked first
                                  {100000, 2.5, 2, 0, 0},
                                  {150000, -0.5, 2, 0, 0},
                                  {200000, -0.001, 2, 0, 0},
                              });
}

TEST(PolarLookup, NonFiniteRequestsAreOutOfRangeReynoldsFirst) {
    expect_lookups(example(), {
                                  {NaN, 1, 1, 0, 0},
                                  {Inf, 1, 1, 0, 0},
                                  {-Inf, 1, 1, 0, 0},
                                  {NaN, NaN, 1, 0, 0},
                                  {150000, NaN, 2, 0, 0},
                                  {100000, NaN, 2, 0, 0},
                                  {100000, Inf, 2, 0, 0},
                                  {200000, -Inf, 2, 0, 0},
                              });
}

TEST(PolarLookup, AngleMustLieInsideBothNeighbourTables) {
    polar p = example();
    ASSERT_EQ(p.add_data(100000, 3, 0.5, 0.015), 0);
    expect_lookups(p, {
                          {150000, 2.5, 2, 0, 0},  // the upper table ends at 2
                          {100000, 2.5, 0, 0.45, 0.0135},
                      });
}

TEST(PolarLookup, TablesNeedNotShareTheirAngles) {
    polar p;
    p.add_data(1000, -4, -0.4, 0.02);
    p.add_data(1000, 4, 0.4, 0.02);
    p.add_data(3000, -1, 0.0, 0.01);
    p.add_data(3000, 0, 0.2, 0.01);
    p.add_data(3000, 8, 1.0, 0.03);
    // Lower table at 2: 0.2 / 0.02; upper at 2: 0.2 + 2/8 * 0.8 = 0.4 / 0.015.
    expect_lookups(p, {{2000, 2, 0, 0.3, 0.0175}, {2000, -2, 2, 0, 0}, {2000, 6, 2, 0, 0}});
}

TEST(PolarLookup, SingleTableAndEmptyPolar) {
    polar single;
    single.add_data(50000, 0, 0.1, 0.02);
    single.add_data(50000, 10, 1.1, 0.04);
    expect_lookups(single, {
                               {50000, 5, 0, 0.6, 0.03},
                               {50000.0001, 5, 1, 0, 0},
                               {49999.9999, 5, 1, 0, 0},
                           });
    expect_lookups(polar(), {{0, 0, 1, 0, 0}, {100000, 0, 1, 0, 0}, {NaN, NaN, 1, 0, 0}});
    data_rnr empty_table;
    double cl = -7, cd = -7;
    EXPECT_EQ(empty_table.get_cl_cd(0, cl, cd), 1);
    EXPECT_EQ(cl, -7);
}

TEST(PolarAdd, DuplicatesKeepTheFirstValueAndNewTablesJoinTheRange) {
    polar p = example();
    EXPECT_EQ(p.add_data(100000, 2, 9, 9), 1);
    expect_lookups(p, {{100000, 2, 0, 0.4, 0.012}});
    EXPECT_EQ(p.add_data(150000, 0, 0.25, 0.009), 0);
    EXPECT_EQ(p.tables().size(), 3u);
    // 120000 now lies between 100000 and 150000: 0.2 + 0.4 * 0.05.
    expect_lookups(p, {{120000, 0, 0, 0.22, 0.0096}});
    // Out of order adds are sorted; a new table starts with its entry.
    EXPECT_EQ(p.add_data(50000, 1, 0.1, 0.02), 0);
    EXPECT_EQ(p.tables().begin()->first, 50000);
    EXPECT_EQ(p.add_data(100000, -1, 0.1, 0.011), 0);
    EXPECT_EQ(table_of(p, 100000).entries().begin()->first, -1);
}

TEST(PolarAdd, NanKeyIsRefusedAndBlocksNothing) {
    // A NaN key could not be ordered and would swallow every later entry.
    polar p;
    EXPECT_EQ(p.add_data(NaN, 0, 1, 1), 1);
    EXPECT_EQ(p.add_data(100000, NaN, 1, 1), 1);
    EXPECT_TRUE(p.tables().empty());
    EXPECT_EQ(p.add_data(100000, 0, 0.2, 0.01), 0);
    EXPECT_EQ(p.add_data(100000, 2, 0.4, 0.01), 0);
    EXPECT_EQ(p.add_data(100000, NaN, 1, 1), 1);
    EXPECT_EQ(table_of(p, 100000).entries().size(), 2u);
}

TEST(DataRnr, ReadCursorWrapsAfterTheLastEntry) {
    polar p = example();
    data_rnr table = table_of(p, 100000);
    double aoa = -1, cl = -1, cd = -1;
    table.rewind();
    ASSERT_EQ(table.read_aoa_cl_cd(aoa, cl, cd), 0);
    EXPECT_EQ(aoa, 0);
    EXPECT_EQ(cl, 0.2);
    ASSERT_EQ(table.read_aoa_cl_cd(aoa, cl, cd), 0);
    EXPECT_EQ(aoa, 2);
    EXPECT_EQ(cd, 0.012);
    aoa = cl = cd = -1;
    EXPECT_EQ(table.read_aoa_cl_cd(aoa, cl, cd), 1);
    EXPECT_EQ(aoa, -1);  // nothing written at the end
    EXPECT_EQ(cl, -1);
    ASSERT_EQ(table.read_aoa_cl_cd(aoa, cl, cd), 0);
    EXPECT_EQ(aoa, 0);  // a new pass
}

TEST(DataRnr, ConstructorsAndCopiesPlaceTheCursor) {
    double aoa = -1, cl = -1, cd = -1;
    data_rnr empty;
    EXPECT_EQ(empty.read_aoa_cl_cd(aoa, cl, cd), 1);  // on the end position
    EXPECT_EQ(empty.read_aoa_cl_cd(aoa, cl, cd), 1);

    data_rnr one(3, data_aoa(0.5, 0.02));
    ASSERT_EQ(one.read_aoa_cl_cd(aoa, cl, cd), 0);  // on its entry
    EXPECT_EQ(aoa, 3);
    EXPECT_EQ(cd, 0.02);

    // A copy of a table whose cursor stands at the end starts on its first entry.
    data_rnr source(1, data_aoa(0.1, 0.01));
    source.add_data(2, 0.2, 0.01);
    while (source.read_aoa_cl_cd(aoa, cl, cd) == 0) {
    }
    source.read_aoa_cl_cd(aoa, cl, cd);
    source.read_aoa_cl_cd(aoa, cl, cd);
    data_rnr copy(source);
    ASSERT_EQ(copy.read_aoa_cl_cd(aoa, cl, cd), 0);
    EXPECT_EQ(aoa, 1);
    data_rnr assigned;
    assigned = source;
    ASSERT_EQ(assigned.read_aoa_cl_cd(aoa, cl, cd), 0);
    EXPECT_EQ(aoa, 1);
    // The copy owns its entries: adding to it leaves the source alone.
    EXPECT_EQ(copy.add_data(5, 0, 0), 0);
    EXPECT_EQ(source.entries().size(), 2u);
    EXPECT_EQ(copy.add_data(5, 1, 1), 1);
}

TEST(PolarFile, SaveWritesSortedLinesWithSixDigits) {
    scratch_dir dir;
    polar p;
    // Added out of order on purpose.
    p.add_data(200000, 2, 0.5, 0.010);
    p.add_data(100000, 2, 0.4, 0.012);
    p.add_data(200000, 0, 0.3, 0.008);
    p.add_data(100000, 0, 0.2, 0.010);
    ASSERT_EQ(p.save("a.pol"), 0);
    EXPECT_EQ(read_file("a.pol"),
              "100000 0 0.2 0.01\n100000 2 0.4 0.012\n200000 0 0.3 0.008\n200000 2 0.5 0.01\n");

    polar big;
    big.add_data(1234567, -1.23456789, 1.5e-7, 0.0123456789);
    big.add_data(1500000, 0, 0, 0);
    ASSERT_EQ(big.save("b.pol"), 0);
    EXPECT_EQ(read_file("b.pol"), "1.23457e+06 -1.23457 1.5e-07 0.0123457\n1.5e+06 0 0 0\n");

    ASSERT_EQ(polar().save("empty.pol"), 0);
    EXPECT_EQ(read_file("empty.pol"), "");
    EXPECT_EQ(p.save("no/such/dir/a.pol"), 1);
    EXPECT_FALSE(file_exists("no/such/dir/a.pol"));
}

TEST(PolarFile, RoundTripRoundsToSixDigits) {
    scratch_dir dir;
    polar p;
    p.add_data(1234567, 0, 0.2, 0.01);
    p.add_data(2000000, 0, 0.4, 0.02);
    ASSERT_EQ(p.save("r.pol"), 0);
    polar back;
    ASSERT_EQ(back.load("r.pol"), 0);
    EXPECT_EQ(back.tables().begin()->first, 1234570);
    // 1234567 is no longer a table of its own: below the range now.
    expect_lookups(back, {{1234567, 0, 1, 0, 0}, {1234570, 0, 0, 0.2, 0.01}});
}

TEST(PolarFile, LoadAcceptsAnyOrderWhiteSpaceAndLineEnd) {
    scratch_dir dir;
    write_file("shuffled.pol",
               "200000 2 0.5 0.01\r\n100000 0 0.2 0.01\r\n"
               "200000\t0  0.3   0.008 trailing words\n 100000 2 0.4 0.012");
    polar p;
    ASSERT_EQ(p.load("shuffled.pol"), 0);
    EXPECT_EQ(entries(p), entries(example()));

    write_file("spaced.pol", "100000   1.5\t0.3 0.01 word\n");
    ASSERT_EQ(p.load("spaced.pol"), 0);
    EXPECT_EQ(entries(p), (std::vector<std::vector<double>>{{100000, 1.5, 0.3, 0.01}}));
}

TEST(PolarFile, LinesWithoutFourLeadingNumbersAreSkipped) {
    scratch_dir dir;
    // None of these may become an entry (0, 0, 0, 0), which would widen the
    // Reynolds range down to 0.
    write_file("noise.pol",
               "Re alpha cl cd\n"
               "100000 0 0.2 0.01\n"
               "\n"
               "   \t\r\n"
               "# comment\n"
               "100000 1 0.3\n"  // three numbers only
               "100000 2 0.4 0.012\n"
               "-------\n"
               "200000 0 0.3 0.008\n"
               "200000 x 0.3 0.008\n"
               "200000 2 0.5 0.01\n"
               "\n");
    polar p;
    ASSERT_EQ(p.load("noise.pol"), 0);
    EXPECT_EQ(entries(p), entries(example()));
    expect_lookups(p, {{50000, 1, 1, 0, 0}});

    // A line of real zeros is an entry like any other.
    write_file("zeros.pol", "0 0 0 0\n100000 0 0.2 0.01\n");
    ASSERT_EQ(p.load("zeros.pol"), 0);
    EXPECT_EQ(p.tables().size(), 2u);
}

TEST(PolarFile, DuplicateLinesKeepTheFirst) {
    scratch_dir dir;
    write_file("dup.pol", "100000 0 0.2 0.01\n100000 0 0.9 0.09\n1e5 0.0 0.7 0.07\n");
    polar p;
    ASSERT_EQ(p.load("dup.pol"), 0);
    EXPECT_EQ(entries(p), (std::vector<std::vector<double>>{{100000, 0, 0.2, 0.01}}));
}

TEST(PolarFile, FailedLoadKeepsAndSecondLoadReplaces) {
    scratch_dir dir;
    polar p = example();
    EXPECT_EQ(p.load("missing.pol"), 1);
    expect_lookups(p, {{150000, 1, 0, 0.35, 0.010}});

    write_file("other.pol", "300000 0 0.6 0.02\n300000 5 1.1 0.03\n");
    ASSERT_EQ(p.load("other.pol"), 0);
    EXPECT_EQ(p.tables().size(), 1u);
    expect_lookups(p, {{100000, 0, 1, 0, 0}, {300000, 2.5, 0, 0.85, 0.025}});

    write_file("empty.pol", "");
    ASSERT_EQ(p.load("empty.pol"), 0);
    EXPECT_TRUE(p.tables().empty());
    expect_lookups(p, {{300000, 0, 1, 0, 0}});

    polar from_ctor("other.pol");
    EXPECT_EQ(from_ctor.tables().size(), 1u);
    EXPECT_TRUE(polar("missing.pol").tables().empty());
}

TEST(PolarCopy, IsIndependentAndStartsOnFirstEntries) {
    polar p = example();
    polar copy = p;
    copy.add_data(100000, 1, 9, 9);
    expect_lookups(p, {{100000, 1, 0, 0.3, 0.011}});
    expect_lookups(copy, {{100000, 1, 0, 9, 9}});
    double aoa = -1, cl, cd;
    data_rnr table = table_of(copy, 100000);
    ASSERT_EQ(table.read_aoa_cl_cd(aoa, cl, cd), 0);
    EXPECT_EQ(aoa, 0);
}

// Lines out of order are sorted; among equal keys the first line read wins,
// also when other lines stand between them. A reversed file of many lines
// loads like the sorted one.
TEST(PolarFile, UnsortedLinesKeepTheFirstOfEqualKeys) {
    scratch_dir dir;
    write_file("mixed.pol",
               "200000 2 0.5 0.01\n200000 0 0.3 0.008\n100000 2 0.4 0.012\n"
               "200000 2 9 9\n100000 0 0.2 0.01\n100000 -0 8 8\n2e5 0 7 7\nnan 0 1 1\n"
               "100000 nan 1 1\n");
    polar p;
    ASSERT_EQ(p.load("mixed.pol"), 0);
    EXPECT_EQ(entries(p), entries(example()));

    std::string forward, backward;
    for (int re = 1; re <= 50; ++re)
        for (int a = -100; a <= 100; ++a) {
            const std::string line = std::to_string(re * 1000) + ' ' + std::to_string(a) + ' ' +
                                     std::to_string(a * 0.01) + " 0.01\n";
            forward += line;
            backward.insert(0, line);
        }
    write_file("forward.pol", forward);
    write_file("backward.pol", backward);
    polar f, b;
    ASSERT_EQ(f.load("forward.pol"), 0);
    ASSERT_EQ(b.load("backward.pol"), 0);
    EXPECT_EQ(entries(f).size(), 50u * 201u);
    EXPECT_EQ(entries(f), entries(b));
}

// Entries added in front of the read cursor leave it on its entry; at the
// end position it stays there.
TEST(DataRnr, AddingKeepsTheCursorOnItsEntry) {
    data_rnr t(1, data_aoa(0.1, 0.01));
    t.add_data(3, 0.3, 0.03);
    double aoa = -1, cl, cd;
    ASSERT_EQ(t.read_aoa_cl_cd(aoa, cl, cd), 0);  // 1; the cursor moves on to 3
    t.add_data(2, 0.2, 0.02);
    t.add_data(0, 0, 0.01);
    ASSERT_EQ(t.read_aoa_cl_cd(aoa, cl, cd), 0);
    EXPECT_EQ(aoa, 3);
    t.add_data(-1, 0, 0.01);
    t.add_data(4, 0.4, 0.04);  // the cursor stays on the end position
    aoa = -7;
    EXPECT_EQ(t.read_aoa_cl_cd(aoa, cl, cd), 1);
    EXPECT_EQ(aoa, -7);
    EXPECT_EQ(t.read_aoa_cl_cd(aoa, cl, cd), 0);  // a new pass
    EXPECT_EQ(aoa, -1);
}

// A move takes the entries and the cursor; the source is left empty.
TEST(DataRnr, MoveKeepsTheCursor) {
    data_rnr source(1, data_aoa(0.1, 0.01));
    source.add_data(2, 0.2, 0.02);
    double aoa = -1, cl, cd;
    source.read_aoa_cl_cd(aoa, cl, cd);
    data_rnr moved(std::move(source));
    ASSERT_EQ(moved.read_aoa_cl_cd(aoa, cl, cd), 0);
    EXPECT_EQ(aoa, 2);
    data_rnr assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.read_aoa_cl_cd(aoa, cl, cd), 1);
    EXPECT_EQ(assigned.entries().size(), 2u);
    EXPECT_TRUE(moved.entries().empty());  // the moved-from table is empty and usable
    EXPECT_EQ(moved.read_aoa_cl_cd(aoa, cl, cd), 1);
    EXPECT_EQ(moved.add_data(5, 0, 0), 0);
}

// Loading a file again gives what its text holds now, whatever happened to
// the polar in between: an edit of the same length, entries added or
// cleared in memory, a copy loaded again.
TEST(PolarFile, ReloadGivesWhatTheFileHoldsNow) {
    scratch_dir dir;
    write_file("a.pol", "100000 0 0.2 0.01\n100000 2 0.4 0.012\n");
    const std::vector<std::vector<double>> first = {{100000, 0, 0.2, 0.01},
                                                    {100000, 2, 0.4, 0.012}};
    polar p;
    ASSERT_EQ(p.load("a.pol"), 0);
    ASSERT_EQ(p.load("a.pol"), 0);
    EXPECT_EQ(entries(p), first);

    p.add_data(100000, 1, 9, 9);
    p.add_data(200000, 1, 9, 9);
    ASSERT_EQ(p.load("a.pol"), 0);
    EXPECT_EQ(entries(p), first);

    p.clear();
    ASSERT_EQ(p.load("a.pol"), 0);
    EXPECT_EQ(entries(p), first);

    polar copy = p;
    copy.add_data(100000, 1, 9, 9);
    ASSERT_EQ(copy.load("a.pol"), 0);
    EXPECT_EQ(entries(copy), first);

    write_file("a.pol", "100000 0 0.3 0.01\n100000 2 0.4 0.012\n");  // same length
    ASSERT_EQ(p.load("a.pol"), 0);
    EXPECT_EQ(entries(p)[0][2], 0.3);
    ASSERT_EQ(copy.load("a.pol"), 0);
    EXPECT_EQ(entries(copy)[0][2], 0.3);

    write_file("b.pol", "100000 0 0.3 0.01\n100000 2 0.4 0.012\n");
    p.add_data(100000, 1, 9, 9);
    ASSERT_EQ(p.load("b.pol"), 0);  // another file with the same text
    EXPECT_EQ(entries(p), entries(copy));
}

// The search from an earlier answer finds what the search from scratch finds,
// from every position (the neighbours, farther ones, none) and for keys on,
// between and beyond the entries, NaN included; the hint becomes the answer.
TEST(SortedTable, SearchFromAHintFindsTheSameEntry) {
    sorted_table<int> table;
    for (double key : {-4.0, -1.0, 0.0, 2.5, 3.0, 10.0}) table.try_emplace(key, 0);
    const double keys[] = {-9, -4, -2, -1, -0.5, 0, 1, 2.5, 2.9, 3, 5, 10, 11, std::nan("")};
    for (std::size_t start = 0; start <= table.size() + 1; ++start) {
        for (double key : keys) {
            std::size_t hint = start == table.size() + 1 ? sorted_table<int>::no_hint : start;
            const auto expected = table.lower_bound(key);
            EXPECT_EQ(table.lower_bound(key, hint), expected)
                << "start " << start << " key " << key;
            EXPECT_EQ(hint, static_cast<std::size_t>(expected - table.begin()));
        }
    }
    sorted_table<int> empty;
    std::size_t hint = 0;
    EXPECT_EQ(empty.lower_bound(1.0, hint), empty.end());
}
