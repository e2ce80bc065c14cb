// What the window brings in from elsewhere: the geometry import window of
// the propeller editor, the polar import window of the polar calculation
// tab, the standard atmosphere of the environment editor, and files of the
// wrong kind refused with a message. The new buttons sit in free space.
#include <gtest/gtest.h>

#include <string>

#include "core/atmosphere.h"
#include "core/section.h"
#include "editor_fixtures.h"
#include "gui/gui.h"
#include "test_support.h"
#include "widget_find.h"

namespace {

using Import = window_test;

// Positions and sizes of older widgets are pinned beside the checks on the new ones, so making
// room by shifting or shrinking a neighbour fails here too.
TEST_F(Import, NewControlsSitInFreeSpace) {
    expect_alone(g->group_pe, g->button_pe_import);
    expect_alone(g->group_pc, g->button_pc_import);
    expect_alone(g->group_ee, g->group_ee_atmosphere);
    // The existing widgets kept their places.
    EXPECT_EQ(g->propeller_box_pe->x(), 95);
    EXPECT_EQ(g->group_ee_env_values->h(), 165);
    EXPECT_EQ(g->group_pc_batch->x(), 290);
}

// The table holds only ratios to the radius, so a diameter is needed to get metres. None is typed
// for the first import: the expected 9 * 0.0254 = 0.2286 m follows the 9 in the file name
// m_9x6_geom.txt.
TEST_F(Import, GeometryTableBecomesTheEditorsPropeller) {
    write_file("m_9x6_geom.txt", "r/R c/R beta\n0.2 0.1 30\n0.6 0.12 20\n1.0 0.05 10\n");
    g->button_pe_import_cb();
    // The reference is used to the end of the test: a successful import hides the window, and the
    // later imports run on it with the fields it still holds.
    geometry_import_window& w = *g->window_pe_import;
    EXPECT_TRUE(w.window->shown());
    // An answer has to be queued before the chooser is called, since the fake hands it over in
    // place of a user.
    fake.answer("m_9x6_geom.txt");
    w.choose_table();
    EXPECT_STREQ(w.input_table->value(), "m_9x6_geom.txt");
    fake.answer("a.af");
    w.choose_airfoil();
    w.value_blades->value(3);
    w.value_pitch_offset->value(1);
    ASSERT_TRUE(w.import());
    EXPECT_FALSE(w.window->shown());
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_EQ(g->prop.stations(), 3);
    EXPECT_EQ(g->prop.blades(), 3);
    EXPECT_DOUBLE_EQ(g->prop.diameter(), 9 * 0.0254);
    EXPECT_STREQ(g->input_pe_name->value(), "m_9x6_geom");
    EXPECT_EQ(g->output_pe_stations->value(), 3);
    // The first row's r/R of 0.2 times the radius 0.1143 m gives 0.02286 m.
    EXPECT_DOUBLE_EQ(g->value_pe_radius->value(), 0.2 * 9 * 0.0254 / 2);
    // The row's 30 degrees plus the pitch offset of 1 set above.
    EXPECT_DOUBLE_EQ(g->value_pe_angle->value(), 31);
    EXPECT_STREQ(g->input_pe_af_filename->value(), "a.af");
    EXPECT_STREQ(g->input_pe_af_name->value(), "a contour");

    // Interpolated stations, the diameter typed in inches.
    w.input_diameter->value("10in");
    // Three rows become five stations, and the typed 10 in overrides the diameter taken before: 10
    // * 0.0254 = 0.254 m.
    w.value_stations->value(5);
    ASSERT_TRUE(w.import());
    EXPECT_EQ(g->prop.stations(), 5);
    EXPECT_DOUBLE_EQ(g->prop.diameter(), 0.254);

    // Angles measured on the flat lower side gain the section's offset, as
    // twirlo-cli import --flat-side gives them; without the contour, a message.
    g->prop.rewind();
    // The cursor is put back on the first station before each reading, so the two angles belong to
    // the same station and differ by the offset alone.
    const double plain = g->prop.station().angle();
    const flat_side_result flat = flat_side_offset_of("a.af");
    // Without a computed offset the comparison below would mean nothing, so the test stops here.
    ASSERT_EQ(flat.status, flat_side_status::done);
    w.check_flat_side->value(1);
    ASSERT_TRUE(w.import());
    g->prop.rewind();
    EXPECT_DOUBLE_EQ(g->prop.station().angle(), plain + flat.offset);
    w.input_airfoil->value("missing.af");
    EXPECT_FALSE(w.import());
    // A count of one also shows that the three successful imports before it gave no message.
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0],
              "The airfoil file \"missing.af\" cannot be read: the flat side needs the "
              "section's contour.");
}

TEST_F(Import, BrokenGeometryTableLeavesThePropeller) {
    write_file("bad.csv", "r;c;beta\n0.02;0.01;30\n0.03;-0.01;20\n");
    g->button_pe_import_cb();
    geometry_import_window& w = *g->window_pe_import;
    w.input_table->value("bad.csv");
    w.input_diameter->value("0.1");
    EXPECT_FALSE(w.import());
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0],
              "The geometry table \"bad.csv\" was not imported: line 3: the chord is 0 or less");
    EXPECT_EQ(g->prop.name(), "not set");
    // A diameter that is no number adds a single message, although the table is still bad as well.
    w.input_diameter->value("ten");
    EXPECT_FALSE(w.import());
    EXPECT_EQ(fake.messages.size(), 2u);
}

TEST_F(Import, PolarFilesMergedIntoAPolarFile) {
    // The polar header is cut around the Reynolds number, so the two files differ in that number
    // and their data row only.
    const std::string head =
        " \n       XFOIL         Version 6.99\n \n Calculated polar for: x\n \n"
        " 1 1 Reynolds number fixed          Mach number fixed\n \n"
        " Mach =   0.000     Re =     ";
    const std::string columns =
        "     Ncrit =   9.000\n \n   alpha    CL        CD       CDp       CM\n"
        "  ------ -------- --------- --------- --------\n";
    write_file("a.txt", head + "0.200 e 6" + columns + "   1.000   0.5000   0.01000   0.0   0.0\n");
    write_file("b.txt", head + "0.100 e 6" + columns + "   1.000   0.4000   0.01100   0.0   0.0\n");
    g->button_pc_import_cb();
    polar_import_window& w = *g->window_pc_import;
    EXPECT_TRUE(w.window->shown());
    fake.answer("a.txt");
    w.add_file();
    fake.answer("b.txt");
    w.add_file();
    fake.answer("m.pol");
    w.choose_output();
    ASSERT_TRUE(w.import());
    // The files were added with the higher Reynolds number first, yet the lines come out
    // ascending: 0.100 e 6 is written as 100000, then 0.200 e 6 as 200000. Each line keeps alpha,
    // CL and CD and drops the other two columns.
    EXPECT_EQ(read_lines("m.pol"),
              (std::vector<std::string>{"100000 1 0.4 0.011", "200000 1 0.5 0.01"}));
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0], "The polar file \"m.pol\" was written with 2 Reynolds numbers.");
    // The file list outlives a successful import, so the same two files are judged again, now
    // against 7 while both state 9.
    w.input_ncrit->value("7");
    EXPECT_FALSE(w.import());
    EXPECT_EQ(fake.messages.back(),
              "Nothing was written: \"a.txt\": its Ncrit 9 differs from the one asked for or "
              "the first file's");
    w.clear_files();
    EXPECT_TRUE(w.files().empty());
}

// The standard atmosphere fills the two fields; "set" applies them.
TEST_F(Import, AltitudeFillsDensityAndViscosity) {
    g->value_ee_altitude->value(5000);
    g->button_ee_altitude_cb();
    air_state air;
    // The expected values come from the core function, which ties the button to it; the fixed
    // density further down checks the function itself.
    ASSERT_EQ(standard_atmosphere(5000, {}, air), atmosphere_error::none);
    EXPECT_DOUBLE_EQ(g->value_ee_density->value(), air.density);
    EXPECT_DOUBLE_EQ(g->value_ee_viscosity->value(), air.viscosity);
    EXPECT_NEAR(g->value_ee_density->value(), 0.73612, 5e-6);  // the ICAO table's value
    // Filling the fields leaves the environment at its old density until "set" is pressed.
    EXPECT_EQ(g->env.density(), 1.225);
    g->button_ee_set_cb();
    EXPECT_DOUBLE_EQ(g->env.density(), air.density);
    g->value_ee_altitude->value(30000);
    g->button_ee_altitude_cb();
    EXPECT_EQ(fake.messages.size(), 1u);
    // The refused altitude leaves the fields with the values for 5000 m instead of blank or half
    // filled ones.
    EXPECT_DOUBLE_EQ(g->value_ee_density->value(), air.density);
}

// Files of another kind are not loaded; the message says what they look like.
TEST_F(Import, WrongKindsAreRefused) {
    write_file("e.env", "1.225\n1.7894e-05\n3000\n10\n");
    fake.answer("e.env");
    g->button_pe_load_prop_cb();
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0],
              "Not loaded: \"e.env\" looks like an environment file, not a propeller file: give "
              "it where an environment file is asked for.");
    EXPECT_EQ(g->prop.name(), "not set");
    // The message count rises by one with each refused file, so a second message for the same file
    // would fail the next check.
    fake.answer("three.prop");
    g->button_ee_load_cb();
    EXPECT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(g->env.rpm(), 3000);
    load_prop("three.prop");
    fake.answer("a.dat");
    g->button_pe_select_aff_cb();
    EXPECT_EQ(fake.messages.size(), 3u);
    EXPECT_EQ(g->prop.station().af_filename(), "a.af");
    // The job's file name is noted beforehand, because the check is that it does not change,
    // whatever it was.
    const std::string job_prop = g->analysis_batch.prop_file();
    fake.answer("e.env");
    g->button_ba_sel_prop_cb();
    EXPECT_EQ(fake.messages.size(), 4u);
    EXPECT_EQ(g->analysis_batch.prop_file(), job_prop);
}

}  // namespace
