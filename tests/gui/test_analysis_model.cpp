// The "model" group of the analysis tab: its check buttons set the options
// of the tab's analysis and of the window's batch analyses; with them the
// tab shows static thrust and the number of extended stations.
#include <gtest/gtest.h>

#include <string>

#include "editor_fixtures.h"
#include "gui/gui.h"
#include "test_support.h"
#include "widget_find.h"

namespace {

using ModelGroup = window_test;

bool inside(const Fl_Widget* w, int x, int y, int width, int height) {
    return w->x() >= x && w->y() >= y && w->x() + w->w() <= x + width &&
           w->y() + w->h() <= y + height;
}

void check(Fl_Check_Button* b, bool on) {
    b->value(on ? 1 : 0);
    b->do_callback();
}

}  // namespace

// The group sits in the free space of the tab, between "analyse" and the
// legend, all its widgets inside it; nothing is checked at start.
TEST_F(ModelGroup, PlacedBetweenTheButtonAndTheLegend) {
    ASSERT_NE(g->group_an_model, nullptr);
    EXPECT_STREQ(g->group_an_model->label(), "model");
    EXPECT_TRUE(inside(g->group_an_model, 20, 335, 220, 110));
    EXPECT_EQ(g->group_an_model->parent(), g->group_an_results);
    const struct {
        Fl_Check_Button* button;
        const char* label;
    } buttons[] = {{g->check_an_robust, "robust solver"},
                   {g->check_an_tip_loss, "tip and hub loss"},
                   {g->check_an_extend_polar, "extended polar"}};
    for (const auto& b : buttons) {
        EXPECT_STREQ(b.button->label(), b.label);
        EXPECT_EQ(find_widget(g->group_an_model, b.label), b.button);
        EXPECT_TRUE(inside(b.button, 20, 335, 220, 110)) << b.label;
        EXPECT_EQ(b.button->value(), 0);
        EXPECT_NE(b.button->tooltip(), nullptr);
    }
    EXPECT_TRUE(inside(g->output_an_extended, 20, 335, 220, 110));
    EXPECT_EQ(g->solver.options(), analysis_options());
    EXPECT_EQ(g->analysis_batch.options(), analysis_options());
}

// Each button alone sets its option, for the tab and for the batch alike.
TEST_F(ModelGroup, ButtonsSetTheOptionsOfTheTabAndTheBatch) {
    check(g->check_an_robust, true);
    EXPECT_EQ(g->solver.options().solver, solver_kind::robust);
    EXPECT_FALSE(g->solver.options().tip_loss);
    check(g->check_an_robust, false);
    check(g->check_an_tip_loss, true);
    EXPECT_EQ(g->solver.options().solver, solver_kind::fixed_point);
    EXPECT_TRUE(g->solver.options().tip_loss);
    EXPECT_FALSE(g->solver.options().extend_polar);
    check(g->check_an_extend_polar, true);
    check(g->check_an_robust, true);
    analysis_options all;
    all.solver = solver_kind::robust;
    all.tip_loss = all.extend_polar = true;
    EXPECT_EQ(g->solver.options(), all);
    EXPECT_EQ(g->analysis_batch.options(), all);
}

// At zero flight speed the written method leaves every station failed and
// no thrust; the robust solver with the extended polar gives thrust, no
// failed station, and shows how many stations lay beyond their polar (the
// sample polar ends at 15 degrees: the hub station at 30 degrees blade
// angle stands still beyond it).
TEST_F(ModelGroup, StaticThrustAndExtendedStationsShown) {
    load_prop("three.prop");
    g->env.velocity(0);
    g->button_an_analyse_cb();
    EXPECT_EQ(g->output_an_thrust->value(), 0);
    g->tot_results.rewind();
    EXPECT_EQ(g->tot_results.data().errors(), 3);
    EXPECT_EQ(g->output_an_extended->value(), 0);

    check(g->check_an_robust, true);
    check(g->check_an_extend_polar, true);
    g->button_an_analyse_cb();
    EXPECT_GT(g->output_an_thrust->value(), 0);
    EXPECT_GT(g->output_an_cp->value(), 0);
    g->tot_results.rewind();
    EXPECT_EQ(g->tot_results.data().errors(), 0);
    EXPECT_GE(g->output_an_extended->value(), 1);
    EXPECT_EQ(g->output_an_extended->value(), g->tot_results.data().extended());
}
