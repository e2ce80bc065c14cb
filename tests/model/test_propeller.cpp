// Propeller: stations keyed by radius, the shared cursor, copies, the
// station's airfoil loading and the propeller file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/propeller.h"
#include "test_support.h"

namespace {

// Moves the shared cursor and leaves it on the end position, one past the outermost station. Some
// tests rely on that afterwards; others have to call goto_station or rewind before they use
// station() again.
std::vector<double> walk_radii(propeller& prop) {
    std::vector<double> radii;
    for (prop.rewind(); !prop.at_end(); prop.next_station()) radii.push_back(prop.station_radius());
    return radii;
}

// An empty propeller with stations at the given radii, in this order.
propeller with_stations(const std::vector<double>& radii) {
    // A new propeller already holds one station at radius 0.01, which clear() removes. Chord and
    // angle follow from the radius, so a test can tell stations apart: radius 0.2 has chord 0.1
    // and angle 2.
    propeller prop;
    prop.clear();
    for (double r : radii) prop.add_station(r, r / 2, 10 * r, 0, 0, "none.af");
    return prop;
}

}  // namespace

// The one default station exists from the start, but the cursor begins on the end position, so
// station() and station_radius() need a rewind() first.
TEST(Propeller, NewPropellerHasDefaults) {
    propeller prop;
    EXPECT_EQ(prop.name(), "not set");
    EXPECT_EQ(prop.blades(), 2);
    EXPECT_EQ(prop.diameter(), 1.0);
    EXPECT_EQ(prop.stations(), 1);
    EXPECT_EQ(prop.at_end(), 1);  // users rewind first
    prop.rewind();
    EXPECT_EQ(prop.nr_of_station(), 1);
    EXPECT_EQ(prop.station_radius(), 0.01);
    const sta_data& s = prop.station();
    EXPECT_EQ(s.chord(), 0);
    EXPECT_EQ(s.angle(), 0);
    EXPECT_EQ(s.af_filename(), "not set");
    EXPECT_EQ(s.foil.name(), "not set");
    EXPECT_EQ(s.foil.selig_filename(), "not set");
    EXPECT_EQ(s.foil.polar_filename(), "not set");
}

// Stations are added out of order and walked by rising radius. Station numbers count from 1, and
// the end position has the number stations() + 1, here 4.
TEST(Propeller, StationsWalkHubToTipAndCursorMoves) {
    propeller prop = with_stations({0.3, 0.1, 0.2});
    EXPECT_EQ(walk_radii(prop), (std::vector<double>{0.1, 0.2, 0.3}));
    EXPECT_EQ(prop.nr_of_station(), 4);  // on the end position after the walk
    EXPECT_EQ(prop.at_end(), 1);

    EXPECT_EQ(prop.previous_station(), 0);  // from the end to the outermost station
    EXPECT_EQ(prop.station_radius(), 0.3);
    prop.previous_station();
    EXPECT_EQ(prop.station_radius(), 0.2);

    EXPECT_EQ(prop.goto_station(2), 0);
    EXPECT_EQ(prop.station_radius(), 0.2);
    EXPECT_EQ(prop.nr_of_station(), 2);
    // 4 is the number of the end position, yet goto_station refuses it like 0 and -1: it reaches
    // existing stations, and a refused call leaves the cursor where it was.
    for (int bad : {0, -1, 4}) {
        EXPECT_EQ(prop.goto_station(bad), 1) << bad;
        EXPECT_EQ(prop.nr_of_station(), 2) << bad;
    }

    prop.goto_station(1);
    EXPECT_EQ(prop.at_begin(), 1);
    prop.previous_station();  // stays on the first station
    EXPECT_EQ(prop.station_radius(), 0.1);
    prop.next_station();
    EXPECT_EQ(prop.at_begin(), 0);
}

// A duplicate radius is reported as success, 0, although its values are dropped: the chord stays
// 0.1 and does not become 99. A caller who wants to change a station has to edit it through
// station().
TEST(Propeller, AddingAnExistingRadiusChangesNothing) {
    propeller prop = with_stations({0.1, 0.2});
    prop.goto_station(2);
    EXPECT_EQ(prop.add_station(0.2, 99, 0, 0, 0, "x.af"), 0);
    EXPECT_EQ(prop.stations(), 2);
    EXPECT_EQ(prop.station().chord(), 0.1);
    // The cursor follows its station, not its number: with 0.05 inserted before it, the station at
    // 0.2 moves from number 2 to 3.
    EXPECT_EQ(prop.add_station(0.05, 1, 0, 0, 0, "x.af"), 0);  // ahead of the cursor
    EXPECT_EQ(prop.station_radius(), 0.2);                     // the cursor stays on its station
    EXPECT_EQ(prop.nr_of_station(), 3);
}

TEST(Propeller, RadiusThatIsNotANumberIsRefused) {
    // It would break the order of the stations: every later radius would
    // compare equal to it and be dropped.
    propeller prop = with_stations({0.1});
    EXPECT_EQ(prop.add_station(std::nan(""), 1, 0, 0, 0, "x.af"), 1);
    EXPECT_EQ(prop.add_station(0.2, 1, 0, 0, 0, "x.af"), 0);
    EXPECT_EQ(prop.stations(), 2);
}

// The walk after the first deletion leaves the cursor on the end position, which is why the second
// delete_station() returns 1 and both remaining stations survive.
TEST(Propeller, DeleteAndClear) {
    propeller prop = with_stations({0.1, 0.2, 0.3});
    prop.goto_station(2);
    EXPECT_EQ(prop.delete_station(), 0);
    EXPECT_EQ(walk_radii(prop), (std::vector<double>{0.1, 0.3}));
    EXPECT_EQ(prop.delete_station(), 1);  // on the end position: nothing to remove
    EXPECT_EQ(prop.stations(), 2);

    // With no stations the first position is also the end position: rewind() succeeds, at_end() is
    // 1, the number is 0 + 1 = 1, and at_begin() stays 0 because there is no first station to
    // stand on.
    EXPECT_EQ(prop.clear(), 0);
    EXPECT_EQ(prop.stations(), 0);
    EXPECT_EQ(prop.rewind(), 0);
    EXPECT_EQ(prop.at_end(), 1);
    EXPECT_EQ(prop.at_begin(), 0);
    EXPECT_EQ(prop.nr_of_station(), 1);
    EXPECT_EQ(prop.goto_station(1), 1);
    prop.previous_station();
    EXPECT_EQ(prop.at_end(), 1);
    // Without a station under the cursor, station() hands out a scratch record.
    prop.station().chord(5);
    // The 5 written to the scratch record is gone at the next call, so such writes are lost
    // without an error.
    EXPECT_EQ(prop.station().chord(), 0);
    EXPECT_EQ(prop.station_radius(), 0);
}

// A copy takes over the cursor position but must point into its own stations. If it still referred
// to the original's, the chord of 42 would show up there and moving one cursor could disturb the
// other.
TEST(Propeller, CopyKeepsTheCursorStationAndOwnsItsStations) {
    propeller prop = with_stations({0.1, 0.2, 0.3});
    prop.goto_station(2);
    propeller copy(prop);
    EXPECT_EQ(copy.nr_of_station(), 2);
    EXPECT_EQ(copy.station_radius(), 0.2);
    copy.station().chord(42);
    copy.next_station();
    EXPECT_EQ(prop.station().chord(), 0.1);  // the original is untouched
    EXPECT_EQ(prop.nr_of_station(), 2);

    propeller assigned;
    // Puts the cursor on the end position before the assignment, the case where no station marks
    // the place. The assigned propeller must stand on its own end, from which previous_station()
    // reaches its own station at 0.3.
    prop.rewind();
    while (!prop.at_end()) prop.next_station();
    assigned = prop;
    EXPECT_EQ(assigned.at_end(), 1);
    EXPECT_EQ(assigned.stations(), 3);
    assigned.previous_station();
    EXPECT_EQ(assigned.station_radius(), 0.3);
}

// An .af file has three lines: a name, the coordinate file and the polar file. How much of the
// airfoil is filled in depends on which of these files can be read.
TEST(Station, LoadsItsAirfoilOrMarksItNotSet) {
    scratch_dir dir;
    write_file("a.af", "af name\na.dat\na.pol\n");
    write_file("nodat.af", "af name\nmissing.dat\na.pol\n");
    write_file("a.dat", "NACA 0012\n1 0\n0 0\n");
    write_file("a.pol", "100000 0 0.2 0.01\n");

    sta_data plain;
    EXPECT_EQ(plain.chord(), 0);
    EXPECT_EQ(plain.af_filename(), "not set");
    EXPECT_EQ(plain.foil.name(), "new created");  // the default constructor loads nothing

    // The first line of the coordinate file replaces the name from the .af file, so the foil is
    // called "NACA 0012" and not "af name".
    sta_data loaded(0.1, 20, point(0.01, 0.02), "a.af");
    EXPECT_EQ(loaded.chord(), 0.1);
    EXPECT_EQ(loaded.angle(), 20);
    EXPECT_EQ(loaded.offset.x, 0.01);
    EXPECT_EQ(loaded.offset.y, 0.02);
    EXPECT_EQ(loaded.af_filename(), "a.af");
    EXPECT_EQ(loaded.foil.name(), "NACA 0012");
    EXPECT_EQ(loaded.foil.points(), 2);

    // The .af file is readable but its coordinate file is missing: the name from the .af file
    // stays, and so does the file name that could not be loaded.
    sta_data partial(0.1, 20, point(), "nodat.af");
    EXPECT_EQ(partial.foil.name(), "af name");
    EXPECT_EQ(partial.foil.selig_filename(), "missing.dat");

    // Without the .af file itself the name and both file names become "not set", which differs
    // from the "new created" of a station built without arguments.
    sta_data missing(0.1, 20, point(), "missing.af");
    EXPECT_EQ(missing.foil.name(), "not set");
    EXPECT_EQ(missing.foil.selig_filename(), "not set");
    EXPECT_EQ(missing.foil.polar_filename(), "not set");

    // The copied station owns its points: clearing the original's foil must leave both of them in
    // the copy.
    sta_data copy = loaded;
    loaded.foil.clear();
    EXPECT_EQ(copy.foil.points(), 2);
}

// Four header lines (name, blades, diameter, number of stations) and seven per station (separator,
// radius, chord, angle, the two offsets, airfoil file) make 4 + 7 = 11.
TEST(PropellerFile, DefaultPropellerIsElevenLines) {
    scratch_dir dir;
    propeller prop;
    EXPECT_EQ(prop.save("p.prop"), 0);
    EXPECT_EQ(read_file("p.prop"), "not set\n2\n1\n1\n\n0.01\n0\n0\n0\n0\nnot set\n");
    EXPECT_EQ(prop.nr_of_station(), 1);  // save leaves the cursor on the first station
    EXPECT_EQ(prop.save("no/such/dir/p.prop"), 1);
    EXPECT_FALSE(file_exists("no/such/dir/p.prop"));
}

TEST(PropellerFile, SaveAndLoadRoundTrip) {
    scratch_dir dir;
    write_file("a.af", "af name\na.dat\na.pol\n");
    write_file("a.dat", "NACA 0012\n1 0\n0 0\n");
    write_file("a.pol", "100000 0 0.2 0.01\n");
    propeller prop;
    prop.clear();
    prop.name("my prop 7");
    prop.blades(3);
    prop.diameter(0.254);
    prop.add_station(0.3, 0.02, 15, 0.001, -0.002, "a.af");
    prop.add_station(0.1, 0.04, 1234.5678, 0, 0, "a.af");
    prop.add_station(0.2, 0.03, 25, 0, 0, "other dir/b.af");
    // The cursor stands on the last station when saving, yet the file must still hold all three,
    // starting with the hub.
    prop.goto_station(3);
    ASSERT_EQ(prop.save("p.prop"), 0);
    // Numbers are written with six significant digits, so the angle 1234.5678 becomes 1234.57 and
    // is read back as that: a round trip can lose digits.
    EXPECT_EQ(read_lines("p.prop"),
              (std::vector<std::string>{
                  "my prop 7", "3",   "0.254", "3",                                   //
                  "",          "0.1", "0.04",  "1234.57", "0",     "0",      "a.af",  //
                  "",          "0.2", "0.03",  "25",      "0",     "0",      "other dir/b.af",
                  "",          "0.3", "0.02",  "15",      "0.001", "-0.002", "a.af"}));

    // Loading replaces what was there: the default station at 0.01 does not show up among the
    // loaded radii.
    propeller back;
    back.goto_station(1);
    ASSERT_EQ(back.load("p.prop"), 0);
    EXPECT_EQ(back.nr_of_station(), 1);
    EXPECT_EQ(back.name(), "my prop 7");
    EXPECT_EQ(back.blades(), 3);
    EXPECT_EQ(back.diameter(), 0.254);
    EXPECT_EQ(walk_radii(back), (std::vector<double>{0.1, 0.2, 0.3}));
    back.goto_station(1);
    EXPECT_EQ(back.station().angle(), 1234.57);
    EXPECT_EQ(back.station().foil.name(), "NACA 0012");  // the airfoil is loaded again
    back.goto_station(3);
    EXPECT_EQ(back.station().offset.y, -0.002);
    EXPECT_EQ(back.station().af_filename(), "a.af");

    propeller from_ctor("p.prop");
    EXPECT_EQ(from_ctor.stations(), 3);
    EXPECT_EQ(from_ctor.at_begin(), 1);
}

TEST(PropellerFile, RadiiEqualAfterRoundingCollapse) {
    scratch_dir dir;
    propeller prop;
    prop.clear();
    prop.add_station(0.1234564, 0.07, 0, 0, 0, "x.af");
    prop.add_station(0.1234561, 0.05, 0, 0, 0, "x.af");
    prop.save("p.prop");
    propeller back;
    back.load("p.prop");
    ASSERT_EQ(back.stations(), 1);
    back.rewind();
    EXPECT_EQ(back.station_radius(), 0.123456);
    EXPECT_EQ(back.station().chord(), 0.05);  // the first block's values
}

TEST(PropellerFile, LoadReadsLeadingNumbersAndWholeLines) {
    struct file_case {
        const char* what;
        std::string text;
        int blades;
        std::vector<double> radii;
    };
    // The leading line break is the block's separator line. Two such blocks in a row have the same
    // radius, so the case that repeats it expects a single station.
    const std::string block = "\n0.1\n0.05\n10\n0\n0\nx.af\n";
    const std::vector<file_case> cases = {
        {"count and words", "p\n3 blades\n1.5 m\n1 station\n" + block, 3, {0.1}},
        {"words only read as 0", "p\nblades\n\n2\n" + block + block, 0, {0.1}},
        {"separator may hold text",
         "p\n2\n1\n2\nfirst\n0.1\n0\n0\n0\n0\nx.af\n-- next --\n0.2\n0\n0\n0\n0\ny.af\n",
         2,
         {0.1, 0.2}},
        {"CR LF line ends",
         "p\r\n2\r\n1\r\n1\r\n\r\n0.1\r\n0.05\r\n10\r\n0\r\n0\r\nx.af\r\n",
         2,
         {0.1}},
        {"zero stations", "p\n2\n1\n0\n" + block, 2, {}},
        {"negative count", "p\n2\n1\n-3\n" + block, 2, {}},
        // More stations declared than the file holds: reading stops at the
        // end of the file, an incomplete last block is dropped.
        {"count beyond the file", "p\n2\n1\n5\n" + block + "\n0.2\n0.05\n", 2, {0.1}},
        {"huge count", "p\n2\n1\n2147483647\n" + block, 2, {0.1}},
        {"empty file", "", 0, {}},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a scratch directory of its own, removed before the next one starts, so no
        // p.prop of an earlier case can be read by mistake.
        scratch_dir dir;
        write_file("p.prop", c.text);
        propeller prop;
        // Even the empty file loads with code 0: missing or wordy numbers count as 0 and do not
        // fail the load, so a caller cannot detect a malformed file from the return value.
        ASSERT_EQ(prop.load("p.prop"), 0);
        EXPECT_EQ(prop.blades(), c.blades);
        EXPECT_EQ(walk_radii(prop), c.radii);
        prop.rewind();
        EXPECT_EQ(prop.at_end(), c.radii.empty() ? 1 : 0);
    }
}

// Blanks around the name and inside the airfoil path are kept, since those lines are taken whole,
// while "0.5 m" gives the number 0.5. The airfoil file does not exist here; the station keeps its
// file name, its foil is "not set", and the load still succeeds.
TEST(PropellerFile, FieldsOfABlockAndTheHeader) {
    scratch_dir dir;
    write_file(
        "p.prop",
        "  name with blanks \n4\n0.5 m\n1\n\n0.12\n0.034\n-5.5\n0.001\n0.002\nsome dir/x y.af\n");
    propeller prop;
    ASSERT_EQ(prop.load("p.prop"), 0);
    EXPECT_EQ(prop.name(), "  name with blanks ");
    EXPECT_EQ(prop.diameter(), 0.5);
    prop.rewind();
    const sta_data& s = prop.station();
    EXPECT_EQ(prop.station_radius(), 0.12);
    EXPECT_EQ(s.chord(), 0.034);
    EXPECT_EQ(s.angle(), -5.5);
    EXPECT_EQ(s.offset.x, 0.001);
    EXPECT_EQ(s.offset.y, 0.002);
    EXPECT_EQ(s.af_filename(), "some dir/x y.af");
    EXPECT_EQ(s.foil.name(), "not set");
}

// A failed load() must leave name, stations and cursor as they were, so a caller can go on with
// the old propeller.
TEST(PropellerFile, MissingFileChangesNothing) {
    scratch_dir dir;
    propeller prop = with_stations({0.1, 0.2});
    prop.name("kept");
    prop.goto_station(2);
    EXPECT_EQ(prop.load("missing.prop"), 1);
    EXPECT_EQ(prop.name(), "kept");
    EXPECT_EQ(prop.stations(), 2);
    EXPECT_EQ(prop.nr_of_station(), 2);

    // The constructor cannot return a code. A missing file shows in the empty name and the absence
    // of stations, unlike the default propeller with its "not set" and one station; blades and
    // diameter have their defaults in both.
    propeller from_ctor("missing.prop");
    EXPECT_EQ(from_ctor.name(), "");
    EXPECT_EQ(from_ctor.stations(), 0);
    EXPECT_EQ(from_ctor.blades(), 2);
    EXPECT_EQ(from_ctor.diameter(), 1.0);
    EXPECT_EQ(from_ctor.at_end(), 1);
}
