// The propeller editor tab driven through its member callbacks: propeller
// values, station navigation and operations, the station's airfoil, the DXF
// export, and a propeller without stations.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "chart_content.h"
#include "editor_fixtures.h"
#include "fake_dialogs.h"
#include "gui/gui.h"
#include "test_support.h"

namespace {

// Drives the tab as a user would and reads back what the fields show. Checks on the model go
// through g->prop, whose cursor is separate from the counter, so tests move it with goto_station
// before reading a station.
class Editor : public window_test {
protected:
    void step_to(int n) {
        // Setting a counter's value from code does not run its callback, so step_to calls it as
        // well; otherwise the fields would keep showing the old station.
        g->counter_pe_station->value(n);
        g->counter_pe_station_cb();
    }
    double shown_radius() const { return g->value_pe_radius->value(); }
    int counter() const { return static_cast<int>(g->counter_pe_station->value()); }
    int counter_max() const { return static_cast<int>(g->counter_pe_station->maximum()); }
};

TEST_F(Editor, LoadShowsThePropellerAtItsFirstStation) {
    load_prop("three.prop");
    EXPECT_STREQ(g->input_pe_name->value(), "three");
    EXPECT_EQ(g->value_pe_blades->value(), 2);
    EXPECT_EQ(g->value_pe_diameter->value(), 0.8);
    EXPECT_EQ(counter(), 1);
    EXPECT_EQ(counter_max(), 3);
    EXPECT_EQ(g->output_pe_stations->value(), 3);
    EXPECT_EQ(shown_radius(), 0.1);
    EXPECT_EQ(g->value_pe_chord->value(), 0.04);
    EXPECT_EQ(g->value_pe_angle->value(), 30);
    EXPECT_STREQ(g->input_pe_af_filename->value(), "a.af");
    EXPECT_STREQ(g->input_pe_af_name->value(), "a contour");
    EXPECT_STREQ(g->input_pe_selig_filename->value(), "a.dat");
    EXPECT_STREQ(g->input_pe_polar_filename->value(), "a.pol");
    EXPECT_EQ(g->airfoil_box_pe->name(), "a contour");
    EXPECT_EQ(g->airfoil_box_pe->coordinates().size(), 4u);
    EXPECT_TRUE(fake.messages.empty());
}

// With no answer queued the chooser is cancelled, yet the refresh still runs and typed text that
// was never set is lost.
TEST_F(Editor, CancelledLoadRefreshesFromTheUnchangedModel) {
    g->input_pe_name->value("typed");
    g->value_pe_chord->value(9);
    g->button_pe_load_prop_cb();
    EXPECT_STREQ(g->input_pe_name->value(), "not set");
    EXPECT_EQ(g->value_pe_chord->value(), 0);
    EXPECT_EQ(g->prop.name(), "not set");
}

TEST_F(Editor, CounterShowsEachStation) {
    load_prop("three.prop");
    step_to(2);
    EXPECT_EQ(shown_radius(), 0.2);
    EXPECT_EQ(g->value_pe_offset_x->value(), 0.001);
    EXPECT_EQ(g->value_pe_offset_y->value(), 0.002);
    EXPECT_EQ(counter(), 2);
    step_to(3);
    EXPECT_EQ(shown_radius(), 0.3);
    EXPECT_EQ(g->prop.nr_of_station(), 3);
}

// The number on the counter decides, not the radius shown: station 3 does not exist in a propeller
// of two, so the first is shown at 0.1, while station 2 exists and is shown at 0.25.
TEST_F(Editor, LoadedPropellerKeepsTheCounterStationWhenItHasIt) {
    write_prop("two.prop", "two", 3, 1,
               {{0.1, 0.04, 30, 0, 0, "a.af"}, {0.25, 0.03, 20, 0, 0, "a.af"}});
    struct row {
        int counter_before;
        double radius_after;
        int counter_after;
    };
    for (row r : {row{3, 0.1, 1}, row{2, 0.25, 2}}) {
        // Loaded again in each round, so that the counter can go up to 3 before the shorter
        // propeller replaces it.
        load_prop("three.prop");
        step_to(r.counter_before);
        load_prop("two.prop");
        EXPECT_EQ(shown_radius(), r.radius_after) << r.counter_before;
        EXPECT_EQ(counter(), r.counter_after);
        EXPECT_EQ(counter_max(), 2);
    }
}

TEST_F(Editor, DeleteShowsTheFirstStation) {
    load_prop("three.prop");
    step_to(2);
    g->button_pe_del_sta_cb();
    EXPECT_EQ(g->prop.stations(), 2);
    EXPECT_EQ(counter(), 1);
    EXPECT_EQ(counter_max(), 2);
    EXPECT_EQ(shown_radius(), 0.1);
    // The station at 0.2 was shown and is gone, so the former third one, at 0.3, is now the
    // second.
    g->prop.goto_station(2);
    EXPECT_EQ(g->prop.station_radius(), 0.3);
}

// A new window starts with a propeller of one station, and deleting it is refused without a change
// to the counter.
TEST_F(Editor, TheLastStationCannotBeDeleted) {
    g->button_pe_del_sta_cb();
    EXPECT_EQ(g->prop.stations(), 1);
    EXPECT_EQ(counter(), 1);
    EXPECT_EQ(counter_max(), 1);
}

// All the values typed here reach the station except the radius: the 0.5 is dropped and the field
// returns to 0.2, so station 2 keeps its place in the order.
TEST_F(Editor, SetStationValuesKeepsTheRadius) {
    load_prop("three.prop");
    step_to(2);
    g->value_pe_radius->value(0.5);
    g->value_pe_chord->value(0.05);
    g->value_pe_angle->value(10);
    g->value_pe_offset_x->value(0.01);
    g->value_pe_offset_y->value(-0.01);
    g->input_pe_af_filename->value("b.af");
    g->button_pe_set_sta_values_cb();

    EXPECT_EQ(shown_radius(), 0.2);
    EXPECT_EQ(counter(), 2);
    // The cursor is placed explicitly, so the checks do not depend on where the callback left it.
    g->prop.goto_station(2);
    const sta_data& st = g->prop.station();
    EXPECT_EQ(g->prop.station_radius(), 0.2);
    EXPECT_EQ(st.chord(), 0.05);
    EXPECT_EQ(st.angle(), 10);
    EXPECT_EQ(st.offset.x, 0.01);
    EXPECT_EQ(st.offset.y, -0.01);
    EXPECT_EQ(st.af_filename(), "b.af");
    EXPECT_EQ(st.foil.name(), "b contour");  // reloaded from the new file
    EXPECT_STREQ(g->input_pe_af_name->value(), "b contour");
}

// An addition must not move the user away from the station on display, here the second one at 0.2,
// though its number may change. The typed chord 0.07 belongs to the new station, so the field goes
// back to 0.035.
TEST_F(Editor, AddStationShowsTheStationShownBefore) {
    struct row {
        const char* what;
        double radius;
        bool analyse_first;  // the analysis leaves the cursor on the end position
        int stations;
        int counter;
    };
    // Adding 0.05 puts a station in front of 0.2, which moves from number 2 to 3; adding 0.25 puts
    // one behind it, so it stays 2. A radius of 0.3 is already taken, so the count stays at 3 and
    // nothing is added.
    const row rows[] = {
        {"smaller radius", 0.05, false, 4, 3},
        {"larger radius", 0.25, false, 4, 2},
        {"existing radius", 0.3, false, 3, 2},
        {"after an analysis", 0.05, true, 4, 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Loading again removes the station added by the previous row.
        load_prop("three.prop");
        step_to(2);
        // With the cursor on the end position it no longer tells which station was shown, so the
        // result has to come from the counter.
        if (r.analyse_first) g->button_an_analyse_cb();
        g->value_pe_radius->value(r.radius);
        g->value_pe_chord->value(0.07);
        g->input_pe_af_filename->value("b.af");
        g->input_pe_af_name->value("typed airfoil name");
        g->button_pe_add_sta_cb();
        EXPECT_EQ(g->prop.stations(), r.stations);
        EXPECT_EQ(counter(), r.counter);
        EXPECT_EQ(counter_max(), r.stations);
        EXPECT_EQ(shown_radius(), 0.2);
        EXPECT_EQ(g->value_pe_chord->value(), 0.035);
        // The airfoil fields are not refreshed by an addition.
        EXPECT_STREQ(g->input_pe_af_name->value(), "typed airfoil name");
        // The station at 0.3, the tip in every row, keeps its chord.
        g->prop.goto_station(g->prop.stations());
        // In the row with the existing radius this shows that the typed chord of 0.07 did not
        // overwrite the station already there.
        EXPECT_EQ(g->prop.station().chord(), 0.03);
    }
}

TEST_F(Editor, SaveAirfoilTakesTheFieldsEvenWhenCancelled) {
    load_prop("three.prop");
    g->input_pe_af_name->value("new name");
    g->input_pe_selig_filename->value("b.dat");
    g->input_pe_polar_filename->value("b.pol");
    // No answer is queued, so this save is cancelled; the fields have gone into the station's
    // airfoil all the same.
    g->button_pe_save_airfoil_cb();
    g->prop.goto_station(1);
    EXPECT_EQ(g->prop.station().foil.name(), "new name");
    EXPECT_EQ(g->prop.station().foil.selig_filename(), "b.dat");
    EXPECT_EQ(g->prop.station().foil.polar_filename(), "b.pol");

    fake.answer("saved.af");
    g->button_pe_save_airfoil_cb();
    EXPECT_EQ(read_lines("saved.af"), (std::vector<std::string>{"new name", "b.dat", "b.pol"}));
    g->prop.goto_station(1);
    EXPECT_EQ(g->prop.station().af_filename(), "a.af");  // not assigned to the station
    EXPECT_TRUE(fake.messages.empty());
}

// Loading an airfoil changes the station's airfoil in memory but not the file name the station
// refers to. Showing the station again reads a.af anew, so b's contour is lost unless the file is
// assigned by selecting it.
TEST_F(Editor, LoadedAirfoilLastsUntilTheStationIsShownAgain) {
    load_prop("three.prop");
    fake.answer("b.af");
    g->button_pe_load_airfoil_cb();
    EXPECT_STREQ(g->input_pe_af_name->value(), "b contour");
    EXPECT_STREQ(g->input_pe_af_filename->value(), "a.af");
    EXPECT_EQ(g->airfoil_box_pe->name(), "b contour");
    // The step away and back is what makes the station reload its airfoil.
    step_to(2);
    step_to(1);
    EXPECT_STREQ(g->input_pe_af_name->value(), "a contour");
}

// Choosing a file here stores its name in the airfoil and loads nothing into it, so the airfoil
// and the view can show different contours: the airfoil still says "a contour", the view "b
// contour".
TEST_F(Editor, SelectCoordinatesAndPolarChangeOnlyTheNames) {
    load_prop("three.prop");
    step_to(2);
    fake.answer("b.dat");
    g->button_pe_select_coords_cb();
    fake.answer("b.pol");
    g->button_pe_select_polars_cb();
    g->prop.goto_station(2);
    // Taken after goto_station, because station() gives the station under the cursor.
    const airfoil& foil = g->prop.station().foil;
    EXPECT_EQ(foil.selig_filename(), "b.dat");
    EXPECT_EQ(foil.polar_filename(), "b.pol");
    EXPECT_EQ(foil.name(), "a contour");  // nothing reloaded
    EXPECT_STREQ(g->input_pe_selig_filename->value(), "b.dat");
    EXPECT_STREQ(g->input_pe_polar_filename->value(), "b.pol");
    EXPECT_EQ(g->airfoil_box_pe->name(), "b contour");  // the view reads the file itself

    // Cancelled: the names stay, the fields are refreshed.
    g->input_pe_selig_filename->value("typed");
    // The queue is empty by now, so this chooser is cancelled and the typed text gives way to the
    // stored name.
    g->button_pe_select_coords_cb();
    EXPECT_STREQ(g->input_pe_selig_filename->value(), "b.dat");
}

// Unlike loading an airfoil, selecting one changes the station's file name as well, so it is still
// there when the station is shown again.
TEST_F(Editor, SelectAirfoilFileAssignsAndLoadsIt) {
    load_prop("three.prop");
    step_to(3);
    fake.answer("b.af");
    g->button_pe_select_aff_cb();
    g->prop.goto_station(3);
    EXPECT_EQ(g->prop.station().af_filename(), "b.af");
    EXPECT_STREQ(g->input_pe_af_filename->value(), "b.af");
    EXPECT_STREQ(g->input_pe_af_name->value(), "b contour");

    // Cancelled: the station's airfoil is reloaded from its own file.
    g->prop.station().foil.name("edited");
    g->button_pe_select_aff_cb();
    g->prop.goto_station(3);
    EXPECT_EQ(g->prop.station().foil.name(), "b contour");
    EXPECT_TRUE(fake.messages.empty());
}

TEST_F(Editor, PropellerValuesReachTheModelOnlyThroughSet) {
    g->input_pe_name->value("mine");
    g->value_pe_blades->value(3.7);
    g->value_pe_diameter->value(0.5);
    fake.answer("before.prop");
    // Saving writes the model and not the fields, so the name typed above is missing from this
    // file.
    g->button_pe_save_prop_cb();
    EXPECT_EQ(read_lines("before.prop")[0], "not set");

    g->button_pe_set_prop_values_cb();
    EXPECT_EQ(g->prop.name(), "mine");
    // The fraction is cut off, not rounded: 3.7 blades become 3.
    EXPECT_EQ(g->prop.blades(), 3);
    EXPECT_EQ(g->prop.diameter(), 0.5);
    fake.answer("after.prop");
    g->button_pe_save_prop_cb();
    std::vector<std::string> lines = read_lines("after.prop");
    // The lines are indexed below, so a short file has to stop the test here.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "mine");
    EXPECT_EQ(lines[1], "3");
    EXPECT_EQ(lines[2], "0.5");
    EXPECT_EQ(read_lines("before.prop")[0], "not set");
}

// Converting a double outside the int range is undefined in C++, so the count is limited first:
// 3e9 is above INT_MAX, 2147483647, and becomes that. Inside the range it is truncated toward
// zero, -2.9 to -2, and a negative count is not refused.
TEST_F(Editor, BladeCountIsHeldInsideTheIntRange) {
    g->value_pe_blades->value(3e9);
    g->button_pe_set_prop_values_cb();
    EXPECT_EQ(g->prop.blades(), INT_MAX);
    g->value_pe_blades->value(-2.9);
    g->button_pe_set_prop_values_cb();
    EXPECT_EQ(g->prop.blades(), -2);
}

// Both names are checked, since a copy with the extension added would otherwise go unnoticed.
TEST_F(Editor, SaveWithoutExtensionWritesExactlyThatName) {
    fake.answer("noext");
    g->button_pe_save_prop_cb();
    EXPECT_TRUE(file_exists("noext"));
    EXPECT_FALSE(file_exists("noext.prop"));
}

// The analysis leaves the cursor past the last station. The refresh takes its station from the
// counter, so it ends on 3 and not on the end position or the first station.
TEST_F(Editor, BladeViewRefreshGoesToTheCounterStation) {
    load_prop("three.prop");
    step_to(3);
    g->button_an_analyse_cb();
    EXPECT_TRUE(g->prop.at_end());
    g->pe_blade_viewer_upd();
    EXPECT_EQ(g->prop.nr_of_station(), 3);
}

// The propeller of a new window has one station, so the first export leaves no file behind, not
// even an empty one.
TEST_F(Editor, DxfNeedsTwoStations) {
    fake.answer("one.dxf");
    g->button_pe_export_dxf_cb();
    EXPECT_FALSE(file_exists("one.dxf"));

    load_prop("three.prop");
    fake.answer("three.dxf");
    g->button_pe_export_dxf_cb();
    ASSERT_TRUE(file_exists("three.dxf"));
    // 999 is the DXF group code for a comment, so the file opens with one.
    EXPECT_EQ(read_lines("three.dxf")[0], "999");
    // The export leaves the cursor on the station the counter shows, not at the end.
    EXPECT_EQ(g->prop.nr_of_station(), 1);
}

// Starts each test with a loaded propeller of zero stations, a state the delete button cannot
// reach because it keeps the last station.
class EmptyPropeller : public Editor {
protected:
    void SetUp() override {
        // The base has to run first: it makes the window and the fake that the next lines use.
        Editor::SetUp();
        write_prop("none.prop", "none", 2, 0.5, {});
        load_prop("none.prop");
        // Drops the requests made while loading, so a test that expects none counts only those of
        // its own operations.
        fake.requests.clear();
    }
};

TEST_F(EmptyPropeller, ShowsEmptyStationAndAirfoilFields) {
    EXPECT_EQ(g->prop.stations(), 0);
    EXPECT_EQ(g->output_pe_stations->value(), 0);
    EXPECT_FALSE(g->counter_pe_station->active());
    for (Fl_Value_Input* f : {g->value_pe_radius, g->value_pe_chord, g->value_pe_angle,
                              g->value_pe_offset_x, g->value_pe_offset_y}) {
        // The text is checked and not value(), because a number cannot tell a blank field from one
        // that shows 0.
        EXPECT_STREQ(f->input.value(), "");
    }
    EXPECT_STREQ(g->input_pe_af_filename->value(), "");
    EXPECT_STREQ(g->input_pe_af_name->value(), "");
    EXPECT_STREQ(g->input_pe_selig_filename->value(), "");
    EXPECT_STREQ(g->input_pe_polar_filename->value(), "");
    EXPECT_TRUE(g->airfoil_box_pe->coordinates().empty());
}

// Without a station there is nothing these callbacks could act on, so each must return before it
// opens a chooser and without a message.
TEST_F(EmptyPropeller, RefusesEveryStationOperation) {
    void (gui::*operations[])() = {
        &gui::counter_pe_station_cb,      &gui::button_pe_del_sta_cb,
        &gui::button_pe_select_aff_cb,    &gui::button_pe_set_sta_values_cb,
        &gui::button_pe_select_coords_cb, &gui::button_pe_select_polars_cb,
        &gui::button_pe_save_airfoil_cb,  &gui::button_pe_load_airfoil_cb,
    };
    g->value_pe_radius->value(0.1);
    for (auto op : operations) {
        // An answer is ready each time, so an operation that did open its chooser would go on with
        // a.af and be noticed, not end as a cancel.
        fake.answer("a.af");
        ((*g).*op)();
        // A refused operation leaves its answer unused; it is removed so that answers do not pile
        // up.
        fake.answers.clear();
    }
    EXPECT_TRUE(fake.requests.empty());
    EXPECT_EQ(g->prop.stations(), 0);
    EXPECT_TRUE(g->prop.at_end());
    EXPECT_TRUE(fake.messages.empty());
}

// No station was shown before, so the new one is shown, and its airfoil fields are filled too,
// unlike after an addition to a propeller that has stations.
TEST_F(EmptyPropeller, AddAsNewStationShowsTheNewStation) {
    g->value_pe_radius->value(0.1);
    g->value_pe_chord->value(0.02);
    g->input_pe_af_filename->value("a.af");
    g->button_pe_add_sta_cb();
    EXPECT_EQ(g->prop.stations(), 1);
    EXPECT_TRUE(g->counter_pe_station->active());
    EXPECT_EQ(counter(), 1);
    EXPECT_EQ(counter_max(), 1);
    EXPECT_EQ(shown_radius(), 0.1);
    // The field was blank for the empty propeller; its text has to return along with its value.
    EXPECT_STREQ(g->value_pe_radius->input.value(), "0.1");
    EXPECT_STREQ(g->input_pe_af_name->value(), "a contour");
    EXPECT_EQ(g->prop.nr_of_station(), 1);
}

// Neither the solved nor the failed points may hold anything, and the thrust reads 0.
TEST_F(EmptyPropeller, AnalysisLeavesTheChartsEmpty) {
    g->button_an_analyse_cb();
    for (Fl_Plot_Box* c : {g->chart_an_thrust, g->chart_an_torque, g->chart_an_rnr, g->chart_an_aoa,
                           g->chart_an_cl, g->chart_an_error}) {
        EXPECT_TRUE(content(c).x.empty()) << c->label();
        EXPECT_TRUE(content(c).failed_x.empty()) << c->label();
    }
    EXPECT_EQ(g->output_an_thrust->value(), 0);
}

}  // namespace
