// The main window: its frame, the Info tab, the start-up refresh and the
// wiring of the propeller, environment and analysis tabs to their choosers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "chart_content.h"
#include "core/version.h"
#include "fake_dialogs.h"
#include "gui/gui.h"
#include "test_support.h"
#include "widget_find.h"

namespace {

// The window is built but never shown here, so size, tabs and title must be complete once the
// constructor returns.
TEST(Window, FrameAndTabs) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    EXPECT_EQ(g.window_main->w(), 892);
    EXPECT_EQ(g.window_main->h(), 598);
    EXPECT_STREQ(g.window_main->label(), "TWIRLO - Twirlometrix");
    // FLTK hands a callback only the widget and its user data, so the window's pointer has to be
    // the gui object itself.
    EXPECT_EQ(g.window_main->user_data(), &g);
    // With a null resizable, FLTK leaves the children's sizes alone when the window's size
    // changes.
    EXPECT_EQ(g.window_main->resizable(), nullptr);
    EXPECT_FALSE(g.window_main->shown());
    // The loop below takes children 0 to 6 by index, so another count has to end the test here.
    ASSERT_EQ(g.tabs_main->children(), 7);

    const char* titles[] = {
        "Propeller Editor",      "Environment Editor", "Analysis", "Batch Analysis",
        "Polardata Calculation", "Airfoil Generation", "Info"};
    // This array runs in step with titles and with the child index. The null entry skips only the
    // identity check for the Info tab; its title, place and size are still compared.
    Fl_Group* members[] = {g.group_pe, g.group_ee, g.group_an, g.group_ba,
                           g.group_pc, g.group_ag, nullptr};
    for (int i = 0; i < 7; ++i) {
        Fl_Widget* tab = g.tabs_main->child(i);
        EXPECT_STREQ(tab->label(), titles[i]);
        EXPECT_EQ(tab->y(), 25);
        EXPECT_EQ(tab->w(), 890);
        // The first tab is taller than the rest: it ends at y 25 + 570 = 595, inside the window's
        // 598, while the others end at 580.
        EXPECT_EQ(tab->h(), i == 0 ? 570 : 555);
        // Fl_Tabs shows one child at a time, so just the first may be visible. Comparing with 0
        // turns FLTK's flag into a bool that can be matched with i == 0.
        EXPECT_EQ(tab->visible() != 0, i == 0) << titles[i];
        if (members[i] != nullptr) {
            EXPECT_EQ(tab, members[i]);
        }
    }
    EXPECT_EQ(g.tabs_main->value(), g.group_pe);
}

TEST(Window, InfoTabShowsItsTwoFiles) {
    scratch_dir dir;
    // Both files have to be there before the gui is constructed, since the buffers are checked
    // straight afterwards with no refresh in between.
    write_file("acknowledgements.txt", "thanks to everyone\n");
    write_file("gpl.txt", "license text\n");
    fake_dialogs fake;
    gui g(fake.seam());
    // Fl_Text_Buffer::text() returns an allocated copy that the caller must free. The comparisons
    // are EXPECT and not ASSERT, so the test reaches both free calls even when a text differs.
    char* ack = g.buffer_acknowledgements.text();
    char* lic = g.buffer_license.text();
    EXPECT_STREQ(ack, "thanks to everyone\n");
    EXPECT_STREQ(lic, "license text\n");
    free(ack);
    free(lic);
}

// The Info tab names the program's version, the one twirlo-cli --version gives.
TEST(Window, InfoTabShowsTheVersion) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    // FrameAndTabs pins index 6 as the Info tab; moving a tab means changing both tests. The cast
    // is needed because child() returns a plain Fl_Widget.
    Fl_Group* info = static_cast<Fl_Group*>(g.tabs_main->child(6));
    EXPECT_NE(find_widget(info, (std::string("TWIRLO ") + twirlo_version).c_str()), nullptr);
}

TEST(Window, MissingInfoFilesLeaveTheDisplaysEmpty) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    EXPECT_EQ(g.buffer_acknowledgements.length(), 0);
    EXPECT_EQ(g.buffer_license.length(), 0);
}

// Info files that are no regular file (a FIFO would block the start) leave
// the displays empty too.
TEST(Window, InfoFilesThatAreNoFilesLeaveTheDisplaysEmpty) {
    scratch_dir dir;
    // No process opens this FIFO for writing, so a constructor that simply opened it for reading
    // would hang the test instead of failing an expectation. The ASSERT keeps the case from
    // quietly becoming the missing-file test above.
    ASSERT_EQ(::mkfifo("acknowledgements.txt", 0600), 0);
    // A directory passes a mere existence test, so it checks a second way in which a path can
    // exist without being readable as text.
    std::filesystem::create_directory("gpl.txt");
    fake_dialogs fake;
    gui g(fake.seam());
    EXPECT_EQ(g.buffer_acknowledgements.length(), 0);
    EXPECT_EQ(g.buffer_license.length(), 0);
}

TEST(Window, StartShowsTheDefaultModel) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    // Nothing is loaded or pressed before these checks, so the fields can hold only what
    // construction put there.
    EXPECT_STREQ(g.input_pe_name->value(), "not set");
    EXPECT_EQ(g.value_pe_blades->value(), 2);
    EXPECT_EQ(g.value_pe_diameter->value(), 1);
    EXPECT_EQ(g.counter_pe_station->value(), 1);
    // The counter runs from 1 to the number of stations; with a single station both ends are 1.
    EXPECT_EQ(g.counter_pe_station->maximum(), 1);
    EXPECT_EQ(g.output_pe_stations->value(), 1);
    // EXPECT_EQ compares doubles exactly, so 0.01 here and the density and viscosity below must
    // reach their fields unrounded.
    EXPECT_EQ(g.value_pe_radius->value(), 0.01);
    EXPECT_STREQ(g.input_pe_af_filename->value(), "not set");
    EXPECT_STREQ(g.input_pe_af_name->value(), "not set");
    EXPECT_STREQ(g.input_pe_selig_filename->value(), "not set");
    EXPECT_STREQ(g.input_pe_polar_filename->value(), "not set");
    EXPECT_EQ(g.value_ee_velocity->value(), 10);
    EXPECT_EQ(g.value_ee_rpm->value(), 3000);
    EXPECT_EQ(g.value_ee_density->value(), 1.225);
    EXPECT_EQ(g.value_ee_viscosity->value(), 1.7894e-05);
    // The analysis tab is not refreshed at start.
    EXPECT_EQ(g.output_an_thrust->value(), 0);
    EXPECT_TRUE(content(g.chart_an_thrust).x.empty());
    // The cursor stands on the first station.
    EXPECT_EQ(g.prop.nr_of_station(), 1);
    EXPECT_TRUE(fake.requests.empty());
    EXPECT_TRUE(fake.messages.empty());
}

// Every button that asks for a file, pressed through its static callback,
// asks with its own start directory, pattern, type and title.
TEST(Window, ChoosersOfEveryFileButton) {
    struct row {
        // The number is used as an index into the groups array further down, so its order and this
        // list must change together.
        int group;  // 0 propeller values, 1 station values, 2 airfoil, 3 export, 4 environment
        const char* label;
        const char* dir;
        const char* pattern;
        dialogs::chooser_type type;
        const char* title;
    };
    // The labels "save" and "load" occur in both the propeller and the environment group, which is
    // why a row names its group as well. Rows that write a file expect create, rows that read one
    // expect single.
    const row rows[] = {
        {0, "save", "./propellers/", "propeller (*.prop)", dialogs::create, "save *.prop"},
        {0, "load", "./propellers/", "propeller (*.prop)", dialogs::single, "load *.prop"},
        {1, "select airfoil file", "./airfoils/", "airfoil (*.af)", dialogs::single, "load *.af"},
        {2, "select coordinates", "./airfoils/coordinates/", "selig coordinates (*.dat)",
         dialogs::single, "load *.dat"},
        {2, "select polardata", "./polars/", "polar (*.pol)", dialogs::single, "load *.pol"},
        {2, "save airfoil", "./airfoils/", "airfoil (*.af)", dialogs::create, "save *.af"},
        {2, "load airfoil", "./airfoils/", "airfoil (*.af)", dialogs::single, "load *.af"},
        {3, "DXF", "./userdata/", "DXF (*.dxf)", dialogs::create, "save *.dxf"},
        {4, "save", "./environments/", "environment (*.env)", dialogs::create, "save *.env"},
        {4, "load", "./environments/", "environment (*.env)", dialogs::single, "load *.env"},
    };
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    Fl_Group* groups[] = {g.group_pe_prop_values, g.group_pe_sta_values, g.group_pe_airfoil,
                          g.group_pe_export, g.group_ee_env_values};
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        // Without clearing, the requests of earlier rows would stay in the list: the count of 1
        // would fail from the second row on, and requests[0] would be the first row's.
        fake.requests.clear();
        ASSERT_TRUE(press(groups[r.group], r.label));
        ASSERT_EQ(fake.requests.size(), 1u);
        EXPECT_EQ(fake.requests[0].start_dir, r.dir);
        EXPECT_EQ(fake.requests[0].pattern, r.pattern);
        EXPECT_EQ(fake.requests[0].type, r.type);
        EXPECT_EQ(fake.requests[0].title, r.title);
    }
    EXPECT_TRUE(fake.messages.empty());  // cancelling is no failure
}

// The buttons without chooser reach their member callbacks too.
TEST(Window, ButtonsReachTheirCallbacks) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    // Setting an FLTK widget's value from code runs no callback, so only the press of "set" can
    // carry the text into the model.
    g.input_pe_name->value("typed");
    ASSERT_TRUE(press(g.group_pe_prop_values, "set"));
    EXPECT_EQ(g.prop.name(), "typed");

    g.value_pe_chord->value(0.05);
    ASSERT_TRUE(press(g.group_pe_sta_values, "set"));
    // station() reads the station under the model's cursor, so the cursor is first put back on the
    // first one.
    g.prop.rewind();
    EXPECT_EQ(g.prop.station().chord(), 0.05);

    g.value_pe_radius->value(0.2);
    ASSERT_TRUE(press(g.group_pe_sta_values, "add as new station"));
    EXPECT_EQ(g.prop.stations(), 2);

    g.counter_pe_station->value(2);
    // Changing the counter from code does not fire its callback; this call stands in for the
    // user's click.
    g.counter_pe_station->do_callback();
    EXPECT_EQ(g.value_pe_radius->value(), 0.2);

    // The button's tooltip, checked in WidgetSettings, rules out deleting the last station, so the
    // station added above is needed for the count to go from 2 to 1.
    ASSERT_TRUE(press(g.group_pe_sta_values, "del"));
    EXPECT_EQ(g.prop.stations(), 1);

    g.value_ee_rpm->value(2500);
    ASSERT_TRUE(press(g.group_ee_env_values, "set"));
    EXPECT_EQ(g.env.rpm(), 2500);

    ASSERT_TRUE(press(g.group_an_results, "analyse"));
    // The one station, without polar, is charted as failed.
    EXPECT_TRUE(content(g.chart_an_thrust).x.empty());
    EXPECT_EQ(content(g.chart_an_thrust).failed_x.size(), 1u);
    EXPECT_TRUE(fake.requests.empty());
}

TEST(Window, WidgetSettings) {
    scratch_dir dir;
    fake_dialogs fake;
    gui g(fake.seam());
    EXPECT_EQ(g.value_pe_blades->minimum(), 1);
    EXPECT_EQ(g.value_pe_blades->maximum(), 99);
    EXPECT_EQ(g.value_pe_blades->step(), 1);
    // A step of 0 turns off FLTK's rounding, so the diameter takes any fraction, while the blade
    // count's step of 1 keeps it to whole numbers.
    EXPECT_EQ(g.value_pe_diameter->step(), 0);
    EXPECT_EQ(g.counter_pe_station->type(), FL_SIMPLE_COUNTER);
    EXPECT_EQ(g.counter_pe_station->minimum(), 1);
    EXPECT_EQ(g.counter_pe_station->step(), 1);
    EXPECT_EQ(g.input_pe_af_filename->h(), 20);
    EXPECT_EQ(g.airfoil_box_pe->border(), 10);
    // The addresses are compared: the box must draw from the very propeller that the tabs edit,
    // not from a copy.
    EXPECT_EQ(g.propeller_box_pe->prop(), &g.prop);
    EXPECT_EQ(g.group_pe_blade_viewer->resizable(), g.propeller_box_pe);
    EXPECT_EQ(g.group_pe_prop_values->box(), FL_THIN_UP_BOX);
    // Fl_Color is unsigned, hence the u suffix, which avoids a comparison between signed and
    // unsigned values.
    EXPECT_EQ(g.group_pe_prop_values->color(), 50u);
    EXPECT_EQ(g.group_pe_airfoil->color(), 51u);
    // The two flags together put the label inside the box at its top edge; FL_ALIGN_TOP alone
    // would place it above the box.
    EXPECT_EQ(g.group_pe_prop_values->align(), FL_ALIGN_TOP | FL_ALIGN_INSIDE);
    // The error chart draws bars, the others lines, on the panel behind them.
    EXPECT_TRUE(g.chart_an_error->figure().panels[0].spikes);
    EXPECT_FALSE(g.chart_an_cl->figure().panels[0].spikes);
    EXPECT_EQ(g.chart_an_cl->box(), FL_NO_BOX);
    // The tooltips are compared in full, so any change of their wording has to be made here too.
    EXPECT_STREQ(find_widget(g.group_pe_sta_values, "del")->tooltip(),
                 "delete this station (you can't delete last station)");
    EXPECT_STREQ(find_widget(g.group_pe_export, "DXF")->tooltip(),
                 "export propeller geometry to a DXF-file");
    EXPECT_NE(find_widget(g.group_an_results, "4: polar-file not loaded/found"), nullptr);
}

}  // namespace
