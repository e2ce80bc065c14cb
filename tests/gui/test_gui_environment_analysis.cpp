// The environment editor and the analysis tab: values reach the model only
// through "set", saves write the model, and an analysis fills the seven
// outputs and the six charts from hub to tip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "editor_fixtures.h"
#include "fake_dialogs.h"
#include "gui.h"
#include "test_support.h"

// The chart keeps its entries to itself; this reads them (access through an
// explicit instantiation, which the language allows for private members).
namespace {
struct chart_entries {
    using type = FL_CHART_ENTRY* Fl_Chart::*;
    friend type entries_of(chart_entries);
};
template <typename Tag, typename Tag::type member>
struct expose {
    friend typename Tag::type entries_of(Tag) { return member; }
};
}  // namespace
template struct expose<chart_entries, &Fl_Chart::entries>;

namespace {

const FL_CHART_ENTRY& entry(Fl_Chart* c, int i) { return (c->*entries_of(chart_entries()))[i]; }

std::string label(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

using Tabs = window_test;

TEST_F(Tabs, EnvironmentSaveWritesTheModelNotTheFields) {
    g->value_ee_velocity->value(20);
    fake.answer("before.env");
    g->button_ee_save_cb();
    EXPECT_EQ(read_lines("before.env")[3], "10");

    g->value_ee_rpm->value(123456.5);  // no range
    g->button_ee_set_cb();
    EXPECT_EQ(g->env.velocity(), 20);
    EXPECT_EQ(g->env.rpm(), 123456.5);
    EXPECT_EQ(g->env.density(), 1.225);
    EXPECT_EQ(g->env.viscosity(), 1.7894e-05);
    fake.answer("after.env");
    g->button_ee_save_cb();
    std::vector<std::string> lines = read_lines("after.env");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "123456");  // six significant digits
    EXPECT_EQ(lines[3], "20");
}

TEST_F(Tabs, EnvironmentLoadShowsTheFileAndCancelShowsTheModel) {
    write_file("e.env", "1.1\n1.8e-05\n2500\n12\n");
    g->value_ee_rpm->value(999);
    g->button_ee_load_cb();  // cancelled
    EXPECT_EQ(g->value_ee_rpm->value(), 3000);

    fake.answer("e.env");
    g->button_ee_load_cb();
    EXPECT_EQ(g->value_ee_density->value(), 1.1);
    EXPECT_EQ(g->value_ee_viscosity->value(), 1.8e-05);
    EXPECT_EQ(g->value_ee_rpm->value(), 2500);
    EXPECT_EQ(g->value_ee_velocity->value(), 12);
    EXPECT_EQ(g->env.rpm(), 2500);
}

TEST_F(Tabs, RefreshRewritesTypedTextOfAnUnchangedValue) {
    // Text that reads as the stored number is still replaced by the model's.
    g->value_ee_velocity->input.value("10.00");
    g->value_ee_rpm->input.value("");
    g->button_ee_load_cb();  // cancelled
    EXPECT_STREQ(g->value_ee_velocity->input.value(), "10");
    EXPECT_STREQ(g->value_ee_rpm->input.value(), "3000");
}

TEST_F(Tabs, ChartsStayFiniteWhenResultsAreNot) {
    // A viscosity of 0 makes every Reynolds number infinite.
    load_prop("three.prop");
    g->value_ee_viscosity->value(0);
    g->button_ee_set_cb();
    g->button_an_analyse_cb();
    double a = 0, b = 0;
    g->chart_an_rnr->bounds(&a, &b);
    EXPECT_TRUE(std::isfinite(a));
    EXPECT_TRUE(std::isfinite(b));
    EXPECT_EQ(g->chart_an_rnr->size(), 3);
}

TEST_F(Tabs, AnalysisFillsOutputsAndChartsHubToTip) {
    load_prop("three.prop");
    g->button_an_analyse_cb();
    ASSERT_EQ(g->sta_results.size(), 3);
    ASSERT_EQ(g->tot_results.size(), 1);
    g->tot_results.rewind();
    const tot_res& t = g->tot_results.data();
    EXPECT_EQ(g->output_an_thrust->value(), t.thrust());
    EXPECT_EQ(g->output_an_torque->value(), t.torque());
    EXPECT_EQ(g->output_an_power->value(), t.power());
    EXPECT_EQ(g->output_an_adv_ratio->value(), t.adv_ratio());
    EXPECT_EQ(g->output_an_eff->value(), t.eff());
    EXPECT_EQ(g->output_an_ct->value(), t.ct());
    EXPECT_EQ(g->output_an_cp->value(), t.cp());
    EXPECT_GT(t.thrust(), 0);
    EXPECT_EQ(t.adv_ratio(), 10 / (50 * 0.8));

    struct chart_row {
        Fl_Chart* chart;
        const char* format;
        double (*value)(const sta_res&);
    };
    const chart_row charts[] = {
        {g->chart_an_thrust, "%4.2f", [](const sta_res& s) { return s.thrust(); }},
        {g->chart_an_torque, "%4.2f", [](const sta_res& s) { return s.torque(); }},
        {g->chart_an_rnr, "%9.0f", [](const sta_res& s) { return s.rnr(); }},
        {g->chart_an_aoa, "%4.1f", [](const sta_res& s) { return s.aoa(); }},
        {g->chart_an_cl, "%4.2f", [](const sta_res& s) { return s.cl(); }},
    };
    for (const chart_row& c : charts) {
        SCOPED_TRACE(c.chart->label());
        ASSERT_EQ(c.chart->size(), 3);
        double largest = -1e300, smallest = 1e300;
        g->sta_results.rewind();
        for (int i = 0; i < 3; ++i, g->sta_results.next_station()) {
            double v = c.value(g->sta_results.station());
            EXPECT_FLOAT_EQ(entry(c.chart, i).val, v);
            EXPECT_EQ(entry(c.chart, i).str, label(c.format, v));
            EXPECT_EQ(entry(c.chart, i).col, unsigned(FL_BLACK));
            largest = std::max(largest, v);
            smallest = std::min(smallest, v);
        }
        double lower = 0, upper = 0;
        c.chart->bounds(&lower, &upper);
        EXPECT_EQ(lower, largest);  // largest first: the chart scales itself
        EXPECT_EQ(upper, smallest);
    }
    ASSERT_EQ(g->chart_an_error->size(), 3);
    EXPECT_STREQ(entry(g->chart_an_error, 0).str, "0");
    double lower = 0, upper = 0;
    g->chart_an_error->bounds(&lower, &upper);
    EXPECT_EQ(lower, 100);
    EXPECT_EQ(upper, 0);
    // Entries run hub to tip: the Reynolds number grows outwards.
    EXPECT_LT(entry(g->chart_an_rnr, 0).val, entry(g->chart_an_rnr, 2).val);
}

TEST_F(Tabs, AnalysingTwiceGivesTheSameAndUsesOnlySetValues) {
    load_prop("three.prop");
    g->button_an_analyse_cb();
    double thrust = g->output_an_thrust->value();
    float cl = entry(g->chart_an_cl, 1).val;
    g->value_ee_rpm->value(6000);  // typed, not set
    g->button_an_analyse_cb();
    EXPECT_EQ(g->output_an_thrust->value(), thrust);
    EXPECT_EQ(entry(g->chart_an_cl, 1).val, cl);
    EXPECT_EQ(g->chart_an_cl->size(), 3);  // replaced, not appended

    g->button_ee_set_cb();
    g->button_an_analyse_cb();
    EXPECT_NE(g->output_an_thrust->value(), thrust);
}

TEST_F(Tabs, OneStationGivesOneEntryPerChart) {
    write_prop("one.prop", "one", 2, 0.5, {{0.2, 0.03, 20, 0, 0, "a.af"}});
    load_prop("one.prop");
    g->button_an_analyse_cb();
    for (Fl_Chart* c : {g->chart_an_thrust, g->chart_an_torque, g->chart_an_rnr, g->chart_an_aoa,
                        g->chart_an_cl, g->chart_an_error}) {
        EXPECT_EQ(c->size(), 1) << c->label();
    }
    double lower = 0, upper = 0;
    g->chart_an_thrust->bounds(&lower, &upper);
    EXPECT_EQ(lower, upper);
    EXPECT_EQ(g->output_an_thrust->value(), 0);  // nothing to integrate
}

TEST_F(Tabs, MissingPolarShowsErrorFour) {
    write_file("nopol.af", "x\na.dat\nmissing.pol\n");
    write_prop("two.prop", "two", 2, 0.8,
               {{0.1, 0.04, 30, 0, 0, "a.af"}, {0.3, 0.03, 16, 0, 0, "nopol.af"}});
    load_prop("two.prop");
    g->button_an_analyse_cb();
    ASSERT_EQ(g->chart_an_error->size(), 2);
    EXPECT_EQ(entry(g->chart_an_error, 0).val, 0);
    EXPECT_EQ(entry(g->chart_an_error, 1).val, 4);
    EXPECT_STREQ(entry(g->chart_an_error, 1).str, "4");
}

}  // namespace
