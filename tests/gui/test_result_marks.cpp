// What the window shows of doubtful results: values without meaning as a
// dash with the reason, the operating point and options the shown results
// belong to, fields typed but not set, stations without load or beyond their
// polar; the messages of the result views; the plot's reading off the
// window's thread and its cancel; Escape during a running batch.
#include <gtest/gtest.h>

#include <FL/fl_draw.H>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/textio.h"
#include "editor_fixtures.h"
#include "fake_dialogs.h"
#include "gui/gui.h"
#include "gui/result_fields.h"
#include "test_support.h"
#include "widget_find.h"

namespace {

using ResultMarks = window_test;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// The text a value output shows.
std::string shown(Fl_Value_Output* o) {
    char text[128];
    o->format(text);
    return text;
}

std::string tip(const Fl_Widget* w) { return w->tooltip() ? w->tooltip() : ""; }

void set_env(gui& g, double velocity, double rpm) {
    g.value_ee_velocity->value(velocity);
    g.value_ee_rpm->value(rpm);
    press(g.group_ee, "set");
}

TEST(ResultReasons, EveryValueWithoutMeaningSaysWhy) {
    struct reason_case {
        tot_res t;
        const char* quantity;
        double value;
        const char* reason;  // part of the reason; "" for a value with meaning
    };
    const reason_case cases[] = {
        {tot_res(3000, 5, 10, 0.3, 94, 0.2, 0.53, 0.1, 0.04, 0), "efficiency:", 0.53, ""},
        {tot_res(3000, 20, -3, -0.1, -31, 0.8, 2.31, -0.03, -0.01, 0), "efficiency:", 2.31,
         "windmilling"},
        {tot_res(3000, 20, -3, 0.1, 31, 0.8, -1.9, -0.03, 0.01, 0), "efficiency:", -1.9, "brakes"},
        {tot_res(3000, 0, 0, 0, 0, 0, nan, 0, 0, 0), "efficiency:", nan, "the power is 0"},
        {tot_res(0, 5, 0, 0, 0, inf, nan, nan, nan, 0), "advance-ratio:", inf, "the rpm is 0"},
        {tot_res(0, 5, 0, 0, 0, inf, nan, nan, nan, 0), "ct:", nan, "the rpm is 0"},
        {tot_res(1e308, 5, nan, nan, nan, 0, nan, nan, nan, 0), "thrust [N]:", nan,
         "computation gave nan"},
    };
    for (const reason_case& c : cases) {
        SCOPED_TRACE(std::string(c.quantity) + " " + fmt_g(c.value));
        const std::string why = no_value_reason(c.t, c.quantity, c.value, 0.25);
        if (*c.reason == '\0')
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST_F(ResultMarks, ValuesWithoutMeaningShowADashWithTheReason) {
    load_prop("three.prop");
    set_env(*g, 10, 0);  // no rotation: no advance ratio, no coefficients
    press(g->group_an, "analyse");
    for (Fl_Value_Output* o : {g->output_an_adv_ratio, g->output_an_ct, g->output_an_cp}) {
        SCOPED_TRACE(o->label());
        EXPECT_EQ(shown(o), no_value_text);
        EXPECT_NE(tip(o).find("the rpm is 0"), std::string::npos) << tip(o);
    }
    // A propeller at work: numbers, and no tooltip.
    set_env(*g, 5, 3000);
    press(g->group_an, "analyse");
    for (Fl_Value_Output* o : {g->output_an_thrust, g->output_an_adv_ratio, g->output_an_ct}) {
        EXPECT_EQ(shown(o), fmt_g(o->value()));
        EXPECT_EQ(o->tooltip(), nullptr);
    }
}

TEST_F(ResultMarks, AnalysisTabNamesTheShownPointAndFieldsNotSet) {
    load_prop("three.prop");
    set_env(*g, 5, 3000);
    g->check_an_tip_loss->value(1);
    g->check_an_tip_loss->do_callback();
    press(g->group_an, "analyse");
    const std::string point = g->box_an_point->label();
    EXPECT_NE(point.find("3000 rpm, 5 m/s"), std::string::npos) << point;
    EXPECT_NE(point.find("tip and hub loss"), std::string::npos) << point;
    g->tot_results.rewind();
    const std::string failed =
        std::to_string(g->tot_results.data().errors()) + " of 3 stations failed";
    EXPECT_EQ(std::string(g->box_an_state->label()), failed);

    // Typed, not set: said, the field marked, the results still those of 3000 rpm.
    g->value_ee_rpm->value(9000);
    press(g->group_an, "analyse");
    EXPECT_NE(std::string(g->box_an_point->label()).find("3000 rpm"), std::string::npos);
    EXPECT_EQ(std::string(g->box_an_state->label()), failed + "; typed, not set: rpm");
    EXPECT_NE(g->value_ee_rpm->color(), g->value_ee_velocity->color());
    EXPECT_NE(tip(g->value_ee_rpm).find("not set"), std::string::npos);
    press(g->group_ee, "set");
    EXPECT_EQ(std::string(g->box_an_state->label()), failed);
    EXPECT_EQ(g->value_ee_rpm->color(), g->value_ee_velocity->color());
    // Both lines lie above the panels, apart from the other widgets.
    for (Fl_Box* b : {g->box_an_point, g->box_an_state}) {
        EXPECT_GE(b->y(), g->group_an_results->y());
        EXPECT_LE(b->y() + b->h(), g->group_an_tot_res->y());
    }
}

// With tip loss the hub station carries no load: charts and table show it
// as such, not as a dip to 0. A station far beyond its polar, solved with
// the extended polar, is marked.
TEST_F(ResultMarks, NoLoadAndExtendedStationsAreMarked) {
    write_prop("steep.prop", "steep", 2, 0.8,
               {{0.1, 0.04, 30, 0, 0, "a.af"},
                {0.2, 0.035, 70, 0, 0, "a.af"},
                {0.3, 0.03, 16, 0, 0, "a.af"}});
    load_prop("steep.prop");
    set_env(*g, 5, 3000);
    for (Fl_Check_Button* c : {g->check_an_tip_loss, g->check_an_extend_polar}) {
        c->value(1);
        c->do_callback();
    }
    press(g->group_an, "analyse");
    ASSERT_EQ(g->sta_rows.size(), 3u);
    EXPECT_TRUE(g->sta_rows[0].no_load);
    EXPECT_FALSE(g->sta_rows[1].no_load);
    EXPECT_TRUE(g->sta_rows[1].res.extended());
    for (Fl_Plot_Box* chart : {g->chart_an_thrust, g->chart_an_rnr, g->chart_an_cl}) {
        const plot_panel& p = chart->figure().panels.at(0);
        SCOPED_TRACE(p.title);
        EXPECT_EQ(p.no_load_x, (std::vector<double>{0.1}));
        ASSERT_FALSE(p.curves[0].segments.empty());
        EXPECT_EQ(p.curves[0].segments[0].front().x, 0.2);
        EXPECT_TRUE(p.curves[0].segments[0].front().extended);
        EXPECT_NE(tip(chart).find("no load"), std::string::npos);
    }
    press(g->group_an, "stations");
    station_window& w = *g->window_an_stations;
    EXPECT_EQ(w.cell(0, 5), no_value_text);  // Re of the hub station
    EXPECT_EQ(w.cell(0, 9), "no load (loss factor 0)");
    EXPECT_EQ(w.cell(1, 9), "beyond the polar");
    EXPECT_EQ(w.cell(2, 9), "");
    // Every header fits its column.
    fl_font(FL_HELVETICA, 13);
    for (int c = 0; c < w.table->cols(); ++c) {
        int tw = 0, th = 0;
        const char* names[] = {"radius [m]",     "chord [m]",  "angle [deg]", "thrust [N/m]",
                               "torque [N*m/m]", "reynoldsnr", "aoa [deg]",   "cl",
                               "error",          "note"};
        fl_measure(names[c], tw, th, 0);
        EXPECT_GE(w.table->col_width(c), tw + 8) << names[c];
    }
}

TEST_F(ResultMarks, MessagesSayWhatHappened) {
    write_prop("none.prop", "none", 2, 0.5, {});
    load_prop("none.prop");
    press(g->group_an, "analyse");
    press(g->group_an, "stations");
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0],
              "The last analysis has no station results: the propeller has no stations.");

    press(g->group_ba, "plot");  // before any run
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(fake.messages[1],
              "There is no results file \"not set\" to plot yet: job 1 writes it when the batch "
              "runs (\"EXECUTE\").");
}

TEST(ProgressLine, LongTextsAreDrawnSmallerToFit) {
    const char* text = "job 12 of 40 - point 1234567 of 9000000 - cancelling";
    const int width = 280 - 6;
    const int size = fitting_font_size(text, FL_HELVETICA, FL_NORMAL_SIZE, width);
    EXPECT_LT(size, FL_NORMAL_SIZE);
    fl_font(FL_HELVETICA, size);
    int w = 0, h = 0;
    fl_measure(text, w, h, 0);
    EXPECT_LE(w, width);
    EXPECT_EQ(fitting_font_size("job 1 of 1", FL_HELVETICA, FL_NORMAL_SIZE, width), FL_NORMAL_SIZE);
}

// Reading a large file runs off the window's thread: the window goes on
// handling events, says what it is at, and "cancel" keeps the plot shown.
TEST_F(ResultMarks, PlotReadsOffTheWindowsThreadAndCancels) {
    results small, large;
    small.clear();
    large.clear();
    for (double v : {1.0, 2.0, 3.0})
        small.add_data(3000, v, 5, 0.1, 50, v / 12.5, 0.5, 0.1, 0.04, 0);
    for (int i = 0; i < 200000; ++i)
        large.add_data(1000 + i % 400, i / 400.0, 5, 0.1, 50, 0.1, 0.5, 0.1, 0.04, 0);
    ASSERT_EQ(small.save_csv("small.csv"), 0);
    ASSERT_EQ(large.save_csv("large.csv"), 0);
    plot_window w(fake.seam());
    ASSERT_EQ(w.show_file("small.csv"), results_loaded);
    ASSERT_EQ(w.box_plot->figure().panels.at(0).curves.size(), 1u);

    struct watch {
        plot_window* w;
        std::vector<std::string> lines;
        static void look(void* data) {
            watch* s = static_cast<watch*>(data);
            if (!s->w->busy()) return;
            s->lines.push_back(s->w->box_progress->label() ? s->w->box_progress->label() : "");
            if (s->lines.size() == 2) s->w->cancel();
        }
    } seen{&w, {}};
    Fl::add_check(watch::look, &seen);
    EXPECT_EQ(w.show_file("large.csv"), results_loaded);
    Fl::remove_check(watch::look, &seen);
    ASSERT_GE(seen.lines.size(), 2u);
    EXPECT_EQ(seen.lines[0], "reading \"large.csv\" ...");
    EXPECT_NE(seen.lines.back().find(" - cancelling"), std::string::npos) << seen.lines.back();
    EXPECT_EQ(w.box_plot->figure().panels.at(0).curves.size(), 1u);  // still small.csv's
    EXPECT_FALSE(w.button_cancel->visible());
    EXPECT_STREQ(w.box_progress->label(), "");

    // Not cancelled: the many rpm get a colour scale.
    ASSERT_EQ(w.show_file("large.csv"), results_loaded);
    EXPECT_TRUE(w.box_plot->figure().has_scale);
    EXPECT_EQ(w.box_plot->figure().panels.at(0).curves.size(), 400u);
}

// Escape during a batch asks first: "no" lets it run on, "yes" cancels it
// and closes the window. Without a batch Escape closes at once.
TEST(EscapeKey, AsksBeforeCancellingARunningBatch) {
    scratch_dir dir;
    write_prop("p.prop", "p", 2, 0.25,
               {{0.05, 0.02, 20, 0, 0, "none.af"}, {0.1, 0.02, 15, 0, 0, "none.af"}});
    ASSERT_EQ(environment().save("e.env"), 0);
    fake_dialogs fake;
    fake.replies = {false, true};
    gui g(fake.seam());
    g.window_main->show();
    g.analysis_batch.clear();
    g.analysis_batch.add_job("p.prop", "e.env", "big.csv", 500, 1000, 3500, 0.1, 1000, 10.1);
    struct escape {
        gui* g;
        int presses = 0;
        bool shown_after_no = false;
        static void look(void* data) {
            escape* e = static_cast<escape*>(data);
            const char* line = e->g->box_ba_progress->label();
            if (line == nullptr || std::string(line).find(" - point ") == std::string::npos) return;
            if (e->presses == 1) e->shown_after_no = e->g->window_main->shown() != 0;
            if (e->presses >= 2) return;
            ++e->presses;
            Fl::e_number = FL_SHORTCUT;
            Fl::e_keysym = FL_Escape;
            e->g->window_main->do_callback();
        }
    } esc{&g};
    Fl::add_check(escape::look, &esc);
    press(g.group_ba, "EXECUTE");
    Fl::remove_check(escape::look, &esc);
    ASSERT_EQ(fake.questions.size(), 2u);
    EXPECT_EQ(fake.questions[0], "A batch is running. Cancel it and close the window?");
    EXPECT_TRUE(esc.shown_after_no);
    EXPECT_FALSE(g.window_main->shown());
    EXPECT_TRUE(fake.messages.empty());
    const std::size_t rows = read_lines("big.csv").size() - 1;
    EXPECT_LT(rows, 1000000u);

    // No batch: Escape closes without a question.
    g.window_main->show();
    Fl::e_number = FL_SHORTCUT;
    Fl::e_keysym = FL_Escape;
    g.window_main->do_callback();
    EXPECT_FALSE(g.window_main->shown());
    EXPECT_EQ(fake.questions.size(), 2u);
    Fl::e_number = 0;
    Fl::e_keysym = 0;
}

}  // namespace
