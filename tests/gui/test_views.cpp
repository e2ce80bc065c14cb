// The airfoil view, the blade view and the station charts: their mapping
// from model coordinates to pixels, and what they draw, read back from an
// offscreen image.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "core/propeller.h"
#include "gui/widgets/Fl_Airfoil_Box.h"
#include "gui/widgets/Fl_Plot_Box.h"
#include "gui/widgets/Fl_Propeller_Box.h"
#include "test_support.h"

namespace {

// The views with their draw() callable from the test.
struct airfoil_view : Fl_Airfoil_Box {
    using Fl_Airfoil_Box::draw;
    using Fl_Airfoil_Box::Fl_Airfoil_Box;
};
struct blade_view : Fl_Propeller_Box {
    using Fl_Propeller_Box::draw;
    using Fl_Propeller_Box::Fl_Propeller_Box;
};
struct plot_view : Fl_Plot_Box {
    using Fl_Plot_Box::draw;
    using Fl_Plot_Box::Fl_Plot_Box;
};

using rgb = std::array<int, 3>;
const rgb black{0, 0, 0};
const rgb white{255, 255, 255};
const rgb red{255, 0, 0};
const rgb blue{0, 0, 255};
const rgb green{0, 255, 0};  // what the view left untouched

// What a widget's draw() put into an image of the window's size.
class image {
public:
    template <class View>
    explicit image(View& view) : w_(view.x() + view.w() + 20), h_(view.y() + view.h() + 20) {
        fl_open_display();
        Fl_Offscreen off = fl_create_offscreen(w_, h_);
        fl_begin_offscreen(off);
        fl_color(FL_GREEN);
        fl_rectf(0, 0, w_, h_);
        fl_font(FL_HELVETICA, 14);
        view.draw();
        uchar* data = fl_read_image(nullptr, 0, 0, w_, h_);
        fl_end_offscreen();
        fl_delete_offscreen(off);
        pixels_.assign(data, data + w_ * h_ * 3);
        delete[] data;
    }
    rgb at(int x, int y) const {
        const uchar* p = &pixels_[(y * w_ + x) * 3];
        return {p[0], p[1], p[2]};
    }

private:
    int w_, h_;
    std::vector<uchar> pixels_;
};

// --- airfoil view ---

TEST(AirfoilView, MapsChordUnitsToPixels) {
    struct row {
        double cx, cy;
        int px, py;
    };
    // 265 x 160 at (300, 195), border 5: scale 255, chord line at row 195 + 96.
    for (row r : {row{0, 0, 305, 291}, row{1, 0, 560, 291}, row{0.5, 0.05, 432, 279},
                  row{0.5, -0.05, 432, 303}, row{-0.01, 0, 303, 291}}) {
        int px = 0, py = 0;
        Fl_Airfoil_Box::to_pixel(r.cx, r.cy, 300, 195, 265, 160, 5, px, py);
        EXPECT_EQ(px, r.px) << r.cx << " " << r.cy;
        EXPECT_EQ(py, r.py) << r.cx << " " << r.cy;
    }
}

class AirfoilDrawing : public ::testing::Test {
protected:
    scratch_dir dir;
    airfoil_view view{300, 195, 265, 160};
    void SetUp() override {
        write_file("tri.dat", "triangle\n1 0\n61. 61.\n0.5 0.05\n0 0\n1 0\n");
        ASSERT_EQ(view.load_selig("tri.dat"), 0);
    }
};

TEST_F(AirfoilDrawing, DrawsTheContourOnItsBackground) {
    EXPECT_EQ(view.name(), "triangle");
    ASSERT_EQ(view.coordinates().size(), 4u);
    image img(view);
    for (int x : {305, 350, 432, 500, 559}) EXPECT_EQ(img.at(x, 291), black) << x;  // chord
    EXPECT_EQ(img.at(432, 279), black);  // (0.5, 0.05), 12 pixels above the chord line
    EXPECT_EQ(img.at(432, 278), white);
    EXPECT_EQ(img.at(432, 285), white);
    EXPECT_EQ(img.at(350, 230), white);
    EXPECT_EQ(img.at(301, 196), white);  // the border is filled too
    EXPECT_EQ(img.at(564, 354), white);
    EXPECT_EQ(img.at(299, 291), green);  // nothing outside the widget
    EXPECT_EQ(img.at(565, 291), green);
    EXPECT_EQ(img.at(560, 291), white);  // (1, 0) lies on the clip's edge: cut
}

TEST_F(AirfoilDrawing, AMissingFileKeepsThePreviousContour) {
    EXPECT_EQ(view.load_selig("missing.dat"), 1);
    EXPECT_EQ(view.name(), "triangle");
    image img(view);
    EXPECT_EQ(img.at(432, 279), black);
}

TEST_F(AirfoilDrawing, NoCoordinatesDrawTheBackgroundOnly) {
    write_file("empty.dat", "nothing\n");
    ASSERT_EQ(view.load_selig("empty.dat"), 0);
    EXPECT_TRUE(view.coordinates().empty());
    image img(view);
    for (int y = 195; y < 355; y += 3) {
        for (int x = 300; x < 565; x += 3) ASSERT_EQ(img.at(x, y), white) << x << " " << y;
    }
}

TEST_F(AirfoilDrawing, ColoursAndBorderAreTheOwnersChoice) {
    view.border(10);
    view.fg_color(FL_RED);
    view.bg_color(FL_BLUE);
    int px = 0, py = 0;
    Fl_Airfoil_Box::to_pixel(0.5, 0.05, 300, 195, 265, 160, 10, px, py);
    image img(view);
    EXPECT_EQ(img.at(px, py), red);
    EXPECT_EQ(img.at(350, 230), blue);
}

// --- blade view ---

TEST(BladeView, MapsStationsToPixels) {
    // 700 wide, border 5, tip at 0.2 m: x0 = 100, the tip column x0 + 688.
    double s = Fl_Propeller_Box::scale(700, 5, 0.2);
    EXPECT_DOUBLE_EQ(s, 3440);
    Fl_Propeller_Box::section plan = Fl_Propeller_Box::plan_view(100, 414, s, 0.2, 0.02, 0, 0);
    EXPECT_EQ(plan.u, 788);
    EXPECT_EQ(plan.le, 396);  // 414 - 17.2, cut towards zero
    EXPECT_EQ(plan.te, 465);  // 414 + 51.6
    Fl_Propeller_Box::section side = Fl_Propeller_Box::side_view(100, 483, s, 0.2, 0.02, 0, 0);
    EXPECT_EQ(side.le, 483);
    EXPECT_EQ(side.te, 483);
    // Turned by 90 degrees the section stands in the side view, a positive
    // offset y moves it up.
    side = Fl_Propeller_Box::side_view(100, 483, s, 0.1, 0.02, 90, 0.001);
    EXPECT_EQ(side.u, 444);
    EXPECT_EQ(side.le, 462);  // 483 - 3440 * 0.006
    EXPECT_EQ(side.te, 531);  // 483 + 3440 * 0.014
}

TEST(BladeView, PixelsStayInRangeForDegenerateScales) {
    // A tip radius of 0 gives an infinite scale (inf * 0 is not a number);
    // a tiny one gives coordinates far beyond the window.
    double s = Fl_Propeller_Box::scale(700, 5, 0.0);
    Fl_Propeller_Box::section at_hub = Fl_Propeller_Box::plan_view(100, 414, s, 0, 0.02, 0, 0);
    EXPECT_EQ(at_hub.u, 0);
    Fl_Propeller_Box::section far = Fl_Propeller_Box::plan_view(100, 414, 1e300, 0.2, 0.02, 0, 0);
    EXPECT_EQ(far.u, 32000);
    EXPECT_EQ(far.le, -32000);
    EXPECT_EQ(far.te, 32000);
}

class BladeDrawing : public ::testing::Test {
protected:
    scratch_dir dir;
    propeller prop;
    blade_view view{95, 345, 700, 230};
    void SetUp() override {
        prop.rewind();
        prop.delete_station();
        view.set_prop(&prop);
    }
};

TEST_F(BladeDrawing, OneStationDrawsItsTwoSectionLines) {
    prop.add_station(0.2, 0.02, 0, 0, 0, "none.af");
    prop.rewind();
    image img(view);
    for (int y : {396, 430, 465}) EXPECT_EQ(img.at(788, y), black) << y;  // tip column
    EXPECT_EQ(img.at(788, 395), white);
    EXPECT_EQ(img.at(788, 466), white);
    EXPECT_EQ(img.at(788, 483), black);  // angle 0: a single point in the side view
    EXPECT_EQ(img.at(600, 396), white);  // no edge lines
    EXPECT_EQ(img.at(600, 465), white);
}

TEST_F(BladeDrawing, EdgesInTheirOwnColours) {
    prop.add_station(0.1, 0.02, 0, 0, 0, "none.af");
    prop.add_station(0.2, 0.02, 0, 0, 0, "none.af");
    prop.rewind();
    image img(view);
    EXPECT_EQ(img.at(444, 430), black);  // the hub station at x0 + 344
    EXPECT_EQ(img.at(600, 396), red);    // leading edge, plan view
    EXPECT_EQ(img.at(600, 465), blue);   // trailing edge, plan view
    EXPECT_EQ(img.at(600, 483), blue);   // side view: the trailing edge drawn last
}

TEST_F(BladeDrawing, AxisCrossesOfBothViews) {
    image img(view);  // no stations: background and axes only
    EXPECT_EQ(img.at(105, 414), black);
    EXPECT_EQ(img.at(130, 414), black);
    EXPECT_EQ(img.at(105, 429), black);  // plan view: x points down
    EXPECT_EQ(img.at(105, 483), black);
    EXPECT_EQ(img.at(130, 483), black);
    EXPECT_EQ(img.at(105, 468), black);  // side view: y points up
    EXPECT_EQ(img.at(200, 440), white);
    EXPECT_EQ(img.at(788, 430), white);
    EXPECT_EQ(img.at(96, 346), white);
    EXPECT_EQ(img.at(94, 346), green);
}

TEST_F(BladeDrawing, LeavesTheCursorWhereItWas) {
    prop.add_station(0.1, 0.02, 0, 0, 0, "none.af");
    prop.add_station(0.2, 0.02, 0, 0, 0, "none.af");
    prop.add_station(0.3, 0.02, 0, 0, 0, "none.af");
    for (int n : {1, 2, 3}) {
        prop.goto_station(n);
        image img(view);
        EXPECT_EQ(prop.nr_of_station(), n);
    }
    while (!prop.at_end()) prop.next_station();
    image img(view);
    EXPECT_TRUE(prop.at_end());
}

// --- station charts ---

// Whether a pixel is near a colour (0xRRGGBB): lines are drawn smoothed.
bool near(const rgb& p, unsigned colour) {
    const int want[3] = {int(colour >> 16), int((colour >> 8) & 0xff), int(colour & 0xff)};
    for (int k = 0; k < 3; ++k)
        if (std::abs(p[k] - want[k]) >= 60) return false;
    return true;
}

// Whether any pixel of the column x between rows y0 and y1 is near the colour.
bool column_has(const image& img, int x, int y0, int y1, unsigned colour) {
    for (int y = y0; y <= y1; ++y)
        if (near(img.at(x, y), colour)) return true;
    return false;
}

TEST(StationChart, AFailedStationIsAMarkedGapNotAZero) {
    // Thrust 10 to 16 N/m; the station at 0.3 m failed (its thrust reads 0).
    const std::vector<station_row> rows = {
        {0.1, 0.03, 30, sta_res(10, 1, 5e4, 5, 0.5, 0)},
        {0.2, 0.03, 25, sta_res(12, 1, 6e4, 4, 0.6, 0)},
        {0.3, 0.03, 20, sta_res(0, 0, 0, 0, 0, 2)},
        {0.4, 0.03, 15, sta_res(14, 1, 8e4, 3, 0.8, 0)},
        {0.5, 0.03, 10, sta_res(16, 1, 9e4, 2, 0.9, 0)},
    };
    plot_view chart(10, 10, 600, 85, "thrust");
    chart.background(FL_LIGHT2);
    chart.figure(station_figure(rows, station_quantity::thrust));
    const plot_frame fr = chart.frames()[0];
    // The range is that of the stations that have a value: 0 lies below it.
    EXPECT_GT(fr.y.lo, 5);
    EXPECT_GT(fr.py(0), fr.bottom);
    image img(chart);
    const unsigned line = curve_colour(0);
    auto px = [&fr](double r) { return static_cast<int>(std::lround(fr.px(r))); };
    auto py = [&fr](double v) { return static_cast<int>(std::lround(fr.py(v))); };
    // The line between stations with values...
    EXPECT_TRUE(column_has(img, px(0.15), py(11) - 3, py(11) + 3, line));
    EXPECT_TRUE(column_has(img, px(0.45), py(15) - 3, py(15) + 3, line));
    // ...but nothing from 0.2 to 0.4 m: no line down towards 0 or across.
    for (double r : {0.22, 0.25, 0.3, 0.35, 0.38})
        EXPECT_FALSE(column_has(img, px(r), fr.top + 1, fr.bottom - 1, line)) << r;
    // The failed station is marked on the radius axis.
    EXPECT_TRUE(column_has(img, px(0.3), fr.bottom - 8, fr.bottom + 8, failed_colour));
    EXPECT_FALSE(column_has(img, px(0.15), fr.bottom - 8, fr.bottom + 8, failed_colour));
    // Outside the widget nothing is drawn.
    EXPECT_EQ(img.at(5, 50), green);
    EXPECT_EQ(img.at(615, 50), green);
}

}  // namespace
