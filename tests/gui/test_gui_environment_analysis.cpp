// The environment editor and the analysis tab: values reach the model only
// through "set", saves write the model, and an analysis fills the seven
// outputs and the six charts over the radius.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "chart_content.h"
#include "editor_fixtures.h"
#include "fake_dialogs.h"
#include "gui/gui.h"
#include "test_support.h"

namespace {

using Tabs = window_test;

// The same save is made before and after "set" to tell the model from the fields. The file holds
// one value per line in the order density, viscosity, rpm, velocity, so index 3 is the velocity.
TEST_F(Tabs, EnvironmentSaveWritesTheModelNotTheFields) {
    g->value_ee_velocity->value(20);
    fake.answer("before.env");
    g->button_ee_save_cb();
    // The field shows 20 by now, but the model still has its starting 10.
    EXPECT_EQ(read_lines("before.env")[3], "10");

    g->value_ee_rpm->value(123456.5);  // no range
    // One "set" takes over all four fields, including the velocity typed before the first save.
    // Density and viscosity were not edited and must come through unchanged.
    g->button_ee_set_cb();
    EXPECT_EQ(g->env.velocity(), 20);
    EXPECT_EQ(g->env.rpm(), 123456.5);
    EXPECT_EQ(g->env.density(), 1.225);
    EXPECT_EQ(g->env.viscosity(), 1.7894e-05);
    fake.answer("after.env");
    g->button_ee_save_cb();
    std::vector<std::string> lines = read_lines("after.env");
    ASSERT_EQ(lines.size(), 4u);
    // The model keeps the .5, and only the text is rounded. 123456.5 is an exact tie at six digits
    // and goes to the even neighbour, 123456.
    EXPECT_EQ(lines[2], "123456");  // six significant digits
    EXPECT_EQ(lines[3], "20");
}

TEST_F(Tabs, EnvironmentLoadShowsTheFileAndCancelShowsTheModel) {
    write_file("e.env", "1.1\n1.8e-05\n2500\n12\n");
    g->value_ee_rpm->value(999);
    // No answer was given to the fake, so the dialog reports a cancel. The callback still
    // refreshes the fields from the model, which discards the typed 999.
    g->button_ee_load_cb();  // cancelled
    EXPECT_EQ(g->value_ee_rpm->value(), 3000);

    fake.answer("e.env");
    g->button_ee_load_cb();
    // Exact comparison holds because the file's text and the literal here read as the same double.
    EXPECT_EQ(g->value_ee_density->value(), 1.1);
    EXPECT_EQ(g->value_ee_viscosity->value(), 1.8e-05);
    EXPECT_EQ(g->value_ee_rpm->value(), 2500);
    EXPECT_EQ(g->value_ee_velocity->value(), 12);
    EXPECT_EQ(g->env.rpm(), 2500);
}

TEST_F(Tabs, RefreshRewritesTypedTextOfAnUnchangedValue) {
    // Text that reads as the stored number is still replaced by the model's.
    g->value_ee_velocity->input.value("10.00");
    // Writing to the inner input changes only the visible text; the stored numbers stay 10 and
    // 3000. A refresh that skipped equal numbers would leave this field blank.
    g->value_ee_rpm->input.value("");
    g->button_ee_load_cb();  // cancelled
    EXPECT_STREQ(g->value_ee_velocity->input.value(), "10");
    EXPECT_STREQ(g->value_ee_rpm->input.value(), "3000");
}

TEST_F(Tabs, ChartsStayFiniteWhenResultsAreNot) {
    // A viscosity of 0 makes every Reynolds number infinite.
    load_prop("three.prop");
    g->value_ee_viscosity->value(0);
    // The zero has to be set before the analysis, which reads the model and not the field.
    g->button_ee_set_cb();
    g->button_an_analyse_cb();
    const plot_frame fr = g->chart_an_rnr->frames()[0];
    EXPECT_TRUE(std::isfinite(fr.y.lo));
    EXPECT_TRUE(std::isfinite(fr.y.hi));
    const chart_content rnr = content(g->chart_an_rnr);
    // This loop would also pass on an empty chart; the count after it rules that out by requiring
    // all three stations among the points and the failed ones.
    for (double y : rnr.y) EXPECT_TRUE(std::isfinite(y));
    // Every station is there, as a point or as a failed station.
    EXPECT_EQ(rnr.x.size() + rnr.failed_x.size(), 3u);
}

TEST_F(Tabs, AnalysisFillsOutputsAndChartsHubToTip) {
    load_prop("three.prop");
    g->button_an_analyse_cb();
    // The sizes are asserted before any element is read, and the totals are rewound so that data()
    // refers to their single entry.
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
    // 3000 rpm is 50 turns per second, so with speed 10 and diameter 0.8 the ratio is 10 / 40 =
    // 0.25.
    EXPECT_EQ(t.adv_ratio(), 10 / (50 * 0.8));

    struct chart_row {
        Fl_Plot_Box* chart;
        double (*value)(const sta_res&);
    };
    // Each chart is paired with the getter whose values it must show. Lambdas without captures
    // convert to the plain function pointer in chart_row, and the error code is cast because the
    // charts hold doubles.
    const chart_row charts[] = {
        {g->chart_an_thrust, [](const sta_res& s) { return s.thrust(); }},
        {g->chart_an_torque, [](const sta_res& s) { return s.torque(); }},
        {g->chart_an_rnr, [](const sta_res& s) { return s.rnr(); }},
        {g->chart_an_aoa, [](const sta_res& s) { return s.aoa(); }},
        {g->chart_an_cl, [](const sta_res& s) { return s.cl(); }},
        {g->chart_an_error, [](const sta_res& s) { return double(s.error()); }},
    };
    for (const chart_row& c : charts) {
        SCOPED_TRACE(c.chart->label());
        const chart_content shown = content(c.chart);
        // Every station at its radius, hub to tip.
        EXPECT_EQ(shown.x, (std::vector<double>{0.1, 0.2, 0.3}));
        EXPECT_TRUE(shown.failed_x.empty());
        ASSERT_EQ(shown.y.size(), 3u);
        // The previous chart's pass leaves the cursor past the last station, so each pass starts
        // again at the hub. Index and cursor then advance together.
        g->sta_results.rewind();
        for (int i = 0; i < 3; ++i, g->sta_results.next_station())
            EXPECT_EQ(shown.y[i], c.value(g->sta_results.station()));
        const plot_frame fr = c.chart->frames()[0];
        // The vertical range must enclose the values, or points would fall outside the plot.
        for (double y : shown.y) {
            EXPECT_GE(y, fr.y.lo);
            EXPECT_LE(y, fr.y.hi);
        }
    }
    // The Reynolds number grows outwards.
    EXPECT_LT(content(g->chart_an_rnr).y[0], content(g->chart_an_rnr).y[2]);
}

// Three runs: a reference, one with a value typed but not set, and one after "set". The first two
// must agree exactly, which also shows that no results carry over from one run to the next.
TEST_F(Tabs, AnalysingTwiceGivesTheSameAndUsesOnlySetValues) {
    load_prop("three.prop");
    g->button_an_analyse_cb();
    double thrust = g->output_an_thrust->value();
    const double cl = content(g->chart_an_cl).y[1];
    g->value_ee_rpm->value(6000);  // typed, not set
    g->button_an_analyse_cb();
    EXPECT_EQ(g->output_an_thrust->value(), thrust);
    EXPECT_EQ(content(g->chart_an_cl).y[1], cl);
    EXPECT_EQ(content(g->chart_an_cl).y.size(), 3u);  // replaced, not appended

    // This takes over the 6000 typed earlier, so the next run differs.
    g->button_ee_set_cb();
    g->button_an_analyse_cb();
    EXPECT_NE(g->output_an_thrust->value(), thrust);
}

TEST_F(Tabs, OneStationGivesOneEntryPerChart) {
    // Two blades, diameter 0.5 and a single station at radius 0.2.
    write_prop("one.prop", "one", 2, 0.5, {{0.2, 0.03, 20, 0, 0, "a.af"}});
    load_prop("one.prop");
    g->button_an_analyse_cb();
    for (Fl_Plot_Box* c : {g->chart_an_thrust, g->chart_an_torque, g->chart_an_rnr, g->chart_an_aoa,
                           g->chart_an_cl, g->chart_an_error}) {
        EXPECT_EQ(content(c).x, (std::vector<double>{0.2})) << c->label();
        // One value still gets a range around it.
        const plot_frame fr = c->frames()[0];
        // A range running from 0.2 to 0.2 would have no width to scale by, so the limits must lie
        // strictly on either side.
        EXPECT_LT(fr.x.lo, 0.2);
        EXPECT_GT(fr.x.hi, 0.2);
        EXPECT_LT(fr.y.lo, fr.y.hi);
    }
    EXPECT_EQ(g->output_an_thrust->value(), 0);  // nothing to integrate
}

TEST_F(Tabs, MissingPolarShowsErrorFour) {
    // The airfoil file itself exists, but the polar it names is never written, so the propeller
    // loads and the failure appears only in the analysis.
    write_file("nopol.af", "x\na.dat\nmissing.pol\n");
    write_prop("two.prop", "two", 2, 0.8,
               {{0.1, 0.04, 30, 0, 0, "a.af"}, {0.3, 0.03, 16, 0, 0, "nopol.af"}});
    load_prop("two.prop");
    g->button_an_analyse_cb();
    // The good station at 0.1 keeps code 0 beside the failed one at 0.3. This chart is left out of
    // the loop below because it plots the failed station as an ordinary point with value 4.
    EXPECT_EQ(content(g->chart_an_error).y, (std::vector<double>{0, 4}));
    // The failed station has no value: it is marked, not charted as 0.
    for (Fl_Plot_Box* c : {g->chart_an_thrust, g->chart_an_torque, g->chart_an_rnr, g->chart_an_aoa,
                           g->chart_an_cl}) {
        EXPECT_EQ(content(c).x, (std::vector<double>{0.1})) << c->label();
        EXPECT_EQ(content(c).failed_x, (std::vector<double>{0.3})) << c->label();
    }
}

}  // namespace
