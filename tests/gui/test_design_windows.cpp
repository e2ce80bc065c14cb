// The Propeller Editor's "design…" and "reshape…": their buttons in free space,
// their windows filling the editor's propeller, and what they say when a
// design or a reshape is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "editor_fixtures.h"
#include "fake_dialogs.h"
#include "gui/gui.h"
#include "test_support.h"
#include "widget_find.h"

namespace {

using DesignWindows = window_test;

// Each button is looked up by its label inside group_pe, so a changed label fails here too. It
// must lie within the blade viewer group, yet touch neither the propeller box nor the three groups
// beside it.
TEST_F(DesignWindows, ButtonsLieInFreeSpace) {
    for (const char* label : {"design…", "reshape…"}) {
        Fl_Widget* b = find_widget(g->group_pe, label);
        ASSERT_NE(b, nullptr) << label;
        EXPECT_TRUE(b->inside(g->group_pe_blade_viewer));
        EXPECT_FALSE(overlaps(b, g->propeller_box_pe)) << label;
        // A range-for over a braced list needs one element type, hence the casts to the common
        // base class.
        for (Fl_Widget* other : {static_cast<Fl_Widget*>(g->group_pe_prop_values),
                                 static_cast<Fl_Widget*>(g->group_pe_sta_values),
                                 static_cast<Fl_Widget*>(g->group_pe_export)})
            EXPECT_FALSE(overlaps(b, other)) << label;
    }
    // Both lookups can be used unchecked here, because the assertion in the loop has already ended
    // the test if either button was null.
    EXPECT_FALSE(
        overlaps(find_widget(g->group_pe, "design…"), find_widget(g->group_pe, "reshape…")));
    // The blade view keeps its place.
    EXPECT_EQ(g->propeller_box_pe->x(), 95);
    // With the width and height below, the box spans x 95 to 795 and y 345 to 575.
    EXPECT_EQ(g->propeller_box_pe->y(), 345);
    EXPECT_EQ(g->propeller_box_pe->w(), 700);
    EXPECT_EQ(g->propeller_box_pe->h(), 230);
}

// The design window fills the editor's propeller with the design and shows
// the report; the fields start from the propeller and the environment.
TEST_F(DesignWindows, DesignFillsTheEditorsPropeller) {
    // The propeller has to be loaded before the window opens, since the opening values checked
    // below (2 blades, diameter 0.8, a.af) are taken from it.
    load_prop("three.prop");
    find_widget(g->group_pe, "design…")->do_callback();
    ASSERT_TRUE(g->window_pe_design);
    design_window& w = *g->window_pe_design;
    EXPECT_TRUE(w.window->shown());
    EXPECT_EQ(w.value_blades->value(), 2);
    EXPECT_DOUBLE_EQ(w.value_diameter->value(), 0.8);
    EXPECT_DOUBLE_EQ(w.value_rpm->value(), g->env.rpm());
    EXPECT_STREQ(w.input_airfoil->value(), "a.af");

    // Diameter and airfoil are left as they opened, so the design runs with 0.8 and a.af.
    w.value_blades->value(3);
    w.value_hub->value(0.12);
    w.value_rpm->value(3000);
    w.value_velocity->value(15);
    w.value_target->value(40);
    w.value_cl->value(0.6);
    w.value_stations->value(15);
    w.button_design->do_callback();
    // The streamed text is evaluated only when the expectation fails, so at(0) is not reached on
    // an empty list.
    EXPECT_TRUE(fake.messages.empty()) << fake.messages.at(0);
    EXPECT_EQ(g->prop.blades(), 3);
    EXPECT_EQ(g->prop.stations(), 15);
    EXPECT_EQ(g->prop.name(), "three");
    // The editor's own widgets must follow the new propeller: the station counter's limit goes
    // from 3 stations to 15.
    EXPECT_EQ(g->counter_pe_station->maximum(), 15);
    EXPECT_EQ(g->value_pe_blades->value(), 3);
    // Station getters read the current station, so the cursor goes back to the hub first. The hub
    // field holds a diameter: 0.12 / 2 gives the first radius, 0.06.
    g->prop.rewind();
    EXPECT_DOUBLE_EQ(g->prop.station_radius(), 0.06);
    EXPECT_EQ(g->prop.station().af_filename(), "a.af");
    char* const text = w.buffer_report.text();  // a copy the caller frees
    const std::string report = text;
    std::free(text);
    // A backward search starting at position 0 can match only there, which makes this a test for
    // the report's prefix.
    EXPECT_EQ(report.rfind("displacement velocity ratio:", 0), 0u) << report;
    EXPECT_NE(report.find("thrust [N]:                   40\n"), std::string::npos) << report;

    // Analysed with the robust solver and the tip loss, it gives the thrust.
    analysis_options o;
    o.solver = solver_kind::robust;
    o.tip_loss = true;
    g->solver.options(o);
    // The same speed and rpm as typed into the design window; at another operating point the
    // thrust would not be comparable.
    environment env(15, 3000, 1.225, 1.7894e-05);
    station_results sta;
    results tot;
    tot.clear();
    // The per-station results come first, because sum_up integrates them into the totals. The
    // tolerance of 0.4 below is 1% of the 40 N asked for.
    g->solver.bet(g->prop, env, sta);
    g->solver.sum_up(g->prop, env, sta, tot);
    tot.rewind();
    EXPECT_NEAR(tot.data().thrust(), 40, 0.4);
    EXPECT_EQ(tot.data().errors(), 0);
}

// Two designs are refused in turn for different inputs. Messages accumulate in the fake, so the
// second refusal is found at index 1, and the station count of 3 shows that the loaded propeller
// is still there.
TEST_F(DesignWindows, RefusedDesignLeavesThePropellerAndSaysWhy) {
    load_prop("three.prop");
    g->button_pe_design_cb();
    design_window& w = *g->window_pe_design;
    w.value_hub->value(0.12);
    w.value_velocity->value(0);
    w.value_target->value(40);
    w.button_design->do_callback();
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_NE(fake.messages[0].find("zero flight speed"), std::string::npos) << fake.messages[0];
    EXPECT_EQ(g->prop.stations(), 3);

    // The speed is made valid again so that the airfoil is what the second refusal is about.
    w.value_velocity->value(15);
    w.input_airfoil->value("missing.af");
    w.button_design->do_callback();
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_NE(fake.messages[1].find("missing.af"), std::string::npos) << fake.messages[1];
    EXPECT_EQ(g->prop.stations(), 3);

    // The chooser fills the airfoil field.
    fake.answer("b.af");
    // The chooser takes its result from the fake, so the answer has to be given before this call.
    w.select_airfoil();
    EXPECT_STREQ(w.input_airfoil->value(), "b.af");
}

TEST_F(DesignWindows, ReshapeScalesTheEditorsPropeller) {
    load_prop("three.prop");
    find_widget(g->group_pe, "reshape…")->do_callback();
    ASSERT_TRUE(g->window_pe_reshape);
    reshape_window& w = *g->window_pe_reshape;
    EXPECT_TRUE(w.window->shown());
    EXPECT_DOUBLE_EQ(w.value_diameter->value(), 0.8);
    // Doubling the diameter from 0.8 to 1.6 scales lengths by 2: the hub station's radius goes
    // from 0.1 to 0.2 and its chord from 0.04 to 0.08. The angle is not scaled; the offset is
    // added to it, 30 + 1.5 = 31.5.
    w.value_diameter->value(1.6);
    w.choice_angles->value(reshape_window::angles_offset);
    w.value_angles->value(1.5);
    w.button_reshape->do_callback();
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_DOUBLE_EQ(g->prop.diameter(), 1.6);
    EXPECT_DOUBLE_EQ(g->value_pe_diameter->value(), 1.6);
    g->prop.rewind();
    EXPECT_DOUBLE_EQ(g->prop.station_radius(), 0.2);
    EXPECT_DOUBLE_EQ(g->prop.station().chord(), 0.08);
    EXPECT_DOUBLE_EQ(g->prop.station().angle(), 31.5);

    // 0.75 R (0.6 m) lies beyond the stations: refused, the propeller kept.
    w.choice_angles->value(reshape_window::angles_pitch);
    w.value_angles->value(0.5);
    w.button_reshape->do_callback();
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_NE(fake.messages[0].find("0.75 R"), std::string::npos);
    // The first reshape's 1.6 stays: a refusal keeps the current propeller and does not go back to
    // the loaded 0.8.
    EXPECT_DOUBLE_EQ(g->prop.diameter(), 1.6);
}

}  // namespace
