// Geometry tables of other programs made into propellers: each format read,
// told apart, refused with the line named, interpolated, and saved as a
// propeller file that loads back station by station.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/geometry_import.h"
#include "core/propeller.h"
#include "test_support.h"

namespace {

// Drives the import in its two steps: read_geometry turns a text into a geometry_table, and
// make_propeller turns that table and a set of options into a propeller. Both return a
// geometry_problem that tests true on failure, which is why success is written ASSERT_FALSE. The
// options supply what a table lacks, such as diameter and blades, and the propeller is then walked
// with its own station cursor. The three sample tables are shared: the CSV and column tables
// describe one blade, so their numbers must change together.
const char* const uiuc_table =
    "r/R   c/R   beta\n"
    "0.15  0.130 37.9\n"
    "0.50  0.170 21.0\n"
    "1.00  0.070 10.5\n";

// The columns stand in another order than in the UIUC table, so they have to be found by their
// headings. Radius and chord are lengths in metres here, not fractions of the tip radius.
const char* const csv_table =
    "beta;r;chord [m]\n"
    "37.9;0.02;0.015\n"
    "21.0;0.06;0.020\n"
    "10.5;0.12;0.010\n";

// Name; blades and tip radius; four section lines; factors; additions; rows
// in millimetres, with comments.
const char* const columns_file =
    "! a propeller of the column programs\n"
    "Test prop\n"
    "2  120.0    ! blades, tip radius\n"
    "0.5 6.0 -0.6 0.6\n"
    "0.012 -0.3 0.01\n"
    "0.009 0.0 0.5\n"
    "100000 -0.5\n"
    "0.001 0.001 1.0\n"
    "0.0 0.0 2.0\n"
    "# r      chord   beta\n"
    "20.0   15.0   37.9\n"
    "60.0   20.0   21.0  0.0 extra\n"
    "120.0  10.0   10.5\n";

struct read_case {
    const char* what;
    std::string text;
    geometry_format format;
    geometry_error error;
    int line;
};

TEST(GeometryImport, TablesPerFormat) {
    const std::vector<read_case> cases = {
        {"uiuc", uiuc_table, geometry_format::uiuc, geometry_error::none, 0},
        {"uiuc detected", uiuc_table, geometry_format::detect, geometry_error::none, 0},
        {"uiuc CR LF", "r/R c/R beta\r\n0.2 0.1 30\r\n0.9 0.05 12\r\n", geometry_format::uiuc,
         geometry_error::none, 0},
        {"uiuc unsorted", "r/R c/R beta\n0.2 0.1 30\n0.9 0.05 12\n0.5 0.1 20\n",
         geometry_format::uiuc, geometry_error::not_sorted, 4},
        {"uiuc equal radii", "r/R c/R beta\n0.2 0.1 30\n0.2 0.05 12\n", geometry_format::uiuc,
         geometry_error::not_sorted, 3},
        {"uiuc one row", "r/R c/R beta\n0.2 0.1 30\n", geometry_format::uiuc,
         geometry_error::too_few_rows, 2},
        {"uiuc zero chord", "r/R c/R beta\n0.2 0.1 30\n\n0.9 0 12\n", geometry_format::uiuc,
         geometry_error::chord_not_positive, 4},
        {"uiuc beyond tip", "r/R c/R beta\n0.2 0.1 30\n1.1 0.05 12\n", geometry_format::uiuc,
         geometry_error::radius_out_of_range, 3},
        {"uiuc nan", "r/R c/R beta\n0.2 0.1 nan\n0.9 0.05 12\n", geometry_format::uiuc,
         geometry_error::not_finite, 2},
        {"uiuc word", "r/R c/R beta\n0.2 0.1 30\n0.9 x 12\n", geometry_format::uiuc,
         geometry_error::not_a_number, 3},
        {"uiuc short row", "r/R c/R beta\n0.2 0.1 30\n0.9 0.05\n", geometry_format::uiuc,
         geometry_error::not_a_number, 3},
        {"csv", csv_table, geometry_format::csv, geometry_error::none, 0},
        {"csv detected", csv_table, geometry_format::detect, geometry_error::none, 0},
        {"csv commas", "r/R,c/R,beta,extra\n0.2,0.1,30,a\n0.9,0.05,12,b\n", geometry_format::csv,
         geometry_error::none, 0},
        {"csv no beta", "r;c;angle\n0.02;0.01;30\n0.1;0.01;12\n", geometry_format::csv,
         geometry_error::missing_column, 1},
        {"csv inf", "r;c;beta\n0.02;inf;30\n0.1;0.01;12\n", geometry_format::csv,
         geometry_error::not_finite, 2},
        {"csv negative radius", "r;c;beta\n-0.02;0.01;30\n0.1;0.01;12\n", geometry_format::csv,
         geometry_error::radius_out_of_range, 2},
        {"csv without separator", "r c beta\n0.02 0.01 30\n", geometry_format::csv,
         geometry_error::no_header, 1},
        {"columns", columns_file, geometry_format::columns, geometry_error::none, 0},
        {"columns detected", columns_file, geometry_format::detect, geometry_error::none, 0},
        {"columns short", "name\n2\n1\n2\n3\n4\n1 1 1\n", geometry_format::columns,
         geometry_error::missing_line, 7},
        {"columns bad factors", "name\n2\n1\n2\n3\n4\n1 x 1\n0 0 0\n1 1 1\n2 1 1\n",
         geometry_format::columns, geometry_error::not_a_number, 7},
        {"columns half blade", "name\n2.5\n1\n2\n3\n4\n1 1 1\n0 0 0\n1 1 1\n2 1 1\n",
         geometry_format::columns, geometry_error::bad_blades, 2},
        {"columns beyond tip", "name\n2 1.5\n1\n2\n3\n4\n1 1 1\n0 0 0\n1 1 1\n2 1 1\n",
         geometry_format::columns, geometry_error::radius_out_of_range, 10},
        {"unknown", "hello\nworld\n", geometry_format::detect, geometry_error::unknown_format, 0},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh table for each case, so that no rows of the case before can influence the
        // result.
        geometry_table table;
        const geometry_problem p = read_geometry(c.text, c.format, table);
        EXPECT_EQ(c.error, p.code) << geometry_problem_text(p);
        EXPECT_EQ(c.line, p.line);
        if (c.line > 0) {
            EXPECT_EQ("line " + std::to_string(c.line) + ": ",
                      geometry_problem_text(p).substr(0, 7 + std::to_string(c.line).size()));
        }
    }
}

// The three formats of the same blade give the same stations (the columns
// file in millimetres with factors 0.001 and 2 degrees added to beta, the
// CSV and UIUC tables of a 240 mm propeller).
TEST(GeometryImport, SameBladeInEveryFormat) {
    // Radius, chord and beta after conversion. The first row of the columns file gives 20.0 *
    // 0.001 = 0.02, 15.0 * 0.001 = 0.015 and 37.9 * 1.0 + 2.0 = 39.9.
    const double expected[3][3] = {{0.02, 0.015, 39.9}, {0.06, 0.020, 23.0}, {0.12, 0.010, 12.5}};
    geometry_table columns;
    ASSERT_FALSE(read_geometry(columns_file, geometry_format::detect, columns));
    EXPECT_EQ(geometry_format::columns, columns.format);
    EXPECT_EQ("Test prop", columns.name);
    EXPECT_EQ(2, columns.blades);
    // The radius factor applies to the tip radius as well: 120.0 * 0.001 = 0.12.
    EXPECT_DOUBLE_EQ(0.12, columns.tip_radius);
    ASSERT_EQ(3u, columns.rows.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(expected[i][0], columns.rows[i].radius, 1e-12);
        EXPECT_NEAR(expected[i][1], columns.rows[i].chord, 1e-12);
        EXPECT_NEAR(expected[i][2], columns.rows[i].beta, 1e-12);
    }
    propeller prop;
    geometry_import_options options;
    options.airfoil_file = "foil.af";
    // Neither diameter nor blades are set in the options, so both come from the table: twice the
    // tip radius 0.12 gives 0.24.
    ASSERT_FALSE(make_propeller(columns, options, prop));
    EXPECT_EQ("Test prop", prop.name());
    EXPECT_EQ(2, prop.blades());
    EXPECT_DOUBLE_EQ(0.24, prop.diameter());

    geometry_table csv;
    ASSERT_FALSE(read_geometry(csv_table, geometry_format::detect, csv));
    // The CSV table carries no diameter and no blade count, so the options must give them. The
    // pitch offset of 2 degrees stands in for the addition written in the columns file, 37.9 + 2 =
    // 39.9; three blades instead of two show that the option is what counts.
    options.diameter = 0.24;
    options.blades = 3;
    options.pitch_offset = 2;
    propeller from_csv;
    ASSERT_FALSE(make_propeller(csv, options, from_csv));
    EXPECT_EQ(3, from_csv.blades());
    int i = 0;
    for (from_csv.rewind(); !from_csv.at_end(); from_csv.next_station(), ++i) {
        EXPECT_NEAR(expected[i][0], from_csv.station_radius(), 1e-12);
        EXPECT_NEAR(expected[i][1], from_csv.station().chord(), 1e-12);
        EXPECT_NEAR(expected[i][2], from_csv.station().angle(), 1e-12);
        EXPECT_EQ("foil.af", from_csv.station().af_filename());
        EXPECT_EQ(0, from_csv.station().offset.x);
    }
    // The loop compares nothing if the propeller has no stations, so the number visited is checked
    // as well.
    EXPECT_EQ(3, i);
}

// Relative radii and chords scale with half the diameter.
TEST(GeometryImport, RelativeTableScalesWithTheTip) {
    geometry_table table;
    ASSERT_FALSE(read_geometry(uiuc_table, geometry_format::detect, table));
    EXPECT_TRUE(table.radius_relative);
    EXPECT_TRUE(table.chord_relative);
    geometry_import_options options;
    // Nine inches in metres, 0.2286, so the tip radius that scales the table is 0.1143.
    options.diameter = 9 * 0.0254;
    options.blades = 2;
    options.default_name = "apc_9x6_geom";
    propeller prop;
    ASSERT_FALSE(make_propeller(table, options, prop));
    // The table has no name of its own and options.name is unset, so default_name is used.
    EXPECT_EQ("apc_9x6_geom", prop.name());
    // Stations count from 1, so this is the row with r/R 0.50: radius 0.5 * 0.1143 = 0.05715 and
    // chord 0.17 * 0.1143 = 0.019431. Beta is an angle and is not scaled.
    prop.goto_station(2);
    EXPECT_DOUBLE_EQ(0.5 * 9 * 0.0254 / 2, prop.station_radius());
    EXPECT_DOUBLE_EQ(0.17 * 9 * 0.0254 / 2, prop.station().chord());
    EXPECT_DOUBLE_EQ(21.0, prop.station().angle());
}

// N stations evenly spaced from the first radius to the last, chord and
// beta interpolated linearly: 5 stations over r/R 0.15 ... 1.
TEST(GeometryImport, StationsInterpolated) {
    geometry_table table;
    ASSERT_FALSE(read_geometry(uiuc_table, geometry_format::uiuc, table));
    geometry_import_options options;
    options.diameter = 2;  // tip radius 1: radii read as r/R
    options.blades = 2;
    options.stations = 5;
    propeller prop;
    ASSERT_FALSE(make_propeller(table, options, prop));
    ASSERT_EQ(5, prop.stations());
    // Four equal steps of (1.0 - 0.15) / 4 = 0.2125. The middle row of the table, 0.50, is not
    // among them, so its values shape the result without appearing in it.
    const double r[5] = {0.15, 0.3625, 0.575, 0.7875, 1.0};
    // The straight line through (x0, y0) and (x1, y1), taken at x.
    auto at = [](double x, double x0, double y0, double x1, double y1) {
        return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
    };
    int i = 0;
    for (prop.rewind(); !prop.at_end(); prop.next_station(), ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(r[i], prop.station_radius(), 1e-12);
        // Picks the pair of table rows around the station. At 0.575 the outer pair applies: chord
        // 0.17 - 0.15 * 0.10 = 0.155 and beta 21.0 - 0.15 * 10.5 = 19.425.
        const bool inner = r[i] <= 0.5;
        const double chord = inner ? at(r[i], 0.15, 0.13, 0.5, 0.17) : at(r[i], 0.5, 0.17, 1, 0.07);
        const double beta = inner ? at(r[i], 0.15, 37.9, 0.5, 21.0) : at(r[i], 0.5, 21.0, 1, 10.5);
        EXPECT_NEAR(chord, prop.station().chord(), 1e-12);
        EXPECT_NEAR(beta, prop.station().angle(), 1e-12);
    }
    // One station cannot reach from the first radius to the last, so the count is refused.
    options.stations = 1;
    EXPECT_EQ(geometry_error::bad_stations, make_propeller(table, options, prop).code);
}

// Each bad option is put right before the next is tried, so that a single cause is left for each
// refusal.
TEST(GeometryImport, RefusedOptions) {
    geometry_table table;
    ASSERT_FALSE(read_geometry(csv_table, geometry_format::csv, table));
    geometry_import_options options;
    options.blades = 2;
    propeller prop;
    EXPECT_EQ(geometry_error::no_diameter, make_propeller(table, options, prop).code);
    options.diameter = 0.2;  // tip 0.1 below the last radius 0.12
    const geometry_problem beyond = make_propeller(table, options, prop);
    EXPECT_EQ(geometry_error::radius_out_of_range, beyond.code);
    EXPECT_EQ(4, beyond.line);
    // The tip is now 0.12, equal to the last radius, which is allowed; the blade count is what
    // remains wrong.
    options.diameter = 0.24;
    options.blades = 0;
    EXPECT_EQ(geometry_error::bad_blades, make_propeller(table, options, prop).code);
}

// The number before the "x" is the diameter in inches, returned in metres: 10.5x4.5 gives 10.5 *
// 0.0254 = 0.2667, and the digits of "da4002" are not mistaken for it. A result of 0 means that no
// diameter was found.
TEST(GeometryImport, DiameterFromUiucFileName) {
    EXPECT_DOUBLE_EQ(9 * 0.0254, diameter_from_file_name("data/apcsf_9x6_geom.txt"));
    EXPECT_DOUBLE_EQ(10.5 * 0.0254, diameter_from_file_name("da4002_10.5x4.5_geom.txt"));
    EXPECT_DOUBLE_EQ(0, diameter_from_file_name("x9/geom.txt"));
    EXPECT_DOUBLE_EQ(0, diameter_from_file_name("geometry.txt"));
}

// Import, save, load: the loaded propeller has the imported stations (to the
// six significant digits of the file).
TEST(GeometryImport, RoundTripThroughThePropellerFile) {
    scratch_dir dir;
    geometry_table table;
    ASSERT_FALSE(read_geometry(uiuc_table, geometry_format::uiuc, table));
    geometry_import_options options;
    options.diameter = 0.254;
    options.blades = 2;
    options.airfoil_file = "foil.af";
    options.name = "measured 10x6";
    // Seven stations over r/R 0.15 to 1 lie 0.85 / 6 apart, which has no short decimal form, so
    // saving really rounds and the tolerances below are put to use.
    options.stations = 7;
    propeller imported;
    ASSERT_FALSE(make_propeller(table, options, imported));
    ASSERT_EQ(0, imported.save("m.prop"));
    propeller loaded;
    ASSERT_EQ(0, loaded.load("m.prop"));
    EXPECT_EQ("measured 10x6", loaded.name());
    EXPECT_EQ(2, loaded.blades());
    EXPECT_DOUBLE_EQ(0.254, loaded.diameter());
    ASSERT_EQ(7, loaded.stations());
    // Two cursors move in step but only the loaded one ends the loop, so the count of seven has to
    // be settled first.
    for (imported.rewind(), loaded.rewind(); !loaded.at_end();
         imported.next_station(), loaded.next_station()) {
        // Rounding to six significant digits moves a value by at most half a unit of the sixth
        // digit. Relative to the value that is largest just above a power of ten, 0.000005 on
        // 1.00000, hence 5e-6.
        EXPECT_NEAR(imported.station_radius(), loaded.station_radius(),
                    5e-6 * imported.station_radius());
        EXPECT_NEAR(imported.station().chord(), loaded.station().chord(),
                    5e-6 * imported.station().chord());
        EXPECT_NEAR(imported.station().angle(), loaded.station().angle(),
                    5e-6 * imported.station().angle());
        EXPECT_EQ("foil.af", loaded.station().af_filename());
    }
}

}  // namespace
