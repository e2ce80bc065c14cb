// Plots of results: the figures built from the records (curves per rpm, gaps,
// failed points), ticks, ranges and the mapping to pixels, and the files
// drawn from a results file: the SVG is parsed for its curves and labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/results.h"
#include "core/textio.h"
#include "plot/plot.h"
#include "test_support.h"

namespace {

// Missing values in the records are NaN. NaN compares unequal even to itself, so the tests
// recognise a missing value by the gap it leaves in a curve and not by comparing numbers.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// A record of which only rpm, velocity, J, thrust, Ct and errors matter.
tot_res row(double rpm, double v, double j, double thrust, double ct, int errors = 0) {
    // The fixed numbers fill torque, power, efficiency and Cp with finite values. A row therefore
    // leaves a gap in a panel only through the arguments that the caller chose as NaN, infinite or
    // failed.
    return tot_res(rpm, v, thrust, 0.1, 50, j, 0.5, ct, 0.04, errors);
}

// Segments are compared by their x alone, with exact equality. That works because rpm, velocity, J
// and radius reach the figure as they stand in the record, without any arithmetic.
std::vector<double> xs(const std::vector<plot_point>& seg) {
    std::vector<double> out;
    for (const plot_point& p : seg) out.push_back(p.x);
    return out;
}

// --- figures ---

TEST(ResultsFigure, OneCurvePerRpmWithGapsAndFailedPoints) {
    // Followed for Ct at 3000 rpm: J 0.1 is a point, 0.3 failed, the NaN row has no value, 0.7 is
    // a point and 0.9 failed. That gives the two segments {0.1} and {0.7}, although the last row
    // comes after the rows of 4000 rpm.
    const std::vector<tot_res> rows = {
        row(3000, 1, 0.1, 5, 0.12),      row(3000, 3, 0.3, 4, 0.10, 2),
        row(3000, 5, nan, nan, nan),     row(3000, 7, 0.7, 1, 0.02),
        row(4000, 1, 0.075, 9, 0.12),    row(nan, 2, 0.2, 2, 0.2),  // no rpm: no curve
        row(4000, 3, 0.225, 8, inf),     row(4000, 5, 0.375, 6, 0.09),
        row(3000, 9, 0.9, -1, -0.01, 4),  // back to 3000 rpm: same curve
    };
    const plot_figure all = results_figure(rows, plot_quantity::overview);
    ASSERT_EQ(all.panels.size(), 5u);
    EXPECT_EQ(all.style, plot_style::page);
    const char* const titles[] = {"thrust coefficient", "power coefficient", "efficiency", "thrust",
                                  "power"};
    // Every panel must show the same two curves in the same order, even where a curve has gaps.
    // The row without rpm must not add a third one.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(all.panels[i].title, titles[i]);
        ASSERT_EQ(all.panels[i].curves.size(), 2u);
        EXPECT_EQ(all.panels[i].curves[0].name, "3000 rpm");
        EXPECT_EQ(all.panels[i].curves[1].name, "4000 rpm");
    }

    const plot_panel& ct = all.panels[0];
    EXPECT_EQ(ct.x_label, "advance ratio J [-]");
    EXPECT_EQ(ct.y_label, "Ct [-]");
    // The rows with failed stations (J 0.3 and 0.9) have no value: gaps,
    // marked on the axis; the NaN row splits 3000 rpm too; the infinite Ct
    // splits 4000 rpm.
    ASSERT_EQ(ct.curves[0].segments.size(), 2u);
    EXPECT_EQ(xs(ct.curves[0].segments[0]), (std::vector<double>{0.1}));
    EXPECT_EQ(xs(ct.curves[0].segments[1]), (std::vector<double>{0.7}));
    // The NaN row has an error count of 0, so it is a gap without a mark. Only the rows that
    // report failed stations are listed here.
    EXPECT_EQ(ct.failed_x, (std::vector<double>{0.3, 0.9}));
    ASSERT_EQ(ct.curves[1].segments.size(), 2u);
    EXPECT_EQ(xs(ct.curves[1].segments[0]), (std::vector<double>{0.075}));
    EXPECT_EQ(xs(ct.curves[1].segments[1]), (std::vector<double>{0.375}));

    // Thrust over velocity: the 4000 rpm row with infinite Ct is a point here.
    const plot_panel& thrust = all.panels[3];
    EXPECT_EQ(thrust.x_label, "velocity [m/s]");
    EXPECT_EQ(thrust.y_label, "thrust [N]");
    // The gaps are decided for each quantity on its own: the thrusts 9, 8 and 6 N are finite, so
    // the infinite Ct of the middle row does not break this curve.
    ASSERT_EQ(thrust.curves[1].segments.size(), 1u);
    EXPECT_EQ(xs(thrust.curves[1].segments[0]), (std::vector<double>{1, 3, 5}));

    const plot_figure one = results_figure(rows, plot_quantity::power);
    ASSERT_EQ(one.panels.size(), 1u);
    EXPECT_EQ(one.panels[0].y_label, "power [W]");
    // Without records the panels still exist and merely hold no curves, so a caller may index them
    // without checking for empty input.
    EXPECT_TRUE(results_figure({}, plot_quantity::overview).panels[0].curves.empty());
}

TEST(StationFigure, FailedStationsAreGapsMarkedOnTheAxisNeverZeros) {
    // The first number of a row is the radius. In sta_res the thrust comes first, the Reynolds
    // number third, cl fifth and the error code last; the failed station carries zeros that must
    // not reach a curve.
    const std::vector<station_row> rows = {
        {0.05, 0.03, 30, sta_res(2, 0.1, 40000, 5, 0.6, 0)},
        {0.10, 0.03, 25, sta_res(4, 0.2, 60000, 4, 0.7, 0)},
        {0.15, 0.03, 20, sta_res(0, 0, 0, 0, 0, 4)},  // polar missing
        {0.20, 0.03, 15, sta_res(8, 0.4, inf, 2, 0.9, 0)},
        {0.25, 0.02, 12, sta_res(9, 0.5, 90000, 1, 1.0, 0)},
    };
    const plot_figure cl = station_figure(rows, station_quantity::cl);
    EXPECT_EQ(cl.style, plot_style::strip);
    ASSERT_EQ(cl.panels.size(), 1u);
    const plot_panel& p = cl.panels[0];
    EXPECT_EQ(p.title, "cl");
    EXPECT_EQ(p.x_label, "radius [m]");
    EXPECT_FALSE(p.x_numbers);  // the error chart below numbers the radius
    EXPECT_EQ(p.failed_x, (std::vector<double>{0.15}));
    // Only the failed station at 0.15 m breaks the cl curve. The station at 0.20 m has an infinite
    // Reynolds number but a finite cl of 0.9, so it starts the second segment.
    ASSERT_EQ(p.curves[0].segments.size(), 2u);
    EXPECT_EQ(xs(p.curves[0].segments[0]), (std::vector<double>{0.05, 0.1}));
    EXPECT_EQ(xs(p.curves[0].segments[1]), (std::vector<double>{0.2, 0.25}));
    EXPECT_EQ(p.curves[0].segments[1][0].y, 0.9);

    // An infinite Reynolds number leaves a gap of its own.
    const plot_figure rnr_chart = station_figure(rows, station_quantity::rnr);
    const plot_panel& rnr = rnr_chart.panels[0];
    // The failed station at 0.15 m and the infinite value at 0.20 m lie side by side and make one
    // wide gap, not an empty segment between two gaps. The second segment is the last station
    // alone.
    ASSERT_EQ(rnr.curves[0].segments.size(), 2u);
    EXPECT_EQ(xs(rnr.curves[0].segments[1]), (std::vector<double>{0.25}));

    const plot_figure err_chart = station_figure(rows, station_quantity::error);
    const plot_panel& err = err_chart.panels[0];
    EXPECT_TRUE(err.spikes);
    EXPECT_TRUE(err.x_numbers);
    // Here the error code is the plotted value, so a failed station is a point like the others:
    // five stations give one unbroken segment, with the code 4 in the middle.
    ASSERT_EQ(err.curves[0].segments.size(), 1u);
    EXPECT_EQ(err.curves[0].segments[0].size(), 5u);
    EXPECT_EQ(err.curves[0].segments[0][2].y, 4);
    // The frame of the error chart runs from 0 to beyond 4 whatever the codes.
    const plot_frame fr = layout(station_figure(rows, station_quantity::error), 600, 60)[0];
    EXPECT_EQ(fr.y.lo, 0);
    EXPECT_GT(fr.y.hi, 4);
}

// A full record: rpm, velocity, thrust, power and the failed stations; J,
// Ct and Cp follow from a propeller of 0.25 m at density 1.225.
tot_res point(double rpm, double v, double thrust, double power, int errors = 0) {
    // n is in revolutions per second, so the torque is power / (2 pi n) and J is v / (n d). At
    // 9000 rpm n is 150 and n d is 37.5 m/s, which puts 6 m/s at J = 0.16.
    const double n = rpm / 60, d = 0.25;
    return tot_res(rpm, v, thrust, power / (2 * 3.14159265358979 * n), power, v / (n * d),
                   thrust * v / power, thrust / (1.225 * n * n * std::pow(d, 4)),
                   power / (1.225 * n * n * n * std::pow(d, 5)), errors);
}

TEST(ResultsFigure, EfficiencyOnlyWherePropulsiveOtherPointsMarked) {
    // At 9000 rpm: propulsive, propulsive, braking, windmilling, all
    // stations failed (the summation gives zeros), propulsive.
    const std::vector<tot_res> rows = {
        point(9000, 2, 14, 300),
        point(9000, 6, 11, 280),
        point(9000, 10, -2, 40),
        point(9000, 14, -6, -30),
        tot_res(9000, 18, 0, 0, 0, 0.533, nan, 0, 0, 12),
        point(9000, 20, 1, 20),
    };
    const plot_figure f = results_figure(rows, plot_quantity::overview);
    struct panel_case {
        // Index into the panels of the overview, in their fixed order: Ct, Cp, efficiency, thrust,
        // power.
        int panel;
        std::vector<std::vector<double>> segments;  // x of each segment
    };
    // This is n d in m/s at 9000 rpm, not J itself: dividing a velocity by it gives the expected
    // J.
    const double j = 9000.0 / 60 * 0.25;
    const panel_case cases[] = {
        // Ct: every point with a value; the failed one is a gap.
        {0, {{2 / j, 6 / j, 10 / j, 14 / j}, {20 / j}}},
        // Efficiency: only the propulsive points.
        {2, {{2 / j, 6 / j}, {20 / j}}},
        // Thrust over velocity: the failed point is no 0 N but a gap.
        {3, {{2, 6, 10, 14}, {20}}},
    };
    for (const panel_case& c : cases) {
        SCOPED_TRACE(f.panels[c.panel].title);
        const plot_curve& curve = f.panels[c.panel].curves.at(0);
        ASSERT_EQ(curve.segments.size(), c.segments.size());
        // The sizes are asserted before each level of indexing, so a wrong number of segments or
        // points ends the test instead of reading past the end of a vector.
        for (std::size_t k = 0; k < c.segments.size(); ++k) {
            ASSERT_EQ(curve.segments[k].size(), c.segments[k].size());
            for (std::size_t i = 0; i < c.segments[k].size(); ++i)
                EXPECT_NEAR(curve.segments[k][i].x, c.segments[k][i], 1e-12);
        }
        // The failed row is marked in each of these panels, the efficiency panel included, where
        // it must not be mistaken for a braking or windmilling point.
        EXPECT_EQ(f.panels[c.panel].failed_x.size(), 1u);
    }
    const plot_panel& eff = f.panels[2];
    ASSERT_EQ(eff.braking_x.size(), 1u);
    EXPECT_NEAR(eff.braking_x[0], 10 / j, 1e-12);
    ASSERT_EQ(eff.windmilling_x.size(), 1u);
    EXPECT_NEAR(eff.windmilling_x[0], 14 / j, 1e-12);
    EXPECT_TRUE(f.panels[0].braking_x.empty());  // only efficiency needs them

    struct kind_case {
        double thrust, power;
        point_kind kind;
    };
    // The border cases fix the order of the decisions. Zero thrust at positive power already
    // counts as braking, and so does negative thrust at zero power. Negative power means
    // windmilling whatever the sign of the thrust, and a NaN thrust leaves the kind unknown.
    for (const kind_case& k :
         {kind_case{1, 1, point_kind::propulsive}, kind_case{0, 1, point_kind::braking},
          kind_case{-1, 0, point_kind::braking}, kind_case{1, -1, point_kind::windmilling},
          kind_case{-1, -1, point_kind::windmilling}, kind_case{nan, 1, point_kind::unknown}})
        EXPECT_EQ(kind_of(tot_res(3000, 5, k.thrust, 0, k.power, 0, 0, 0, 0, 0)), k.kind)
            << k.thrust << " " << k.power;
}

// With every velocity at 0, J is 0 in each row and a curve per rpm would shrink to a single point.
// The automatic axis then takes the rpm as x and names the curve by its velocity. The efficiency,
// 0 throughout, gets no panel, so four of the five remain.
TEST(ResultsFigure, StaticSweepIsPlottedOverTheRpm) {
    std::vector<tot_res> rows;
    for (double rpm = 3000; rpm <= 9000; rpm += 1000)
        rows.push_back(point(rpm, 0, rpm * 1e-3, rpm * 0.02));
    plot_options o;  // automatic axis
    const plot_figure f = results_figure(rows, plot_quantity::overview, o);
    std::vector<std::string> titles;
    for (const plot_panel& p : f.panels) titles.push_back(p.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"thrust coefficient", "power coefficient", "thrust",
                                                "power"}));
    for (const plot_panel& p : f.panels) {
        SCOPED_TRACE(p.title);
        EXPECT_EQ(p.x_label, "rpm [1/min]");
        ASSERT_EQ(p.curves.size(), 1u);
        EXPECT_EQ(p.curves[0].name, "0 m/s");
        ASSERT_EQ(p.curves[0].segments.size(), 1u);
        EXPECT_EQ(xs(p.curves[0].segments[0]),
                  (std::vector<double>{3000, 4000, 5000, 6000, 7000, 8000, 9000}));
    }
    // Panel 2 is the thrust here, as the efficiency panel is left out, and point 6 is 9000 rpm:
    // 9000 * 1e-3 = 9 N.
    EXPECT_DOUBLE_EQ(f.panels[2].curves[0].segments[0][6].y, 9);
    // Asked for, the usual axes: everything at J = 0.
    o.x = plot_x::usual;
    EXPECT_EQ(results_figure(rows, plot_quantity::ct, o).panels[0].x_label, "advance ratio J [-]");
    o.x = plot_x::velocity;
    EXPECT_EQ(results_figure(rows, plot_quantity::ct, o).panels[0].x_label, "velocity [m/s]");
}

TEST(ResultsFigure, ManyRpmGetAColourScaleFewALegend) {
    // The counts 16 and 17 are neighbours, to catch an error by one at the limit. The limit itself
    // is read from plot_options below, and a count equal to it still gets a legend.
    for (int count : {3, 16, 17, 453}) {
        SCOPED_TRACE(count);
        std::vector<tot_res> rows;
        for (int i = 0; i < count; ++i)
            for (double v : {1.0, 5.0}) rows.push_back(point(1000 + 20.0 * i, v, 5, 50));
        const plot_figure f = results_figure(rows, plot_quantity::ct, plot_options());
        const bool scale = count > plot_options().max_legend_curves;
        EXPECT_EQ(f.has_scale, scale);
        ASSERT_EQ(f.panels[0].curves.size(), std::size_t(count));
        const plot_curve& last = f.panels[0].curves.back();
        EXPECT_EQ(last.in_legend, !scale);
        // A shade runs from 0 for the lowest rpm to 1 for the highest, while -1 says that the
        // curve has no place on a scale and takes a colour of its own.
        EXPECT_EQ(last.shade, scale ? 1.0 : -1.0);
        if (scale) {
            EXPECT_EQ(f.panels[0].curves.front().shade, 0.0);
            EXPECT_EQ(f.scale.lo, 1000);
            // The scale ends at the outermost rpm without any margin: 453 curves run from 1000 to
            // 1000 + 20 * 452 = 10040.
            EXPECT_EQ(f.scale.hi, 1000 + 20.0 * (count - 1));
            EXPECT_EQ(f.scale.label, "rpm [1/min]");
        }
    }
}

TEST(ResultsFigure, OverlayColoursEachFileWithOneLegendEntry) {
    // The first file holds two rpm and the second one, so a panel gets three curves, in the order
    // of the files and then of the rpm within a file.
    const std::vector<plot_source> sources = {
        {"a.csv", {point(3000, 2, 5, 50), point(3000, 4, 4, 45), point(4000, 2, 8, 90)}},
        {"b.csv", {point(3000, 2, 6, 55), point(3000, 4, 5, 50)}},
    };
    plot_options o;
    o.title = "APC 10x7, tip loss";
    const plot_figure f = overlay_figure(sources, plot_quantity::overview, o);
    EXPECT_EQ(f.title, "APC 10x7, tip loss");
    ASSERT_EQ(f.panels.size(), 5u);
    const std::vector<plot_curve>& cs = f.panels[0].curves;
    ASSERT_EQ(cs.size(), 3u);
    EXPECT_EQ(cs[0].name, "a.csv");
    EXPECT_EQ(cs[0].colour, 0);
    // Both curves of a file share its colour, but only the first of them enters the legend.
    // Otherwise a file would be listed once for each of its rpm.
    EXPECT_TRUE(cs[0].in_legend);
    EXPECT_EQ(cs[1].colour, 0);
    EXPECT_FALSE(cs[1].in_legend);
    EXPECT_EQ(cs[2].name, "b.csv");
    EXPECT_EQ(cs[2].colour, 1);
    EXPECT_TRUE(cs[2].in_legend);
}

TEST(Thinning, KeepsTheExtremesOfEveryPixelColumnInOrder) {
    std::vector<plot_point> seg;
    // About 667 points fall into each of the 300 columns. The single spike of 5.0 and the single
    // failed point would be lost by a thinning that merely took every n-th point.
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        const double x = i / double(n);
        seg.push_back({x, std::sin(x * 377.0) + (i == 123457 ? 5.0 : 0.0), i == 4321, false});
    }
    const int columns = 300;
    const std::vector<plot_point> thin = thin_points(seg, 0, 1, columns);
    // The bound is 300 * 4 + 2 = 1202 points, however many went in.
    EXPECT_LE(thin.size(), std::size_t(columns) * 4 + 2);
    auto lowest = [](const std::vector<plot_point>& v) {
        return std::min_element(v.begin(), v.end(), [](auto& a, auto& b) { return a.y < b.y; })->y;
    };
    auto highest = [](const std::vector<plot_point>& v) {
        return std::max_element(v.begin(), v.end(), [](auto& a, auto& b) { return a.y < b.y; })->y;
    };
    EXPECT_EQ(lowest(thin), lowest(seg));
    EXPECT_EQ(highest(thin), highest(seg));  // the spike of one point stays
    EXPECT_EQ(thin.front().x, seg.front().x);
    EXPECT_EQ(thin.back().x, seg.back().x);
    // The points kept must stay in order of x, since the curve is drawn through them in sequence
    // and would otherwise run back within a column.
    EXPECT_TRUE(
        std::is_sorted(thin.begin(), thin.end(), [](auto& a, auto& b) { return a.x < b.x; }));
    EXPECT_EQ(std::count_if(thin.begin(), thin.end(), [](auto& p) { return p.failed; }), 1);
    // Few points stay as they are.
    const std::vector<plot_point> few(seg.begin(), seg.begin() + 1000);
    EXPECT_EQ(thin_points(few, 0, 1, columns).size(), 1000u);
}

TEST(StationFigure, NoLoadStationsAreMarkedGapsExtendedOnesMarkedPoints) {
    std::vector<station_row> rows = {
        {0.02, 0.03, 30, sta_res(0, 0, 0, 0, 0, 0)},  // hub: no load with tip loss
        {0.06, 0.03, 25, sta_res(4, 0.2, 60000, 4, 0.7, 0)},
        {0.10, 0.03, 20, sta_res(6, 0.3, 70000, 25, 1.1, 0)},
        {0.127, 0.02, 12, sta_res(0, 0, 0, 0, 0, 0)},  // tip
    };
    // The results of the hub and the tip are zeros with error code 0, so nothing in sta_res tells
    // them from a computed zero. The separate flag has to say that they carry no load.
    rows[0].no_load = rows[3].no_load = true;
    rows[2].res.extended(true);
    for (station_quantity q : {station_quantity::thrust, station_quantity::rnr,
                               station_quantity::aoa, station_quantity::cl}) {
        const plot_panel p = station_figure(rows, q).panels[0];
        SCOPED_TRACE(p.title);
        // No-load stations have a list of their own, apart from the failed ones, and their zeros
        // must not appear as points of the curve.
        EXPECT_EQ(p.no_load_x, (std::vector<double>{0.02, 0.127}));
        EXPECT_TRUE(p.failed_x.empty());
        ASSERT_EQ(p.curves[0].segments.size(), 1u);
        EXPECT_EQ(xs(p.curves[0].segments[0]), (std::vector<double>{0.06, 0.10}));
        EXPECT_FALSE(p.curves[0].segments[0][0].extended);
        // An extended station keeps its value and its place in the segment. The flag travels with
        // the point, so that it can be marked without breaking the curve.
        EXPECT_TRUE(p.curves[0].segments[0][1].extended);
    }
}

// --- layout and mapping ---

TEST(Ticks, StepIsOneTwoOrFiveTimesAPowerOfTen) {
    struct tick_case {
        double lo, hi;
        int max_ticks;
        double step;
    };
    // The step is the smallest one that does not exceed the number of ticks. For 0..10 with at
    // most 6, a step of 1 would need 11 ticks, while 2 gives 0, 2, 4, 6, 8, 10. For 0..1 with at
    // most 1, a step of 1 still hits both ends, so the answer is 2.
    const tick_case cases[] = {
        {0, 10, 11, 1},
        {0, 10, 6, 2},
        {0, 10, 3, 5},
        {0, 10, 2, 10},
        {-0.05, 0.13, 4, 0.05},
        {0.02, 0.127, 6, 0.02},
        {39000, 91000, 3, 20000},
        {0, 4.5, 2, 5},
        {-1e-9, 1e-9, 3, 1e-9},
        {0, 1, 2, 1},
        {0, 1, 1, 2},
    };
    for (const tick_case& c : cases) {
        SCOPED_TRACE(fmt_g(c.lo) + ".." + fmt_g(c.hi) + " max " + std::to_string(c.max_ticks));
        const double step = tick_step(c.lo, c.hi, c.max_ticks);
        EXPECT_NEAR(step, c.step, c.step * 1e-9);
        // Counts the multiples of the step within the range. For 39000..91000 and 20000 it is
        // floor(4.55) - ceil(1.95) + 1 = 4 - 2 + 1 = 3. The 1e-9 keeps a tick that lies right on
        // an end from being lost to rounding.
        const double ticks = std::floor(c.hi / step + 1e-9) - std::ceil(c.lo / step - 1e-9) + 1;
        EXPECT_LE(ticks, c.max_ticks);
    }
}

TEST(Ranges, SpanWidenedNonFiniteIgnoredDegenerateGivenWidth) {
    // The finite values span 1 to 3, and a tenth of that span, 0.2, is added at each end: 0.8 to
    // 3.2.
    const plot_range r = axis_range({2, nan, 1, inf, 3}, 0.1);
    EXPECT_DOUBLE_EQ(r.lo, 0.8);
    EXPECT_DOUBLE_EQ(r.hi, 3.2);
    // A single value has no span, and a tenth of nothing would leave a range of zero width, which
    // cannot be mapped to pixels. The range must therefore reach beyond the value on both sides.
    const plot_range one = axis_range({5}, 0.1);
    EXPECT_LT(one.lo, 5);
    EXPECT_GT(one.hi, 5);
    // Zero is a case of its own, because a width taken in proportion to the value would be zero
    // again.
    const plot_range zero = axis_range({0, 0}, 0.1);
    EXPECT_LT(zero.lo, 0);
    EXPECT_GT(zero.hi, 0);
    // With no finite value at all the range falls back to 0..1, so that an empty panel can still
    // be drawn.
    const plot_range none = axis_range({nan}, 0.1);
    EXPECT_EQ(none.lo, 0);
    EXPECT_EQ(none.hi, 1);
}

TEST(Layout, PanelsLieInsideTheImageApartAndMapTheirRange) {
    const std::vector<tot_res> rows = {row(3000, 1, 0.1, 5, 0.12), row(3000, 9, 0.9, -1, -0.01),
                                       row(5000, 1, 0.05, 9, 0.13)};
    for (plot_quantity q : {plot_quantity::overview, plot_quantity::ct}) {
        const plot_figure f = results_figure(rows, q);
        const std::vector<plot_frame> frames = layout(f, 1200, 800);
        // Frames and panels correspond by index, so there must be one frame for each panel.
        ASSERT_EQ(frames.size(), f.panels.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const plot_frame& a = frames[i];
            EXPECT_GE(a.left, 0);
            EXPECT_LE(a.right, 1200);
            EXPECT_GE(a.top, 0);
            EXPECT_LE(a.bottom, 800);
            EXPECT_GT(a.right - a.left, 200);
            EXPECT_GT(a.bottom - a.top, 200);
            // The range maps onto the plot area's edges, y upwards.
            EXPECT_DOUBLE_EQ(a.px(a.x.lo), a.left);
            EXPECT_DOUBLE_EQ(a.px(a.x.hi), a.right);
            // Pixel rows count downwards from the top of the image, so the lowest value belongs to
            // the bottom edge, which has the larger pixel number.
            EXPECT_DOUBLE_EQ(a.py(a.y.lo), a.bottom);
            EXPECT_DOUBLE_EQ(a.py(a.y.hi), a.top);
            // Each pair of frames is compared once. Two rectangles are apart when one lies wholly
            // beside or above the other; touching edges are allowed.
            for (std::size_t j = 0; j < i; ++j) {
                const plot_frame& b = frames[j];
                EXPECT_TRUE(a.left >= b.right || b.left >= a.right || a.top >= b.bottom ||
                            b.top >= a.bottom);
            }
        }
    }
    // Ct over J: every value inside the range.
    const plot_frame ct = layout(results_figure(rows, plot_quantity::ct), 1200, 800)[0];
    // Strict comparisons: the data span J 0.05 to 0.9 and Ct -0.01 to 0.13, and the margin must
    // keep the outermost points off the frame.
    EXPECT_LT(ct.x.lo, 0.05);
    EXPECT_GT(ct.x.hi, 0.9);
    EXPECT_LT(ct.y.lo, -0.01);
    EXPECT_GT(ct.y.hi, 0.13);
}

TEST(Layout, EfficiencyIsScaledToItsMeaningfulValues) {
    std::vector<tot_res> rows;
    // Thrust and power are 1 in each row, so all five count as propulsive and pass the filter by
    // kind. The values 40 and -30 must be kept out of the range by their size alone, or they would
    // flatten the other three.
    for (double eff : {0.2, 0.5, 0.7, 40.0, -30.0})
        rows.emplace_back(3000, 1, 1, 1, 1, 0.5, eff, 0.1, 0.1, 0);
    const plot_frame fr = layout(results_figure(rows, plot_quantity::efficiency), 900, 600)[0];
    EXPECT_LT(fr.y.lo, 0.2);
    EXPECT_GT(fr.y.lo, -1);
    EXPECT_GT(fr.y.hi, 0.7);
    EXPECT_LT(fr.y.hi, 1.1);
}

// --- drawing ---

// A results file of three rpm at seven velocities, 4000 rpm with a NaN row
// in the middle and 5000 rpm with a point with failed stations.
void write_results(const std::string& file) {
    results list;
    list.clear();
    for (double rpm : {3000.0, 4000.0, 5000.0}) {
        const double n = rpm / 60, d = 0.25;
        for (int i = 0; i < 7; ++i) {
            // The velocities are 1, 3, ... 13 m/s. At 3000 rpm, the slowest, J reaches 13 / 12.5 =
            // 1.04, where Ct is still 0.016 and Cp 0.029. Thrust and power thus stay positive, and
            // the efficiency panel shows the same points as the others.
            const double v = 2.0 * i + 1;
            const double j = v / (n * d);
            // Row 3 of 7 leaves three points on either side. Both parts are then longer than two
            // points, which is what svg_elements needs to report them as curves.
            if (rpm == 4000 && i == 3) {
                list.add_data(rpm, v, nan, nan, nan, nan, nan, nan, nan, 0);
                continue;
            }
            const double ct = 0.12 - 0.1 * j, cp = 0.05 - 0.02 * j;
            const double thrust = ct * 1.225 * n * n * std::pow(d, 4);
            const double power = cp * 1.225 * n * n * n * std::pow(d, 5);
            list.add_data(rpm, v, thrust, 0.01, power, j, ct * j / cp, ct, cp,
                          rpm == 5000 && i == 2 ? 3 : 0);
        }
    }
    // A failure here ends only this helper, not the test that called it. The ASSERT macros also
    // require that the function returns void.
    ASSERT_EQ(list.save_csv(file), 0);
}

// What the SVG holds, read with Python's XML parser: one line per element,
// "curve <stroke> <points> <first x> <first y>" for every polyline or path
// of more than two points and "text <content>" for every text element.
std::vector<std::string> svg_elements(const std::string& svg) {
    // The script drops lines of two points, which keeps axes and ticks out of the curves. It puts
    // the stroke in lower case to match hex(), and it checks the root element, so a file that is
    // not SVG ends in an error status.
    write_file("read_svg.py",
               "import sys, xml.etree.ElementTree as ET\n"
               "ns = '{http://www.w3.org/2000/svg}'\n"
               "root = ET.parse(sys.argv[1]).getroot()\n"
               "assert root.tag == ns + 'svg'\n"
               "for e in root.iter():\n"
               "    if e.tag in (ns + 'polyline', ns + 'path') and e.get('points'):\n"
               "        pts = e.get('points').split()\n"
               "        if len(pts) > 2:\n"
               "            x, y = pts[0].split(',')\n"
               "            print('curve', e.get('stroke').lower(), len(pts), x, y)\n"
               "    elif e.tag == ns + 'text':\n"
               "        print('text', ''.join(e.itertext()))\n");
    const std::string command = "/usr/bin/python3 read_svg.py " + svg + " > svg.txt";
    // Python ends with a non-zero status when the XML cannot be parsed or the assertion fails. The
    // empty result then stands for an unreadable file.
    if (std::system(command.c_str()) != 0) return {};
    return read_lines("svg.txt");
}

std::string hex(unsigned colour) {
    char text[16];
    // Padding to six digits matters for colours without much red: 0x00ff00 must become #00ff00 and
    // not #ff00.
    std::snprintf(text, sizeof text, "#%06x", colour);
    return text;
}

TEST(PlotFile, SvgHoldsOneCurvePerRpmAndPanelAndTextLabels) {
    scratch_dir dir;
    write_results("r.csv");
    std::string error;
    ASSERT_EQ(plot_results_file("r.csv", "r.svg", error), plot_done) << error;
    EXPECT_TRUE(error.empty());
    const std::vector<std::string> lines = svg_elements("r.svg");
    ASSERT_FALSE(lines.empty());

    std::map<std::string, int> curves;  // stroke -> polylines
    std::vector<std::string> texts;
    std::vector<double> first_x, first_y;  // first polyline of the first colour
    for (const std::string& l : lines) {
        std::istringstream in(l);
        std::string kind;
        in >> kind;
        if (kind == "curve") {
            std::string stroke;
            int n = 0;
            double x = 0, y = 0;
            in >> stroke >> n >> x >> y;
            ++curves[stroke];
            if (stroke == hex(curve_colour(0))) {
                first_x.push_back(x);
                first_y.push_back(y);
            }
        } else if (kind == "text") {
            // Cuts off "text " with its five characters and keeps the rest of the line. Reading on
            // with >> would stop at the first space within a label.
            texts.push_back(l.substr(5));
        }
    }
    // 3000 and 5000 rpm: one line in each of the five panels; 4000 rpm:
    // its NaN row splits each into two.
    EXPECT_EQ(curves[hex(curve_colour(0))], 5);
    EXPECT_EQ(curves[hex(curve_colour(1))], 10);
    // The failed third point splits 5000 rpm as well, into two and four points. The part of two
    // points falls below the limit of svg_elements, which leaves one curve per panel.
    EXPECT_EQ(curves[hex(curve_colour(2))], 5);
    EXPECT_EQ(curves.size(), 3u);  // nothing else is drawn as a line of many points

    auto has = [&texts](const std::string& t) {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    };
    for (const char* label : {"advance ratio J [-]", "velocity [m/s]", "Ct [-]", "Cp [-]",
                              "efficiency [-]", "thrust [N]", "power [W]", "thrust coefficient",
                              "3000 rpm", "4000 rpm", "5000 rpm", "failed stations", "×"})
        EXPECT_TRUE(has(label)) << label;
    // The texts stand in the file as plain UTF-8, not as character references.
    const std::string raw = read_file("r.svg");
    EXPECT_NE(raw.find(">advance ratio J [-]</tspan>"), std::string::npos);
    EXPECT_NE(raw.find(">×</tspan>"), std::string::npos);

    // The curve starts where the layout maps its first point (the SVG's y
    // axis points up from the bottom of the page).
    results list;
    // The records are loaded again from the file, so that the expected position comes from the
    // same numbers as the drawing, including any rounding in the CSV.
    ASSERT_EQ(list.load_csv("r.csv"), results_loaded);
    const plot_figure f = results_figure(list.records(), plot_quantity::overview);
    const plot_frame fr = layout(f, plot_file_width, plot_file_height)[0];
    const plot_point& p0 = f.panels[0].curves[0].segments[0][0];
    ASSERT_FALSE(first_x.empty());
    EXPECT_NEAR(first_x[0], fr.px(p0.x), 1.0);
    // The y from the SVG is turned over by the page height before it is compared with the mapping,
    // which counts downwards. One pixel of tolerance is left for the drawing.
    EXPECT_NEAR(plot_file_height - first_y[0], fr.py(p0.y), 1.0);
}

TEST(PlotFile, PngAndPdfByExtension) {
    scratch_dir dir;
    write_results("r.csv");
    std::string error;
    // The upper-case extension is deliberate: the format must be recognised whatever the case.
    ASSERT_EQ(plot_results_file("r.csv", "r.PNG", error), plot_done) << error;
    const std::string png = read_file("r.PNG");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Width and height from the PNG header, big-endian.
    auto be32 = [&png](std::size_t at) {
        unsigned v = 0;
        // The cast keeps bytes of 0x80 and above from being sign-extended where char is signed.
        // Width and height stand at bytes 16 and 20, after the signature of 8 bytes and the length
        // and type of the first chunk.
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    EXPECT_EQ(be32(16), unsigned(plot_file_width));
    EXPECT_EQ(be32(20), unsigned(plot_file_height));

    ASSERT_EQ(plot_results_file("r.csv", "r.pdf", error), plot_done) << error;
    EXPECT_EQ(read_file("r.pdf").substr(0, 5), "%PDF-");
}

TEST(PlotFile, FailuresAreReportedAndWriteNothing) {
    scratch_dir dir;
    write_results("r.csv");
    write_file("other.csv", "radius;chord\n0.1;0.02\n");
    struct failure_case {
        const char* csv;
        const char* out;
        int result;
        const char* said;  // part of the error text
    };
    // The cases cover the input, the extension and the output path in turn. A name without an
    // extension is refused just like an unknown one, and the message has to name the file or the
    // formats so that the user can act on it.
    const failure_case cases[] = {
        {"missing.csv", "a.svg", plot_no_file, "missing.csv"},
        {"other.csv", "b.svg", plot_not_results, "no results file"},
        {"r.csv", "c.txt", plot_unknown_format, ".png, .svg or .pdf"},
        {"r.csv", "d", plot_unknown_format, ".png, .svg or .pdf"},
        {"r.csv", "no/such/dir/e.svg", plot_cannot_write, "no/such/dir/e.svg"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(std::string(c.csv) + " -> " + c.out);
        std::string error;
        EXPECT_EQ(plot_results_file(c.csv, c.out, error), c.result);
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        EXPECT_FALSE(file_exists(c.out));
    }
}

TEST(PlotFile, EmptyAndAllNanResultsStillGiveAPlot) {
    scratch_dir dir;
    results list;
    list.clear();
    ASSERT_EQ(list.save_csv("empty.csv"), 0);
    // The list is still empty at this point, so the second file holds exactly one record, with rpm
    // and velocity but no results.
    list.add_data(3000, 1, nan, nan, nan, nan, nan, nan, nan, 0);
    ASSERT_EQ(list.save_csv("nan.csv"), 0);
    for (const char* csv : {"empty.csv", "nan.csv"}) {
        std::string error;
        EXPECT_EQ(plot_results_file(csv, "out.svg", error), plot_done) << csv << ": " << error;
        const std::vector<std::string> lines = svg_elements("out.svg");
        // The label shows that the axes are drawn even without a curve, and that a file without
        // records is not taken for a static sweep, which would have the rpm as its axis.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "text advance ratio J [-]"), lines.end());
    }
}

TEST(Render, PixelsOfAStripChartFollowTheMapping) {
    const std::vector<station_row> rows = {
        {0.1, 0.03, 30, sta_res(10, 0, 0, 0, 0.5, 0)},
        {0.2, 0.03, 20, sta_res(20, 0, 0, 0, 0.6, 0)},
        {0.3, 0.03, 10, sta_res(30, 0, 0, 0, 0.7, 0)},
    };
    const plot_figure f = station_figure(rows, station_quantity::thrust);
    const int w = 600, h = 85;
    std::vector<unsigned char> rgba;
    ASSERT_EQ(render_plot(f, w, h, 0xffffff, rgba), plot_done);
    ASSERT_EQ(rgba.size(), std::size_t(w * h * 4));
    const plot_frame fr = layout(f, w, h)[0];
    // Near the mapped pixel of the middle station, the curve's colour.
    const int cx = static_cast<int>(std::lround(fr.px(0.2)));
    // The thrusts 10, 20 and 30 N at even radii lie on a straight line, so the curve passes
    // through this pixel whether or not the station itself gets a symbol.
    const int cy = static_cast<int>(std::lround(fr.py(20)));
    const unsigned want = curve_colour(0);
    const int want_rgb[3] = {int(want >> 16), int((want >> 8) & 0xff), int(want & 0xff)};
    bool found = false;
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x) {
            // The pixels are stored row by row from the top, four bytes each. The cast comes first
            // so that the product is formed in std::size_t.
            const unsigned char* p = &rgba[(std::size_t(y) * w + x) * 4];
            bool same = true;
            // Smoothed edges mix the curve's colour with the background, hence a tolerance of 40
            // per channel and a search over 5 by 5 pixels instead of one exact match.
            for (int k = 0; k < 3; ++k) same = same && std::abs(p[k] - want_rgb[k]) < 40;
            found = found || same;
        }
    EXPECT_TRUE(found);
    // A corner of the image stays background.
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(render_plot(f, 0, 10, 0xffffff, rgba), plot_bad_size);
}

TEST(PlotFile, OverlayAndRpmAxisInTheSvg) {
    scratch_dir dir;
    results a, b, s;
    a.clear();
    b.clear();
    s.clear();
    // Thrust stays positive up to 10 m/s (6 - 4 = 2 N for the first file), so the three points are
    // propulsive and form one polyline of three points in every panel, efficiency included.
    for (double v : {2.0, 6.0, 10.0}) {
        a.add_data(point(3000, v, 6 - v * 0.4, 60));
        b.add_data(point(3000, v, 7 - v * 0.4, 70));
    }
    for (double rpm : {2000.0, 4000.0, 6000.0, 8000.0})
        s.add_data(point(rpm, 0, rpm * 1e-3, rpm * 0.02));
    ASSERT_EQ(a.save_csv("a.csv"), 0);
    ASSERT_EQ(b.save_csv("b.csv"), 0);
    ASSERT_EQ(s.save_csv("static.csv"), 0);
    plot_options o;
    o.title = "test propeller";
    std::string error;
    ASSERT_EQ(plot_results_files({"a.csv", "b.csv"}, "ab.svg", o, error), plot_done) << error;
    std::map<std::string, int> curves;
    std::vector<std::string> texts;
    for (const std::string& l : svg_elements("ab.svg")) {
        // Takes the seven characters of "#rrggbb" that follow "curve ", in the form hex() returns.
        if (l.rfind("curve ", 0) == 0) ++curves[l.substr(6, 7)];
        if (l.rfind("text ", 0) == 0) texts.push_back(l.substr(5));
    }
    auto has = [&texts](const std::string& t) {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    };
    EXPECT_TRUE(has("a.csv"));
    EXPECT_TRUE(has("b.csv"));
    EXPECT_TRUE(has("test propeller"));
    EXPECT_FALSE(has("3000 rpm"));  // files, not rpm, in the legend
    EXPECT_EQ(curves[hex(curve_colour(0))], 5);
    EXPECT_EQ(curves[hex(curve_colour(1))], 5);

    ASSERT_EQ(plot_results_files({"static.csv"}, "static.svg", plot_options(), error), plot_done)
        << error;
    // The lambda above holds texts by reference, so after clearing and refilling the vector it
    // searches the labels of the second file.
    texts.clear();
    int lines = 0;
    for (const std::string& l : svg_elements("static.svg")) {
        if (l.rfind("curve ", 0) == 0) ++lines;
        if (l.rfind("text ", 0) == 0) texts.push_back(l.substr(5));
    }
    EXPECT_TRUE(has("rpm [1/min]"));
    EXPECT_TRUE(has("0 m/s"));
    EXPECT_FALSE(has("advance ratio J [-]"));
    EXPECT_EQ(lines, 4);  // Ct, Cp, thrust and power over the rpm
}

// The mark of a failed station stands whole above the axis line: none of
// its red lies below the frame's bottom.
TEST(Render, FailedStationMarksStandAboveTheAxisLine) {
    const std::vector<station_row> rows = {
        {0.1, 0.03, 30, sta_res(10, 0, 0, 0, 0.5, 0)},
        {0.2, 0.03, 20, sta_res(0, 0, 0, 0, 0, 2)},
        {0.3, 0.03, 10, sta_res(30, 0, 0, 0, 0.7, 0)},
    };
    const plot_figure f = station_figure(rows, station_quantity::thrust);
    const int w = 600, h = 85;
    std::vector<unsigned char> rgba;
    ASSERT_EQ(render_plot(f, w, h, 0xffffff, rgba), plot_done);
    const plot_frame fr = layout(f, w, h)[0];
    int above = 0, below = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &rgba[(std::size_t(y) * w + x) * 4];
            // Sorts each clearly red pixel by its row: the bottom row of the frame still counts as
            // above. The conditional yields the counter itself, which is then incremented.
            if (p[0] > 180 && p[1] < 90 && p[2] < 90) ++(y <= fr.bottom ? above : below);
        }
    EXPECT_GT(above, 4);  // the mark is drawn
    EXPECT_EQ(below, 0);
}

}  // namespace

// A motor driving a propeller over the velocity: thrust, current and the
// three efficiencies; a velocity without operating point is a gap, the
// motor's Imax a line of its own, and the legend names every curve.
TEST(MatchFigure, CurvesGapsAndTheCurrentLimit) {
    std::vector<match_point> points(4);
    for (std::size_t i = 0; i < points.size(); ++i) {
        match_point& p = points[i];
        p.outcome = match_outcome::matched;
        // The velocities are 0, 5, 10 and 15 m/s, with thrusts of 10, 9, 8 and 7 N and currents of
        // 20 to 23 A.
        p.velocity = 5.0 * static_cast<double>(i);
        p.propeller = tot_res(9000, p.velocity, 10 - p.velocity / 5, 0.2, 190, 0.3, 0.5, 0.1, 0.05,
                              i == 3 ? 1 : 0);
        p.motor.current = 20 + static_cast<double>(i);
        p.motor.efficiency = 0.8;
        p.prop_efficiency = 0.1 * static_cast<double>(i);
        p.total_efficiency = 0.08 * static_cast<double>(i);
    }
    // Only the outcome changes, and the numbers of this point stay finite. The gap must therefore
    // come from the outcome and not from a missing value.
    points[1].outcome = match_outcome::motor_too_weak;
    const plot_figure f = match_figure(points, 22);
    ASSERT_EQ(f.panels.size(), 3u);
    ASSERT_EQ(f.panels[0].curves.size(), 1u);
    ASSERT_EQ(f.panels[1].curves.size(), 2u);  // current and Imax
    ASSERT_EQ(f.panels[2].curves.size(), 3u);
    const plot_curve& thrust = f.panels[0].curves[0];
    ASSERT_EQ(thrust.segments.size(), 2u);  // the gap at 5 m/s
    EXPECT_EQ(xs(thrust.segments[0]), std::vector<double>{0});
    EXPECT_EQ(xs(thrust.segments[1]), (std::vector<double>{10, 15}));
    // Unlike in results_figure, a point with failed stations stays on the curve here and only
    // carries the mark.
    EXPECT_TRUE(thrust.segments[1][1].failed);  // failed stations at 15 m/s
    // The limit is drawn as a second curve of the current panel, at the constant height of the
    // given 22 A.
    EXPECT_EQ(f.panels[1].curves[1].segments[0][0].y, 22);
    EXPECT_TRUE(f.panels[2].limit_y);
    // A limit of 0 means that none is known: the line is left out instead of being drawn along the
    // axis.
    EXPECT_TRUE(match_figure(points, 0).panels[1].curves.size() == 1u);  // no limit

    scratch_dir dir;
    std::string error;
    ASSERT_EQ(save_plot(f, "m.svg", error), plot_done) << error;
    const std::string raw = read_file("m.svg");
    for (const char* label : {"thrust", "current", "motor", "propeller", "total", "Imax",
                              "velocity [m/s]", "current [A]", "efficiency [-]"})
        EXPECT_NE(raw.find(std::string(">") + label + "</tspan>"), std::string::npos) << label;
}

// A point is marked failed when any of its stations failed, one or more: it
// leaves the curve and is marked on the axis.
TEST(ResultsFigure, OneFailedStationMarksThePoint) {
    // The error counts 0, 1 and 2 surround the threshold: a single failed station is already
    // enough to take the point off the curve, so one point stays and two are marked.
    const std::vector<tot_res> rows = {row(3000, 1, 0.1, 5, 0.12, 0), row(3000, 3, 0.3, 4, 0.10, 1),
                                       row(3000, 5, 0.5, 3, 0.08, 2)};
    const plot_figure f = results_figure(rows, plot_quantity::overview);
    const plot_panel& p = f.panels.at(0);
    ASSERT_EQ(p.curves.at(0).segments.size(), 1u);
    EXPECT_EQ(p.curves[0].segments[0].size(), 1u);
    EXPECT_EQ(p.failed_x.size(), 2u);
}
