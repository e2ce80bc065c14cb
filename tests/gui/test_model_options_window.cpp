// The analysis tab's "more..." window (rotational stall delay, blade-angle
// offset and the offset of a flat lower side) and the airfoil generation
// tab's NACA 4-digit group: placed in free space, reaching the model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/section.h"
#include "editor_fixtures.h"
#include "gui/gui.h"
#include "test_support.h"
#include "widget_find.h"

namespace {

using ModelWindow = window_test;

bool inside(const Fl_Widget* w, int x, int y, int width, int height) {
    return w->x() >= x && w->y() >= y && w->x() + w->w() <= x + width &&
           w->y() + w->h() <= y + height;
}

bool overlap(const Fl_Widget* a, const Fl_Widget* b) {
    return a->x() < b->x() + b->w() && b->x() < a->x() + a->w() && a->y() < b->y() + b->h() &&
           b->y() < a->y() + a->h();
}

}  // namespace

// "more..." sits in the model group's top line beside its label, on no
// other widget; the window opens on it, with nothing chosen.
TEST_F(ModelWindow, ButtonInTheModelGroupOpensTheWindow) {
    ASSERT_NE(g->button_an_more, nullptr);
    EXPECT_EQ(g->button_an_more->parent(), g->group_an_model);
    EXPECT_TRUE(inside(g->button_an_more, 20, 335, 220, 22));
    for (int i = 0; i < g->group_an_model->children(); ++i) {
        const Fl_Widget* w = g->group_an_model->child(i);
        if (w != g->button_an_more) {
            EXPECT_FALSE(overlap(w, g->button_an_more)) << w->label();
        }
    }
    EXPECT_EQ(g->window_an_model, nullptr);
    g->button_an_more->do_callback();
    ASSERT_NE(g->window_an_model, nullptr);
    EXPECT_TRUE(g->window_an_model->shown());
    EXPECT_EQ(g->window_an_model->parent(), nullptr);  // a window of its own
    EXPECT_EQ(g->choice_an_stall_delay->value(), 0);
    EXPECT_EQ(g->value_an_pitch_offset->value(), 0);
    EXPECT_EQ(g->solver.options(), analysis_options());
    g->window_an_model->hide();
}

// The choice and the offset set the options of the tab and the batch, with
// the check buttons of the group; the offset stays within +-90 degrees.
TEST_F(ModelWindow, StallDelayAndOffsetReachTheModel) {
    g->button_an_more->do_callback();
    g->choice_an_stall_delay->value(1);
    g->choice_an_stall_delay->do_callback();
    EXPECT_EQ(g->solver.options().stall_delay, stall_delay_model::snel);
    g->check_an_robust->value(1);
    g->check_an_robust->do_callback();
    g->choice_an_stall_delay->value(2);
    g->choice_an_stall_delay->do_callback();
    g->value_an_pitch_offset->value(1.9);
    g->value_an_pitch_offset->do_callback();
    analysis_options want;
    want.solver = solver_kind::robust;
    want.stall_delay = stall_delay_model::du_selig;
    want.pitch_offset = 1.9;
    EXPECT_EQ(g->solver.options(), want);
    EXPECT_EQ(g->analysis_batch.options(), want);
    g->value_an_pitch_offset->value(g->value_an_pitch_offset->clamp(200));
    g->value_an_pitch_offset->do_callback();
    EXPECT_EQ(g->solver.options().pitch_offset, 90);

    // The offset turns every blade: the analysis gives what turned stations give.
    load_prop("three.prop");
    g->value_an_pitch_offset->value(2);
    g->value_an_pitch_offset->do_callback();
    g->button_an_analyse_cb();
    const double with_offset = g->output_an_thrust->value();
    g->value_an_pitch_offset->value(0);
    g->value_an_pitch_offset->do_callback();
    g->button_an_analyse_cb();
    EXPECT_GT(with_offset, g->output_an_thrust->value());
    g->window_an_model->hide();
}

// "offset of a flat lower side..." asks for a coordinates file and puts its
// offset (to 0.01 degree) into the field: 1.88 for the sample NACA 4412; a
// file that cannot be read is said and changes nothing.
TEST_F(ModelWindow, OffsetOfAFlatLowerSide) {
    g->button_an_more->do_callback();
    fake.answer(source_dir() + "/data/airfoils/coordinates/naca4412.dat");
    ASSERT_TRUE(press(g->window_an_model, "offset of a flat lower side..."));
    EXPECT_NEAR(g->value_an_pitch_offset->value(), 1.88, 0.005);
    EXPECT_EQ(g->solver.options().pitch_offset, g->value_an_pitch_offset->value());
    fake.answer("missing.dat");
    press(g->window_an_model, "offset of a flat lower side...");
    EXPECT_NEAR(g->value_an_pitch_offset->value(), 1.88, 0.005);
    EXPECT_EQ(fake.messages.size(), 1u);
    g->window_an_model->hide();
}

// The NACA group sits right of the CTB group; its "set" previews the section
// through temp.dat in the CTB view, its "save" writes the preview.
TEST_F(ModelWindow, NacaGroupOfTheGenerationTab) {
    ASSERT_NE(g->group_ag_naca, nullptr);
    EXPECT_EQ(g->group_ag_naca->parent(), g->group_ag);
    EXPECT_FALSE(overlap(g->group_ag_naca, g->group_ag_ctb));
    EXPECT_TRUE(inside(g->group_ag_naca, 575, 25, 315, 555));
    EXPECT_STREQ(g->input_ag_naca->value(), "4412");
    EXPECT_EQ(g->value_ag_naca_points->value(), naca4_default_points);
    ASSERT_TRUE(press(g->group_ag_naca, "set"));
    airfoil want;
    create_naca4(want, "4412", naca4_default_points);
    want.save_selig("want.dat");
    EXPECT_EQ(read_file("temp.dat"), read_file("want.dat"));
    EXPECT_EQ(g->airfoil_box_ag->name(), "NACA 4412");
    fake.answer("saved.dat");
    ASSERT_TRUE(press(g->group_ag_naca, "save"));
    EXPECT_EQ(read_file("saved.dat"), read_file("want.dat"));

    const struct {
        const char* digits;
        double points;
        const char* message;
    } refused[] = {
        {"44x2", 81, "\"44x2\" is no NACA four-digit section: four digits."},
        {"4412", 2, "The points per side are a whole number from 3 to 1000."},
        {"4412", 80.5, "The points per side are a whole number from 3 to 1000."},
    };
    for (const auto& r : refused) {
        fake.messages.clear();
        g->input_ag_naca->value(r.digits);
        g->value_ag_naca_points->value(r.points);
        press(g->group_ag_naca, "set");
        ASSERT_EQ(fake.messages.size(), 1u);
        EXPECT_EQ(fake.messages[0], r.message);
        EXPECT_EQ(read_file("temp.dat"), read_file("want.dat"));  // preview kept
    }
}
